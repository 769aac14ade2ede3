#!/usr/bin/python3
"""Makes the main window's artwork from a conference's settings file: its pictures, the
program icon, its layout (with the hints) and the program's messages.

    tools/make_artwork.py [conference.toml] [output-folder]

The defaults are disc/conference.toml and resources/, the sample disc's artwork that the
build embeds. The output folder gets pictures/, layouts/princ.layout and messages.h.
Running it again on the same settings gives the same files. Needs Debian's python3-pil
and fonts-dejavu-core and fonts-dejavu-extra.
"""
import os
import sys

from artwork import icon, main_window, messages, pictures, settings

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def make(conf, out):
    """Writes every file of the artwork from the settings at `conf` into `out`."""
    s = settings.load(conf)
    logo = pictures.load_logo(s.logo)
    source = os.path.relpath(os.path.abspath(conf), ROOT) if \
        os.path.abspath(conf).startswith(ROOT + os.sep) else os.path.basename(conf)
    for sub in ("pictures", "layouts"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)
    pictures.write_pictures(s, logo, os.path.join(out, "pictures"))
    write(os.path.join(out, "pictures", "anais.ico"), icon.icon_file(logo))
    write(os.path.join(out, "layouts", "princ.layout"),
          main_window.layout(s.hints, source).encode())
    write(os.path.join(out, "messages.h"), messages.header(s.language, source).encode())
    return s


def main(argv):
    if len(argv) > 2:
        print("usage: make_artwork.py [conference.toml] [output-folder]", file=sys.stderr)
        return 2
    conf = argv[0] if argv else os.path.join(ROOT, "disc", "conference.toml")
    out = argv[1] if len(argv) > 1 else os.path.join(ROOT, "resources")
    try:
        make(conf, out)
    except (settings.SettingsError, pictures.ArtworkError) as e:
        print(f"make_artwork.py: {e}", file=sys.stderr)
        return 1
    print(f"Artwork: {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
