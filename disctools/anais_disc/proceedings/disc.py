"""The content folder laid out for the disc with the pages made from the settings' paper
table: the organiser's folder is read, never written."""
import collections
import os
import shutil

from .. import settings as artwork_settings, toml

from . import look, pages
from ..papers import table

TEMPLATES_FOLDER = "templates"

# table: the paper table's path; files: {path relative to html/: bytes}; notes: what the
# tools changed of the settings for the pages (a colour made readable), to be said.
Made = collections.namedtuple("Made", "table papers files notes")


class ProceedingsError(Exception):
    pass


def papers_section(conference):
    """(page relative to html/, label) of the section that shows the papers: the
    [[section]] entry with papers = true."""
    chosen = [s for s in conference.sections if s.papers]
    if not chosen:
        raise ProceedingsError(f"{conference.source}: [[section]]: give papers = true to the "
                               "section that shows the paper table")
    return chosen[0].page, chosen[0].label


def paper_table(conf, data):
    """(the table's path, {export's column name: our column}) that the settings name,
    as papers = "papers.csv" or as a [papers] table with file and columns, or None."""
    entry = data.get("papers")
    if entry is None:
        return None
    name, columns = (entry.get("file"), entry.get("columns", {})) if isinstance(entry, dict) else (entry, {})
    if not isinstance(name, str) or not name:
        raise ProceedingsError(f'{conf}: papers: write the paper table\'s file, e.g. '
                               'papers = "papers.csv", or file = "papers.csv" in [papers]')
    if not isinstance(columns, dict) or not all(
            isinstance(v, str) and (v in table.COLUMNS or not v) for v in columns.values()):
        raise ProceedingsError(f'{conf}: [papers] columns: map each column of the table to one of '
                               f'{", ".join(table.COLUMNS)} (or "" for none), e.g. '
                               'columns = { "Nome" = "title" }')
    return os.path.join(os.path.dirname(os.path.abspath(conf)), name), columns


def made_files(conf, content, say=None):
    """The Made pages for the settings at `conf`, or None when they name no paper table.
    say(text) is told the table's notes."""
    s = artwork_settings.load(conf)
    with open(conf, "rb") as f:
        data = toml.load(f)
    named = paper_table(conf, data)
    if named is None:
        return None
    path, columns = named
    papers = table.load(path, content, columns, say)
    page, label = papers_section(s)
    if not os.path.isfile(os.path.join(content, "html", pages.STYLESHEET)):
        raise ProceedingsError(f"{content}: the made pages use html/{pages.STYLESHEET}, which "
                               "the content folder lacks: copy the sample disc's")
    colours = look.look(s.colours)
    made = pages.Proceedings(papers, page, s.language, label, s.header, pages.templates(content),
                             colours).files()
    for relative in made:
        if os.path.lexists(os.path.join(content, "html", relative)):
            raise ProceedingsError(
                f"{os.path.join(content, 'html', relative)}: the paper table {path} makes this "
                "file: take it out of the content folder (or give the papers another page)")
    return Made(path, papers, made, colours.notes)


def _link_or_copy(source, target):
    try:
        os.link(source, target)
    except OSError:
        shutil.copy2(source, target)


def lay_out(conf, content, output, say=None):
    """Makes `output` afresh: the content folder (its templates/ left out when there is a
    paper table) and the made pages. Returns what made_files() gave."""
    made = made_files(conf, content, say)
    if os.path.lexists(output):
        shutil.rmtree(output)
    ignore = None if made is None else (
        lambda folder, names: [TEMPLATES_FOLDER] if os.path.samefile(folder, content) else [])
    shutil.copytree(content, output, symlinks=True, ignore=ignore, copy_function=_link_or_copy)
    if made:
        for relative, data in made.files.items():
            target = os.path.join(output, "html", relative)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as f:
                f.write(data)
    return made
