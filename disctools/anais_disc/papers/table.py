"""A paper table as a submission system or a spreadsheet exports it (CSV with ',', ';' or
tabs, TSV, XLSX, or BibTeX with a file field), read and checked: every fault names the
file, the row (the line, for BibTeX) and the column."""
import collections
import csv
import io
import os
import re

from . import bibtex, xlsx

REQUIRED = ("title", "authors", "file", "session")
OPTIONAL = ("abstract", "pages", "doi", "id", "affiliations", "keywords", "day", "time", "room")
COLUMNS = REQUIRED + OPTIONAL
# BibTeX's fields for our columns; its other fields (year, publisher...) are left alone.
BIBTEX_FIELDS = {"title": "title", "author": "authors", "file": "file", "session": "session",
                 "abstract": "abstract", "pages": "pages", "doi": "doi",
                 "affiliation": "affiliations", "keywords": "keywords", "day": "day",
                 "time": "time", "room": "room"}
BLANKS = re.compile(r"\s+")
# The column names of common exports, in small letters, and the column each gives.
KNOWN_NAMES = {"#": "id", "paper id": "id", "submission id": "id",
               "author": "authors", "track": "session", "pdf": "file", "keywords": "keywords"}
# The most a field may hold: more is no text of a paper but a file pasted into a cell.
FIELD_LIMIT = 128 * 1024
DELIMITERS = (",", ";", "\t")
DELIMITER_NAMES = {",": "','", ";": "';'", "\t": "tabs"}

# affiliations: one for each author, or one for all, or none; keywords: a tuple.
Paper = collections.namedtuple("Paper", "row id title authors file session abstract pages doi "
                                        "affiliations keywords day time room")
# One fault: its row (the line, for BibTeX), column (None: the whole row) and the whole
# line that tells it.
Fault = collections.namedtuple("Fault", "row column text")
# A table as read: its papers, its faults, the rows as {column: text} by row number,
# the columns that were not used, and notes (a conversion, say).
Reading = collections.namedtuple("Reading", "papers faults rows unused notes")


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
        self.found = []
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

    @property
    def faults(self):
        return [f.text for f in self.found]

    def fault(self, row, column, what):
        self.found.append(Fault(row, column, f"{self.path}: {self.where(row, column)}: {what}"))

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
        before = len(self.found)
        for column, text in fields.items():
            if len(text.encode("utf-8")) > FIELD_LIMIT:
                self.fault(row, column, f"{len(text.encode('utf-8')) // 1024} KiB: a field holds at most "
                           f"{FIELD_LIMIT // 1024} KiB (is a file pasted into it?)")
        if len(self.found) > before:
            return None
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
        if len(self.found) > before:
            return None
        return Paper(row=row, id=ident, title=values["title"], authors=tuple(authors), file=name,
                     session=values["session"], abstract=values["abstract"],
                     pages=values["pages"], doi=values["doi"], affiliations=affiliations,
                     keywords=_list(values["keywords"]), day=values["day"], time=values["time"],
                     room=values["room"])


def _text(path, data, notes):
    """The table's text: UTF-8 (with or without a byte-order mark), else Windows-1252,
    which spreadsheets on Windows save as "CSV", converted with a note."""
    try:
        return data.decode("utf-8-sig")
    except UnicodeDecodeError as e:
        first = e.start
    try:
        text = data.decode("cp1252")
    except UnicodeDecodeError as e:
        line = data[:e.start].count(b"\n") + 1
        raise TableError([f"{path}: line {line}: neither UTF-8 nor Windows-1252 text (byte "
                          f"0x{data[e.start]:02X}): save the table as UTF-8"]) from e
    line = data[:first].count(b"\n") + 1
    notes.append(f"{path}: not UTF-8 (line {line}, byte 0x{data[first]:02X}): read as Windows-1252 "
                 "text, as Excel saves CSV on Windows")
    return text


def _delimiter(path, text):
    """The delimiter of a CSV table: the one of ',', ';' and tab that splits its header
    into the most columns."""
    if path.lower().endswith((".tsv", ".tab")):
        return "\t"
    header = text.split("\n", 1)[0]
    counts = {d: len(next(csv.reader([header], delimiter=d), [])) for d in DELIMITERS}
    return max(DELIMITERS, key=lambda d: counts[d])


def _csv_grid(path, text, notes):
    """[(row number, [fields])] of a CSV text, the header first."""
    delimiter = _delimiter(path, text)
    if delimiter != ",":
        notes.append(f"{path}: the columns are separated by {DELIMITER_NAMES[delimiter]}")
    # The limit of a field is told by its row and column, after reading.
    csv.field_size_limit(max(csv.field_size_limit(), 64 * FIELD_LIMIT))
    rows = csv.reader(io.StringIO(text, newline=""), delimiter=delimiter, strict=True)
    grid = []
    try:
        for number, row in enumerate(rows, 1):
            grid.append((number, row))
    except csv.Error as e:
        raise TableError([f"{path}: row {len(grid) + 1}: {e}"]) from e
    return grid


def _where_row(row, column):
    return f"row {row}" + (f", column '{column}'" if column else "")


def column_fields(header, columns):
    """[the column each header cell gives, or None], the names not used, the faults
    ((column, what)), for a header row. `columns` maps an export's names to our columns
    ("" for none): the organiser's own, before the known ones."""
    mine = {k.strip().lower(): v for k, v in (columns or {}).items()}
    ranked = []
    for n, name in enumerate(header):
        key = name.strip().lower()
        if key in mine:
            field, rank = mine[key] or None, 0
        elif key in COLUMNS:
            field, rank = key, 1
        else:
            field, rank = KNOWN_NAMES.get(key), 2
        ranked.append((field, rank, n))
    fields, unused, faults = [None] * len(header), [], []
    taken = {}
    for field, rank, n in sorted((r for r in ranked if r[0]), key=lambda r: (r[1], r[2])):
        if field not in taken:
            taken[field] = n
            fields[n] = field
        elif header[taken[field]].strip().lower() == header[n].strip().lower():
            faults.append((header[n].strip(), "named twice"))
        else:
            unused.append(f"{header[n].strip()} ('{header[taken[field]].strip()}' gives the {field})")
    unused = [header[n].strip() for field, _, n in ranked if not field and header[n].strip()] + unused
    return fields, unused, faults


def _grid_papers(path, grid, content, columns, padded=False):
    """The reading of a table's rows (CSV, TSV, XLSX), its header first; `padded`: short
    rows are read as if they ended in empty cells."""
    checker = _Checker(path, content, _where_row)
    if not grid or not any(f.strip() for f in grid[0][1]):
        raise TableError([f"{path}: row 1: no header: the first row names the columns "
                          f"({', '.join(REQUIRED)}, and any of {', '.join(OPTIONAL)})"])
    header = grid[0][1]
    fields, unused, faults = column_fields(header, columns)
    for name, what in faults:
        checker.fault(1, name, what)
    for h in REQUIRED:
        if h not in fields:
            checker.fault(1, None, f"no column '{h}' (the header has {', '.join(repr(n) for n in header)}): "
                          "name the column that gives it in the studio, or in the settings' "
                          "[papers] columns")
    if checker.faults:
        raise TableError(checker.faults)
    papers, rows = [], {}
    for number, row in grid[1:]:
        if not any(f.strip() for f in row):
            continue
        values = {f: v for f, v in zip(fields, row) if f}
        rows[number] = values
        # A spreadsheet leaves out a row's empty cells at its end; a CSV row has them all.
        if len(row) > len(header) or (len(row) < len(header) and not padded):
            checker.fault(number, None, f"{len(row)} columns, the header has {len(header)}")
            continue
        paper = checker.paper(number, values, values.get("authors", "").split(";"))
        if paper:
            papers.append(paper)
    return Reading(papers, checker.found, rows, unused, [])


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
    papers, rows = [], {}
    for entry in entries:
        fields = {BIBTEX_FIELDS[k]: v for k, v in entry.fields.items() if k in BIBTEX_FIELDS}
        fields["id"] = entry.key
        rows[entry.line] = fields
        # BibTeX separates names with "and"; the field is named author.
        authors = re.split(r"\s+and\s+", fields.get("authors", "").strip())
        paper = checker.paper(entry.line, fields, authors)
        if paper:
            papers.append(paper)
    return Reading(papers, checker.found, rows, [], [])


def read(path, content, columns=None):
    """The table at `path` read and checked against the content folder: a Reading, its
    faults in it. Raises TableError when the table cannot be read at all (or its header
    names no paper's columns)."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise TableError([f"{path}: cannot read it: {e.strerror}"]) from e
    notes = []
    lower = path.lower()
    if lower.endswith(".bib"):
        reading = _bibtex_papers(path, _text(path, data, notes), content)
    elif lower.endswith(".xlsx"):
        try:
            grid = xlsx.rows(data)
        except xlsx.XlsxError as e:
            raise TableError([f"{path}: {e}"]) from e
        reading = _grid_papers(path, grid, content, columns, padded=True)
    else:
        reading = _grid_papers(path, _csv_grid(path, _text(path, data, notes), notes), content, columns)
    if not reading.rows:
        raise TableError([f"{path}: no papers: the table has a header and no rows"])
    return reading._replace(notes=notes)


def header(path):
    """The column names of a CSV, TSV or XLSX table's first row ([] for BibTeX)."""
    lower = path.lower()
    if lower.endswith(".bib"):
        return []
    with open(path, "rb") as f:
        data = f.read()
    if lower.endswith(".xlsx"):
        try:
            grid = xlsx.rows(data)
        except xlsx.XlsxError as e:
            raise TableError([f"{path}: {e}"]) from e
    else:
        grid = _csv_grid(path, _text(path, data, []), [])
    return [name.strip() for name in grid[0][1]] if grid else []


def documents_left(reading, content):
    """The documents of the folders the table's files lie in that no row names,
    relative to the content folder."""
    named = {p.file for p in reading.papers} | {
        values.get("file", "").strip() for values in reading.rows.values()}
    folders = {os.path.dirname(name) for name in named if name}
    left = []
    for folder in sorted(folders):
        try:
            names = sorted(os.listdir(os.path.join(content, folder)))
        except OSError:
            continue
        for name in names:
            relative = f"{folder}/{name}" if folder else name
            if relative not in named and os.path.isfile(os.path.join(content, relative)) \
                    and not name.startswith(".") and folder:
                left.append(relative)
    return left


def load(path, content, columns=None, say=None):
    """The papers of the table at `path`, in table order; files are relative to `content`;
    `columns` maps an export's column names to ours. Raises TableError with every fault;
    say(text) is told the notes (a conversion, the columns not used)."""
    reading = read(path, content, columns)
    if reading.faults:
        raise TableError([f.text for f in reading.faults])
    if say:
        for note in reading.notes:
            say(f"Note: {note}")
        if reading.unused:
            say(f"Note: {path}: columns not used: {', '.join(reading.unused)}")
    return reading.papers
