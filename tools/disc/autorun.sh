#!/bin/sh
# Starts the proceedings menu from the disc's own folder: the program finds its
# click sound as ./sons/Fx0003.wav, relative to the current directory.
cd "$(dirname "$0")" || exit 1
exec ./anais
