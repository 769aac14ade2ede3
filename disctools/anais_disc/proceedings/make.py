"""Lays out a conference's content folder for its disc, with the pages made from the paper
table that its settings name (papers = "papers.csv" or a .bib file): the papers by
session on the papers section's page, and beside it an author index, the programme
(where the table gives days, times and rooms), a search page, a page for each paper with
its citation, and the proceedings as BibTeX and RIS. Colours the settings give that read
too faintly are made readable, and said.

    make_proceedings conference.toml CONTENT_FOLDER OUTPUT_FOLDER

OUTPUT_FOLDER is made afresh (files are hard links to the content folder's where they
can be); the content folder is only read. Without a paper table it is the content folder
as it is. Every fault of the table is told with its file, row and column; then nothing
is made and the status is 1.
"""
import argparse
import sys

from ..settings import SettingsError
from ..papers import table
from . import disc, pages


def main(argv=None):
    parser = argparse.ArgumentParser(prog="make_proceedings", description=__doc__.strip().splitlines()[0])
    parser.add_argument("settings", help="conference.toml")
    parser.add_argument("content", help="the content folder (only read)")
    parser.add_argument("output", help="the laid-out folder (made afresh)")
    args = parser.parse_args(argv)
    conf, content, output = args.settings, args.content, args.output
    try:
        made = disc.lay_out(conf, content, output)
    except (SettingsError, disc.ProceedingsError, pages.TemplateError) as e:
        print(f"make_proceedings: {e}", file=sys.stderr)
        return 1
    except table.TableError as e:
        for fault in e.faults:
            print(fault, file=sys.stderr)
        return 1
    if made is None:
        print(f"No paper table in {conf}: the content folder as it is.")
        return 0
    path, papers, files, notes = made
    for note in notes:
        print(f"Note: {note}")
    sessions = len({p.session for p in papers})
    authors = len({a for p in papers for a in p.authors})
    size = sum(len(data) for data in files.values())
    print(f"{len(papers)} papers of {path}, {sessions} sessions, {authors} authors: "
          f"{len(files)} files made in html/ ({size // 1024 + 1} KiB), first "
          + ", ".join(f"html/{name}" for name in list(files)[:3]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
