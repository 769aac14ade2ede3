"""Pictures for end-to-end tests: screenshots and decoded picture files, colours, and
the outcome of a look at the screen."""

import subprocess

from anais_disc.desktop.picture import Image, artifacts_folder  # noqa: F401 (the tests' names)


class Check:
    """The outcome of a look at the screen: true or false, what was seen, the shot."""

    def __init__(self, ok, detail, shot=None):
        self.ok = ok
        self.detail = detail
        self.shot = shot

    def __bool__(self):
        return self.ok


_pictures = {}


def decode_picture(path):
    """A picture file decoded by ImageMagick (a JPEG is decoded as libjpeg does)."""
    if path not in _pictures:
        blob = subprocess.run(["convert", path, "-depth", "8", "ppm:-"],
                              check=True, capture_output=True).stdout
        _pictures[path] = Image.from_ppm(blob)
    return _pictures[path]


def colour(text):
    """'#RRGGBB' as a tuple."""
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def close_to(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def hex_colour(rgb):
    return "#%02X%02X%02X" % tuple(rgb)
