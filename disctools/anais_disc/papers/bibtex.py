"""A small, strict BibTeX reader: entries of fields with {braced}, "quoted" or numeric
values. @comment and @preamble are skipped; what BibTeX would expand (@string macros,
'#' joins, LaTeX commands other than escaped marks) is refused with its line, so that no
text reaches the pages other than as written."""
import collections
import re

Entry = collections.namedtuple("Entry", "line type key fields")
NAME = re.compile(r"[A-Za-z][A-Za-z0-9_:.+-]*")
KEY = re.compile(r"[^\s,{}()=\"#%'~\\]+")
# LaTeX's escaped marks, written for the mark itself.
ESCAPES = {"\\&": "&", "\\%": "%", "\\_": "_", "\\#": "#", "\\$": "$"}


class BibtexError(Exception):
    def __init__(self, line, what):
        super().__init__(f"line {line}: {what}")
        self.line, self.what = line, what


class _Reader:
    def __init__(self, text):
        self.text = text
        self.at = 0

    def line(self, at=None):
        return self.text.count("\n", 0, self.at if at is None else at) + 1

    def fail(self, what, at=None):
        raise BibtexError(self.line(at), what)

    def blanks(self):
        while self.at < len(self.text) and self.text[self.at].isspace():
            self.at += 1

    def peek(self):
        self.blanks()
        return self.text[self.at] if self.at < len(self.text) else ""

    def expect(self, mark, what):
        if self.peek() != mark:
            self.fail(f"expected '{mark}' {what}")
        self.at += 1

    def match(self, pattern, what):
        self.blanks()
        found = pattern.match(self.text, self.at)
        if not found:
            self.fail(f"expected {what}")
        self.at = found.end()
        return found.group()

    def delimited(self, close):
        """The text up to the closing mark, from the opening one; braces inside nest."""
        start, depth = self.at, 0
        self.at += 1
        while self.at < len(self.text):
            c = self.text[self.at]
            self.at += 1
            if c == "\\":
                self.at += 1
            elif c == close and depth == 0:
                return self.text[start + 1:self.at - 1]
            elif c == "{":
                depth += 1
            elif c == "}":
                depth -= 1
        self.fail(f"a '{self.text[start]}' that is never closed", start)

    def value(self, field):
        c = self.peek()
        start = self.at
        if c == "{":
            raw = self.delimited("}")
        elif c == '"':
            raw = self.delimited('"')
        elif c.isdigit():
            raw = self.match(re.compile(r"\d+"), "a number")
        else:
            self.fail(f"field '{field}': write its value in braces, e.g. {field} = {{...}} "
                      "(@string names are not read)")
        if self.peek() == "#":
            self.fail(f"field '{field}': '#' joins are not read: write the whole value in one")
        return _plain(raw, field, lambda what: self.fail(what, start))

    def entry(self):
        start = self.at
        self.at += 1  # '@'
        kind = self.match(NAME, "an entry type after '@', e.g. @inproceedings").lower()
        if self.peek() != "{":
            self.fail(f"expected '{{' after @{kind}")
        if kind in ("comment", "preamble"):
            self.delimited("}")
            return None
        if kind == "string":
            self.fail("@string is not read: write the text in each entry")
        self.at += 1
        key = self.match(KEY, f"the key of the @{kind} entry, e.g. @{kind}{{silva2003,")
        fields = {}
        line = self.line(start)
        while True:
            c = self.peek()
            if not c:
                self.fail(f"entry '{key}': its '{{' is never closed", start)
            if c == "}":
                self.at += 1
                return Entry(line, kind, key, fields)
            self.expect(",", f"between the fields of entry '{key}'")
            if self.peek() == "}":
                continue
            field = self.match(NAME, f"a field name in entry '{key}'").lower()
            self.expect("=", f"after field '{field}' of entry '{key}'")
            if field in fields:
                self.fail(f"entry '{key}': field '{field}' given twice")
            fields[field] = self.value(field)


def _plain(raw, field, fail):
    """The value's text: braces dropped, escaped marks as the marks."""
    for escape, mark in ESCAPES.items():
        raw = raw.replace(escape, mark)
    if "\\" in raw:
        command = re.search(r"\\.[A-Za-z]*", raw).group()
        fail(f"field '{field}': the LaTeX command '{command}': write the letter itself in "
             "UTF-8 (é, not \\'e)")
    return raw.replace("{", "").replace("}", "")


def parse(text):
    """The entries of a BibTeX text, in order. Raises BibtexError."""
    reader = _Reader(text)
    entries = []
    while True:
        at = text.find("@", reader.at)
        if at < 0:
            return entries
        reader.at = at
        entry = reader.entry()
        if entry:
            entries.append(entry)
