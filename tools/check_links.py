#!/usr/bin/python3
"""Checks the links of a disc folder as the menu and the readers' browsers follow them.

    tools/check_links.py [conference.toml] DISC_FOLDER

Every page that a button of the main window opens must exist: the settings file's
sections (by default the sample disc's, disc/conference.toml) and the upright button's. Every href and src of
every page (.htm, .html) must name a file of the disc with exactly that letter case
(Windows forgives a difference, Linux does not). Every document link (arq=) must name an
existing document by the menu's rule: arq is looked for in the query, after the first
"?"; the document lies in the folder of the page the link points to, or in a subfolder
of it named in the value (papers/x.odt, papers%2Fx.odt); escapes decode as UTF-8 where
they are valid UTF-8, else as code page 1252. Web links are listed, not checked.
Each problem names the page, the line and the link. Exit status 1 when there is one.
"""
import collections
import html.parser
import os
import posixpath
import re
import sys

from artwork import settings
from artwork.main_window import opened_pages

PAGES_FOLDER = "html"
PAGE_ENDINGS = (".htm", ".html")
# The attributes that name a file the browser loads or goes to.
LINK_ATTRIBUTES = {"href", "src", "background"}
SCHEME = re.compile(r"[A-Za-z][A-Za-z0-9+.-]+:")
DRIVE = re.compile(r"[A-Za-z]:")
HEX = "0123456789abcdefABCDEF"
PARAM_MAX = 2000  # the menu reads at most this much of a value

Problem = collections.namedtuple("Problem", "page line link what")
Link = collections.namedtuple("Link", "page line attribute value")


class LinkParser(html.parser.HTMLParser):
    def __init__(self, page):
        super().__init__(convert_charrefs=True)
        self.page = page
        self.links = []

    def handle_starttag(self, tag, attrs):
        line = self.getpos()[0]
        for name, value in attrs:
            if value is not None and (name in LINK_ATTRIBUTES or (tag, name) == ("object", "data")):
                self.links.append(Link(self.page, line, name, value.strip()))

    handle_startendtag = handle_starttag


def page_text(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("cp1252", errors="replace")


def escaped_bytes(text, plus_is_blank):
    """The bytes that text with %XX escapes stands for, and whether every escape was whole."""
    out, whole, i = bytearray(), True, 0
    while i < len(text):
        c = text[i]
        if c == "%" and i + 2 < len(text) and text[i + 1] in HEX and text[i + 2] in HEX:
            out.append(int(text[i + 1:i + 3], 16))
            i += 3
            continue
        if c == "%":
            whole = False
        out += b" " if plus_is_blank and c == "+" else c.encode("utf-8")
        i += 1
    return bytes(out), whole


def decoded_path(text):
    """A link's path as the browser reads it (UTF-8 escapes), or None when it cannot."""
    data, _ = escaped_bytes(text, plus_is_blank=False)
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return None


def decoded_value(text):
    """A document link's value as the menu decodes it, or None for a broken escape."""
    data, whole = escaped_bytes(text, plus_is_blank=True)
    if not whole:
        return None
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("cp1252", errors="replace")


class Disc:
    """The files of a disc folder, looked up with exact letter case."""

    def __init__(self, root):
        self.root = root
        self.listings = {}

    def names(self, folder):
        if folder not in self.listings:
            try:
                self.listings[folder] = os.listdir(os.path.join(self.root, folder))
            except (FileNotFoundError, NotADirectoryError):
                self.listings[folder] = []
        return self.listings[folder]

    def lookup(self, relative):
        """None when the file exists with exactly this case, else what is wrong."""
        if relative == ".." or relative.startswith("../"):
            return "it points outside the disc"
        found = []
        for part in relative.split("/"):
            names = self.names("/".join(found))
            same = [n for n in names if n.lower() == part.lower()]
            if part not in names and not same:
                return f"no file '{relative}' on the disc"
            found.append(part if part in names else same[0])
        if "/".join(found) != relative:
            return (f"the letter case differs from the disc's '{'/'.join(found)}' (Windows "
                    "finds it, Linux does not): write it as the file is named")
        if os.path.isdir(os.path.join(self.root, relative)):
            return f"'{relative}' is a folder, not a file"
        return None


def split_link(value):
    """The path, and the query after the first '?' (fragment included), of a link."""
    path_end = len(value)
    for mark in "?#":
        at = value.find(mark)
        if at >= 0:
            path_end = min(path_end, at)
    question = value.find("?")
    query = value[question + 1:] if question >= 0 else ""
    return value[:path_end], query


def arq_value(query):
    """The arq value as the menu reads it from a query: up to the first '&'."""
    at = query.find("arq=")
    if at < 0:
        return ""
    return query[at + 4:at + 4 + PARAM_MAX].split("&", 1)[0]


SAMPLE_SETTINGS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "disc",
                               "conference.toml")


class Checker:
    def __init__(self, root, conference):
        self.conference = conference
        self.disc = Disc(root)
        self.problems = []
        self.web = []
        self.checked = 0

    def problem(self, link, what):
        self.problems.append(Problem(link.page, link.line, f'{link.attribute}="{link.value}"', what))

    def check_buttons(self):
        for entry, page in opened_pages(self.conference):
            path = f"{PAGES_FOLDER}/{page}"
            what = self.disc.lookup(path)
            if what:
                self.problems.append(Problem(self.conference.source, 0, f"{entry} opens {path}", what))

    def check_link(self, link):
        value = link.value
        if not value or value.startswith("#"):
            return
        if value.startswith("//") or (SCHEME.match(value) and not value.lower().startswith("file:")):
            self.web.append(link)
            return
        self.checked += 1
        if value.lower().startswith("file:") or DRIVE.match(value) or value.startswith("/"):
            self.problem(link, "an address on the machine that made the disc: write it relative "
                         "to the page, e.g. 'papers/x.htm'")
            return
        if "\\" in value:
            self.problem(link, "a backslash: write '/' between folders (Linux takes '\\' as part "
                         "of a name)")
            return
        raw_path, query = split_link(value)
        path = decoded_path(raw_path)
        if path is None:
            self.problem(link, "its %-escapes are not UTF-8: escape 'é' as %C3%A9, not %E9")
            return
        page_folder = posixpath.dirname(link.page)
        target = posixpath.normpath(posixpath.join(page_folder, path)) if path else link.page
        what = self.disc.lookup(target)
        if what:
            self.problem(link, what)
            return
        self.check_document(link, query, posixpath.dirname(target))

    def check_document(self, link, query, folder):
        value = arq_value(query)
        if not value:
            return
        name = decoded_value(value)
        if name is None:
            self.problem(link, f"arq: '{value}' holds a '%' that is not followed by two hex "
                         "digits: escape '%' itself as %25")
            return
        if any(ord(c) < 32 for c in name) or '"' in name or name.endswith(("/", "\\")):
            self.problem(link, f"arq: '{name}' opens nothing (a control character, a double "
                         "quote or a folder)")
            return
        if "\\" in name:
            self.problem(link, f"arq: '{name}': write '/' between folders")
            return
        document = posixpath.normpath(posixpath.join(folder, name))
        what = self.disc.lookup(document)
        if what:
            self.problem(link, f"arq: {what}")

    def pages(self):
        for base, dirs, files in os.walk(self.disc.root):
            dirs.sort()
            for name in sorted(files):
                if name.lower().endswith(PAGE_ENDINGS):
                    yield os.path.relpath(os.path.join(base, name), self.disc.root).replace(os.sep, "/")

    def run(self):
        self.check_buttons()
        count = 0
        for page in self.pages():
            count += 1
            parser = LinkParser(page)
            parser.feed(page_text(os.path.join(self.disc.root, page)))
            parser.close()
            for link in parser.links:
                self.check_link(link)
        return count


def main(argv):
    if len(argv) not in (1, 2):
        print("usage: check_disc.sh [conference.toml] DISC_FOLDER", file=sys.stderr)
        return 2
    *conf, root = argv
    if not os.path.isdir(root):
        print(f"check_disc.sh: no disc folder '{root}'", file=sys.stderr)
        return 2
    try:
        conference = settings.load(conf[0] if conf else os.path.normpath(SAMPLE_SETTINGS))
    except settings.SettingsError as e:
        print(f"check_disc.sh: {e}", file=sys.stderr)
        return 1
    checker = Checker(root, conference)
    pages = checker.run()
    if checker.web:
        print("Links off the disc (web, mail, scripts; not checked):")
        for link in checker.web:
            print(f"  {link.page}:{link.line}: {link.value}")
    for p in checker.problems:
        where = f"{p.page}:{p.line}" if p.line else p.page
        print(f"{where}: {p.link}: {p.what}", file=sys.stderr)
    print(f"Links of {root}: {pages} pages, {checker.checked} links to the disc's files, "
          f"{len(checker.web)} web links, {len(checker.problems)} problems")
    return 1 if checker.problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
