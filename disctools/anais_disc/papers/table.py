"""A paper table (CSV, or BibTeX with a file field), read and checked: every fault names
the file, the row (the line, for BibTeX) and the column."""
import collections
import csv
import io
import os
import re

from . import bibtex

REQUIRED = ("title", "authors", "file", "session")
OPTIONAL = ("abstract", "pages", "doi", "id", "affiliations", "keywords", "day", "time", "room")
COLUMNS = REQUIRED + OPTIONAL
# BibTeX's fields for our columns; its other fields (year, publisher...) are left alone.
BIBTEX_FIELDS = {"title": "title", "author": "authors", "file": "file", "session": "session",
                 "abstract": "abstract", "pages": "pages", "doi": "doi",
                 "affiliation": "affiliations", "keywords": "keywords", "day": "day",
                 "time": "time", "room": "room"}
BLANKS = re.compile(r"\s+")

# affiliations: one for each author, or one for all, or none; keywords: a tuple.
Paper = collections.namedtuple("Paper", "row id title authors file session abstract pages doi "
                                        "affiliations keywords day time room")


class TableError(Exception):
    """Every fault of a table, one line each."""

    def __init__(self, faults):
        super().__init__("\n".join(faults))
        self.faults = faults


def _one_line(text):
    return BLANKS.sub(" ", text).strip()


def _list(text):
    """The items of a ';'-separated text; none for an empty one."""
    return tuple(_one_line(t) for t in text.split(";") if t.strip())


class _Checker:
    """Turns rows of {column: text} into papers, keeping every fault."""

    def __init__(self, path, content, where):
        self.path = path
        self.content = content
        self.where = where  # (row, column) -> "row 3, column 'title'" and the like
        self.faults = []
        self.files = {}
        self.ids = {}
        self.listings = {}

    def names(self, folder):
        """The names in a folder, listed once."""
        if folder not in self.listings:
            try:
                self.listings[folder] = set(os.listdir(folder))
            except (FileNotFoundError, NotADirectoryError):
                self.listings[folder] = set()
        return self.listings[folder]

    def fault(self, row, column, what):
        self.faults.append(f"{self.path}: {self.where(row, column)}: {what}")

    def document(self, row, name):
        """The file's name as the disc has it, or None after a fault."""
        column = "file"
        if "\\" in name:
            self.fault(row, column, f"'{name}': write '/' between folders")
            return None
        if name.startswith("/") or re.match(r"[A-Za-z]:", name):
            self.fault(row, column, f"'{name}': write the name relative to the content folder, "
                       "e.g. 'papers/x.pdf'")
            return None
        parts = name.split("/")
        if any(p in ("", ".", "..") for p in parts):
            self.fault(row, column, f"'{name}': write the name relative to the content folder, "
                       "without '.', '..' or '//'")
            return None
        folder = self.content
        for part in parts:
            names = self.names(folder)
            if part not in names:
                same = [n for n in names if n.lower() == part.lower()]
                what = (f"the letter case differs from the content folder's '{same[0]}' "
                        "(Windows finds it, Linux does not)" if same else
                        f"no file '{name}' in the content folder {self.content}")
                self.fault(row, column, what)
                return None
            folder = os.path.join(folder, part)
        if not os.path.isfile(folder):
            self.fault(row, column, f"'{name}' is a folder, not a file")
            return None
        if name in self.files:
            self.fault(row, column, f"'{name}' is already the file of {self.files[name]}")
            return None
        self.files[name] = self.where(row, None)
        return name

    def paper(self, row, fields, authors):
        """A paper from one row's texts (authors already split), or None after a fault."""
        before = len(self.faults)
        values = {k: _one_line(fields.get(k, "")) for k in COLUMNS if k != "authors"}
        for column in ("title", "session", "file"):
            if not values[column]:
                self.fault(row, column, "empty: every paper needs it")
        authors = [_one_line(a) for a in authors]
        if not any(authors):
            self.fault(row, "authors", "empty: name at least one author")
        elif not all(authors):
            self.fault(row, "authors", "an empty name between separators: write one name "
                       "between each two")
        affiliations = _list(values["affiliations"])
        if len(affiliations) not in (0, 1, len(authors)):
            self.fault(row, "affiliations", f"{len(affiliations)} affiliations for {len(authors)} "
                       "authors: give one for each author (separated by ';'), or one for all")
        ident = values["id"]
        if ident and ident in self.ids:
            self.fault(row, "id", f"'{ident}' is already the id of {self.ids[ident]}")
        elif ident:
            self.ids[ident] = self.where(row, None)
        name = self.document(row, values["file"]) if values["file"] else None
        if len(self.faults) > before:
            return None
        return Paper(row=row, id=ident, title=values["title"], authors=tuple(authors), file=name,
                     session=values["session"], abstract=values["abstract"],
                     pages=values["pages"], doi=values["doi"], affiliations=affiliations,
                     keywords=_list(values["keywords"]), day=values["day"], time=values["time"],
                     room=values["room"])


def _text(path, data, csv_file):
    try:
        return data.decode("utf-8-sig")
    except UnicodeDecodeError as e:
        before = data[:e.start].decode("utf-8-sig")
        where = f"line {before.count(chr(10)) + 1}"
        if csv_file:
            rows = list(csv.reader(io.StringIO(before, newline=""))) or [[""]]
            column = len(rows[-1]) - 1
            header = rows[0] if len(rows) > 1 else []
            name = header[column].strip().lower() if column < len(header) else ""
            where = f"row {len(rows)}" + (f", column '{name}'" if name else "")
        raise TableError([f"{path}: {where}: not UTF-8 (byte 0x{data[e.start]:02X}): save "
                          "the table as UTF-8"]) from e


def _csv_papers(path, text, content):
    def where(row, column):
        return f"row {row}" + (f", column '{column}'" if column else "")

    rows = csv.reader(io.StringIO(text, newline=""), strict=True)
    checker = _Checker(path, content, where)
    try:
        header = next(rows, None)
        if not header:
            raise TableError([f"{path}: row 1: no header: the first row names the columns "
                              f"({', '.join(REQUIRED)}, and any of {', '.join(OPTIONAL)})"])
        header = [h.strip().lower() for h in header]
        if len(header) == 1 and ";" in header[0]:
            raise TableError([f"{path}: row 1: the columns are separated by ';': save the table "
                              "as CSV with ',' between columns"])
        for n, h in enumerate(header):
            if h not in COLUMNS:
                checker.fault(1, h, f"unknown column (known: {', '.join(COLUMNS)})")
            elif h in header[:n]:
                checker.fault(1, h, "named twice")
        for h in REQUIRED:
            if h not in header:
                checker.fault(1, None, f"no column '{h}' (the header needs {', '.join(REQUIRED)})")
        if checker.faults:
            raise TableError(checker.faults)
        papers = []
        for number, row in enumerate(rows, 2):
            if not any(f.strip() for f in row):
                continue
            if len(row) != len(header):
                checker.fault(number, None, f"{len(row)} columns, the header has {len(header)}")
                continue
            fields = dict(zip(header, row))
            paper = checker.paper(number, fields, fields["authors"].split(";"))
            if paper:
                papers.append(paper)
    except csv.Error as e:
        raise TableError(checker.faults + [f"{path}: row {rows.line_num}: {e}"]) from e
    return papers, checker.faults


def _bibtex_papers(path, text, content):
    try:
        entries = bibtex.parse(text)
    except bibtex.BibtexError as e:
        raise TableError([f"{path}: line {e.line}: {e.what}"]) from e
    keys = {e.line: e.key for e in entries}

    def where(line, column):
        field = {"authors": "author"}.get(column, column)
        return f"line {line}, entry '{keys[line]}'" + (f", field '{field}'" if field else "")

    checker = _Checker(path, content, where)
    papers = []
    for entry in entries:
        fields = {BIBTEX_FIELDS[k]: v for k, v in entry.fields.items() if k in BIBTEX_FIELDS}
        fields["id"] = entry.key
        # BibTeX separates names with "and"; the field is named author.
        authors = re.split(r"\s+and\s+", fields.get("authors", "").strip())
        paper = checker.paper(entry.line, fields, authors)
        if paper:
            papers.append(paper)
    return papers, checker.faults


def load(path, content):
    """The papers of the table at `path`, in table order; files are relative to `content`.
    Raises TableError with every fault."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise TableError([f"{path}: cannot read it: {e.strerror}"]) from e
    bib = path.lower().endswith(".bib")
    text = _text(path, data, csv_file=not bib)
    read = _bibtex_papers if bib else _csv_papers
    papers, faults = read(path, text, content)
    if faults:
        raise TableError(faults)
    if not papers:
        raise TableError([f"{path}: no papers: the table has a header and no rows"])
    return papers
