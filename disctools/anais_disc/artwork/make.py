"""Makes the main window's artwork from a conference's settings file: its pictures, the
program icon, its layout (with the hints), its section table, the page viewer's layout,
the program's messages and the list of the program's resources.

    make_artwork [conference.toml] [output-folder]

The defaults are disc/conference.toml and resources/, the sample disc's artwork that the
build embeds. The output folder gets pictures/ (each also at twice the size, as
NAME@2x.EXT, for screens of twice the density), layouts/princ.layout,
layouts/sections.layout, layouts/html_frm.layout, messages.txt and anais.gresource.xml.
Running it again on the same settings gives the same files. Needs Debian's python3-pil
and fonts-dejavu-core and fonts-dejavu-extra.
"""
import argparse
import logging
import sys
from pathlib import Path

from .. import progress, settings
from ..places import ROOT, SAMPLE_SETTINGS
from . import icon, main_window, messages, pictures


log = logging.getLogger(__name__)


def bundle(names):
    """The list of the program's resources (GResource's form; the Windows build reads
    it too)."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             "<!-- The program's resources. Made by make_artwork. -->",
             "<gresources>", '  <gresource prefix="/anais">']
    lines += [f"    <file>{name}</file>" for name in sorted(names)]
    lines += ["  </gresource>", "</gresources>"]
    return "\n".join(lines) + "\n"


def artwork(conf):
    """{path in the output folder: contents} of every file made from the settings at `conf`."""
    s = settings.load(conf)
    logo = pictures.load_logo(s.logo)
    conf = Path(conf).resolve()
    source = conf.relative_to(ROOT).as_posix() if ROOT in conf.parents else conf.name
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
        return path.read_bytes() == data
    except OSError:
        return False


def write(files, out):
    for name, data in files.items():
        path = Path(out, name)
        # A file left as it was keeps its time, so the build does not embed it again.
        if unchanged(path, data):
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)


def main(argv=None):
    parser = argparse.ArgumentParser(prog="make_artwork", description=__doc__.strip().splitlines()[0])
    parser.add_argument("settings", nargs="?", default=SAMPLE_SETTINGS, help="conference.toml")
    parser.add_argument("output", nargs="?", default=ROOT / "resources", help="the artwork's folder")
    args = parser.parse_args(argv)
    progress.show()
    conf, out = args.settings, args.output
    try:
        files = artwork(conf)
    except settings.SettingsError as e:
        print(f"make_artwork: {e}", file=sys.stderr)
        return 1
    except pictures.ArtworkError as e:
        print(f"make_artwork: {conf}: {e}", file=sys.stderr)
        return 1
    # Written only once everything is drawn: a fault leaves the folder as it was.
    write(files, out)
    log.info("Artwork: %s", out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
