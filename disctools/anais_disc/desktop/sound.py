"""Sound for end-to-end tests: a PulseAudio server on a null sink, recordings of what
the sink plays, and the bursts of sound in them."""

import array
import math
import os
import struct
import wave

from . import processes

SINK = "e2e_null"
RATE = 44100
# For programs that must not sound: no sound server to find, none autospawned.
SILENT = {"CANBERRA_DRIVER": "null", "PULSE_SERVER": "unix:/nonexistent"}

needs = {
    "pulseaudio": "pulseaudio",
    "pactl": "pulseaudio-utils",
    "parec": "pulseaudio-utils",
}


def start_server(sandbox):
    """Starts PulseAudio with a null sink as the default one; the sandbox's programs use it."""
    socket = sandbox.path("runtime", "pulse.sock")
    env = dict(sandbox.env)
    env.pop("DISPLAY", None)
    sandbox.spawn(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                   "--use-pid-file=no",
                   "-L", f"module-native-protocol-unix socket={socket} auth-anonymous=1",
                   "-L", f"module-null-sink sink_name={SINK} norewinds=1"],
                  env=env, log=sandbox.path("logs", "pulseaudio.log"))
    sandbox.env["PULSE_SERVER"] = "unix:" + socket
    if not processes.poll(lambda: sandbox.run(["pactl", "info"], check=False) is not None, 20):
        raise sandbox.failed("pulseaudio", "pulseaudio.log")
    sandbox.run(["pactl", "set-default-sink", SINK])


def wav_samples(path):
    """A WAV file's PCM as mono samples scaled to 16 bits, and its rate."""
    with wave.open(path, "rb") as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        frames = w.readframes(w.getnframes())
    if width == 1:
        values = [(b - 128) * 256 for b in frames]
    elif width == 2:
        values = array.array("h", frames)
    else:
        raise ValueError(f"{path}: {8 * width}-bit samples are not read here")
    mono = [sum(values[i:i + channels]) // channels
            for i in range(0, len(values) - channels + 1, channels)]
    return mono, rate


def write_tone(path, seconds, frequency=660.0, rate=22050, level=0.5):
    """A plain 16-bit mono tone with 5 ms fades: a click that lasts long enough to overlap."""
    count = int(seconds * rate)
    fade = rate // 200
    frames = bytearray()
    for i in range(count):
        ramp = min(1.0, i / fade, (count - 1 - i) / fade)
        value = level * ramp * math.sin(2 * math.pi * frequency * i / rate)
        frames += struct.pack("<h", int(value * 32767))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def bursts(samples, rate, threshold=330, block_ms=5, gap_ms=40):
    """Stretches of sound: (start s, end s, energy) where 5 ms block peaks pass the threshold.

    Blocks closer than gap_ms are one burst. The threshold is about 1 % of full scale.
    """
    block = max(1, rate * block_ms // 1000)
    found = []
    for start in range(0, len(samples), block):
        chunk = samples[start:start + block]
        if max(abs(v) for v in chunk) < threshold:
            continue
        t0, t1 = start / rate, (start + len(chunk)) / rate
        energy = sum(v * v for v in chunk) / rate
        if found and t0 - found[-1][1] <= gap_ms / 1000:
            found[-1] = (found[-1][0], t1, found[-1][2] + energy)
        else:
            found.append((t0, t1, energy))
    return found


class Recording:
    """What the null sink plays, recorded from its monitor as 16-bit mono."""

    def __init__(self, sandbox, path):
        self.path = path
        self.process = sandbox.spawn(
            ["parec", "--latency-msec=10", f"--device={SINK}.monitor",
             "--format=s16le", f"--rate={RATE}", "--channels=1", "--raw"],
            stdout=path, log=path + ".log")
        if not processes.poll(lambda: os.path.getsize(path) > 0, 20):
            with open(path + ".log", errors="replace") as f:
                raise RuntimeError(f"parec records nothing: {f.read()[-500:]}")

    def now(self):
        """Seconds recorded so far: a mark to tell before from after."""
        return os.path.getsize(self.path) / (2 * RATE)

    def samples(self):
        with open(self.path, "rb") as f:
            data = f.read()
        return array.array("h", data[:len(data) // 2 * 2])

    def bursts_since(self, mark):
        """Bursts that go on past the mark, with times from the recording's start."""
        return [b for b in bursts(self.samples(), RATE) if b[1] > mark]

    def wait_quiet_burst(self, mark, timeout, quiet=0.4):
        """Waits until a burst after the mark has been followed by `quiet` s of silence."""
        def settled():
            found = self.bursts_since(mark)
            return found if found and self.now() - found[-1][1] >= quiet else None
        return processes.poll(settled, timeout) or self.bursts_since(mark)

    def stop(self):
        self.process.stop()
