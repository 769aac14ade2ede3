#!/bin/sh
# Makes the disc's click sound, sons/Fx0003.wav: a 90 ms two-tone blip with a sharp
# onset and a smooth decay, then silence, as 16-bit mono PCM at 22050 Hz.
# Needs sox (Debian package sox). -R keeps the output the same on every run.
set -eu
out="$(cd "$(dirname "$0")/.." && pwd)/disc/content/sons/Fx0003.wav"
mkdir -p "$(dirname "$out")"
sox -R -n -r 22050 -c 1 -b 16 -e signed-integer "$out" \
    synth 0.09 sine 1800 synth 0.09 sine mix 950 \
    fade h 0.002 0.09 0.085 gain -n -2 pad 0 0.06
echo "$out"
