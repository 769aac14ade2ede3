"""The disc check: the links of a disc folder (or of the content folder it is made from),
then what keeps readers from its pages.

    check_disc [conference.toml] DISC_FOLDER

The links: the pages the buttons open (the settings file's sections; by default the
sample disc's), every href and src with its exact letter case, every document link
(arq=) by the menu's own rule; web and mail links are listed, other schemes under a
warning. Each problem names the page, the line and the link. Then the pages: low text
contrast, pages without a language, pictures without a text; warnings fail nothing.
Exit status 1 when a link has a problem.
"""
import argparse
import sys
from pathlib import Path

from .. import progress, settings
from ..places import SAMPLE_SETTINGS
from . import links, pages


def main(argv=None):
    parser = argparse.ArgumentParser(prog="check_disc", description=__doc__.strip().splitlines()[0])
    parser.add_argument("settings", nargs="?", default=SAMPLE_SETTINGS, help="conference.toml")
    parser.add_argument("folder", type=Path, help="the disc folder, or the content folder")
    args = parser.parse_args(argv)
    progress.show()
    if not args.folder.is_dir():
        parser.error(f"no disc folder '{args.folder}'")
    try:
        conference = settings.load(args.settings)
    except settings.SettingsError as e:
        print(f"check_disc: {e}", file=sys.stderr)
        return 1
    problems = links.check(conference, str(args.folder))
    pages.check(str(args.folder))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
