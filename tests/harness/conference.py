"""Test conferences: settings files made from the sample's with a few entries changed,
logos drawn as PNG files, the tools run on them."""

import os
import struct
import subprocess
import zlib

from anais_disc import toml

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SAMPLE = os.path.join(ROOT, "disc", "conference.toml")
RESOURCES = os.path.join(ROOT, "resources")


# Debian's Python, which has the tools' libraries (python3-pil, python3-pycdlib).
PYTHON = "/usr/bin/python3"


def tool(module):
    """The command of one of the disc tools (the package's entry points, run from the
    checkout: ctest puts disctools/ on the path)."""
    return [PYTHON, "-m", f"anais_disc{module}"]


MAKE_DISC = tool("")
CHECK_DISC = tool(".checks")
MAKE_ARTWORK = tool(".artwork.make")
MAKE_PROCEEDINGS = tool(".proceedings.make")


def sample():
    with open(SAMPLE, "rb") as f:
        return toml.load(f)


def toml_value(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, list):
        return "[" + ", ".join(toml_value(v) for v in value) + "]"
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'


def is_tables(value):
    return isinstance(value, list) and value and all(isinstance(v, dict) for v in value)


def toml_text(settings):
    """The settings (texts, lists of texts, tables of them and arrays of such tables,
    as [[section]]) as TOML."""
    lines = [f"{k} = {toml_value(v)}" for k, v in settings.items()
             if not isinstance(v, dict) and not is_tables(v)]
    for table, entries in settings.items():
        if isinstance(entries, dict):
            lines.append(f"\n[{table}]")
            lines += [f"{k} = {toml_value(v)}" for k, v in entries.items()]
    for table, entries in settings.items():
        if is_tables(entries):
            for entry in entries:
                lines.append(f"\n[[{table}]]")
                lines += [f"{k} = {toml_value(v)}" for k, v in entry.items()]
    return "\n".join(lines) + "\n"


def changed(settings, changes):
    """A copy of the settings with {"table.key" or "key": value} applied; None removes.
    "section" is the list of [[section]] entries, each a dict."""
    result = {k: dict(v) if isinstance(v, dict) else v for k, v in settings.items()}
    for path, value in changes.items():
        *tables, key = path.split(".")
        target = result
        for t in tables:
            target = target[t]
        if value is None:
            target.pop(key, None)
        else:
            target[key] = value
    return result


def sections(*entries):
    """[[section]] entries from (label, page) pairs or dicts."""
    return [e if isinstance(e, dict) else {"label": e[0], "page": e[1]} for e in entries]


def write_settings(folder, changes, logo=None):
    """A settings file in `folder`: the sample's with `changes`, its logo a copy of the
    sample's unless `logo` (a PNG's bytes) is given."""
    os.makedirs(folder, exist_ok=True)
    if logo is None:
        with open(os.path.join(ROOT, "disc", "logo.png"), "rb") as f:
            logo = f.read()
    with open(os.path.join(folder, "logo.png"), "wb") as f:
        f.write(logo)
    path = os.path.join(folder, "conference.toml")
    with open(path, "w", encoding="utf-8") as f:
        f.write(toml_text(changed(sample(), changes)))
    return path


def png(width, height, pixel):
    """An RGBA PNG whose pixel(x, y) gives (r, g, b, a)."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width))
                    for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data)))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def make_artwork(conf, out):
    return subprocess.run([*MAKE_ARTWORK, conf, out], capture_output=True, text=True, timeout=120)
