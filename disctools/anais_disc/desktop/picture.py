"""A screenshot as an RGB picture, and where failing checks leave theirs."""

import os
import subprocess
import tempfile
import time


def artifacts_folder():
    """Where failing checks leave their screenshots; kept after the run."""
    folder = os.environ.get("ANAIS_E2E_ARTIFACTS") or os.path.join(
        tempfile.gettempdir(), "anais-e2e-artifacts")
    os.makedirs(folder, exist_ok=True)
    return folder


class Image:
    """An RGB picture read from a binary PPM."""

    def __init__(self, width, height, data):
        self.width = width
        self.height = height
        self.data = data

    @classmethod
    def from_ppm(cls, blob):
        tokens, at = [], 0
        while len(tokens) < 4:
            while blob[at:at + 1].isspace():
                at += 1
            if blob[at:at + 1] == b"#":
                at = blob.index(b"\n", at)
                continue
            start = at
            while not blob[at:at + 1].isspace():
                at += 1
            tokens.append(blob[start:at])
        if tokens[0] != b"P6":
            raise ValueError(f"not a binary PPM: {tokens[0]!r}")
        width, height, maxval = (int(t) for t in tokens[1:])
        pixels = blob[at + 1:]
        if maxval > 255:  # 16-bit samples, big-endian: keep the high bytes
            pixels = pixels[0::2]
        return cls(width, height, bytes(pixels[:width * height * 3]))

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"pixel ({x}, {y}) outside {self.width} x {self.height}")
        at = (y * self.width + x) * 3
        return tuple(self.data[at:at + 3])

    def save(self, name):
        """Writes the picture as PNG to the artifacts folder and returns the path."""
        base = os.path.join(artifacts_folder(), f"{name}-{os.getpid()}-{time.time_ns()}")
        with open(base + ".ppm", "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height) + self.data)
        if subprocess.run(["convert", base + ".ppm", base + ".png"],
                          capture_output=True).returncode == 0:
            os.remove(base + ".ppm")
            return base + ".png"
        return base + ".ppm"
