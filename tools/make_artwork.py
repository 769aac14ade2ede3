#!/usr/bin/python3
"""Makes the main window's artwork from a conference's settings file: its pictures, the
program icon, its layout (with the hints), its section table, the page viewer's layout,
the program's messages and the list of the program's resources.

    tools/make_artwork.py [conference.toml] [output-folder]

The defaults are disc/conference.toml and resources/, the sample disc's artwork that the
build embeds. The output folder gets pictures/ (each also at twice the size, as
NAME@2x.EXT, for screens of twice the density), layouts/princ.layout,
layouts/sections.layout, layouts/html_frm.layout, messages.txt and anais.gresource.xml.
Running it again on the same settings gives the same files. Needs Debian's python3-pil
and fonts-dejavu-core and fonts-dejavu-extra.
"""
import os
import sys

from artwork import icon, main_window, messages, pictures, settings

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


def bundle(names):
    """The list of the program's resources (GResource's form; the Windows build reads
    it too)."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             "<!-- The program's resources. Made by tools/make_artwork.py. -->",
             "<gresources>", '  <gresource prefix="/anais">']
    lines += [f"    <file>{name}</file>" for name in sorted(names)]
    lines += ["  </gresource>", "</gresources>"]
    return "\n".join(lines) + "\n"


def artwork(conf):
    """{path in the output folder: contents} of every file made from the settings at `conf`."""
    s = settings.load(conf)
    logo = pictures.load_logo(s.logo)
    conf = os.path.abspath(conf)
    source = os.path.relpath(conf, ROOT) if conf.startswith(ROOT + os.sep) else os.path.basename(conf)
    label_font, bar = pictures.bar(s)
    buttons = main_window.controls(s, bar)
    files = {f"pictures/{main_window.scaled_name(name, k)}": data
             for k in pictures.SCALES
             for name, data in pictures.pictures(s, logo, buttons, label_font, k).items()}
    files["pictures/anais.ico"] = icon.icon_file(logo)
    files["layouts/princ.layout"] = main_window.layout(buttons, s.header["title"], source).encode()
    files["layouts/sections.layout"] = main_window.section_table(buttons, source).encode()
    files["layouts/html_frm.layout"] = main_window.viewer_layout(source).encode()
    files["messages.txt"] = messages.resource(s.language, source).encode()
    files["anais.gresource.xml"] = bundle(files).encode()
    return files


def unchanged(path, data):
    try:
        with open(path, "rb") as f:
            return f.read() == data
    except OSError:
        return False


def write(files, out):
    for name, data in files.items():
        path = os.path.join(out, name)
        # A file left as it was keeps its time, so the build does not embed it again.
        if unchanged(path, data):
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def main(argv):
    if len(argv) > 2:
        print("usage: make_artwork.py [conference.toml] [output-folder]", file=sys.stderr)
        return 2
    conf = argv[0] if argv else os.path.join(ROOT, "disc", "conference.toml")
    out = argv[1] if len(argv) > 1 else os.path.join(ROOT, "resources")
    try:
        files = artwork(conf)
    except settings.SettingsError as e:
        print(f"make_artwork.py: {e}", file=sys.stderr)
        return 1
    except pictures.ArtworkError as e:
        print(f"make_artwork.py: {conf}: {e}", file=sys.stderr)
        return 1
    # Written only once everything is drawn: a fault leaves the folder as it was.
    write(files, out)
    print(f"Artwork: {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
