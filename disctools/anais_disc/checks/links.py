"""Checks the links of a disc folder as the menu and the readers' browsers follow them.

    check_disc [conference.toml] DISC_FOLDER

Every page that a button of the main window opens must exist: the settings file's
sections (by default the sample disc's, disc/conference.toml) and the upright button's. Every href and src of
every page (.htm, .html) must name a file of the disc with exactly that letter case
(Windows forgives a difference, Linux does not). Every document link (arq=) must name an
existing document by the menu's own rule (document_link.py), on Linux and on Windows
alike: the query's parameter named exactly arq; the document lies in the folder of the
page the link points to, or in the folder the value names from there (papers/x.odt,
papers%2Fx.odt, ../papers/x.odt), which must lie inside the disc; escapes decode as UTF-8 where they are valid UTF-8, else as code page
1252. Links that leave the disc (web and mail) are listed, not checked; links of other
schemes, which the menu opens nothing for, are listed with a warning.
Each problem names the page, the line and the link. Exit status 1 when there is one.
"""
import collections
import html.parser
import logging
import os
import posixpath
import re
import sys
import urllib.parse

from ..artwork.main_window import opened_pages
from . import document_link

log = logging.getLogger(__name__)

PAGES_FOLDER = "html"
PAGE_ENDINGS = (".htm", ".html")
# The attributes that name a file the browser loads or goes to.
LINK_ATTRIBUTES = {"href", "src", "background"}
SCHEME = re.compile(r"[A-Za-z][A-Za-z0-9+.-]+:")
DRIVE = re.compile(r"[A-Za-z]:")
BROKEN_ESCAPE = re.compile(r"%(?![0-9A-Fa-f]{2})")
# What the menu hands to the reader's browser and mail program; scripts run in the page.
LEAVING_SCHEMES = ("http", "https", "mailto")
PAGE_SCHEMES = ("javascript",)
# Where the disc lies when the rule is asked, on each platform, and how the browser
# writes a page of it in an address.
RULE_DISC = {"linux": (b"/disc/", "file:///disc/"), "windows": (b"D:\\", "file:///D:/")}
# What a browser escapes in a query it reports (the rest stays as written).
QUERY_SAFE = "".join(chr(c) for c in range(0x21, 0x7F) if chr(c) not in "\"<>'#")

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


def decoded_path(text):
    """A link's path as the browser reads it (UTF-8 escapes), or None when it cannot."""
    try:
        return urllib.parse.unquote_to_bytes(text).decode("utf-8")
    except UnicodeDecodeError:
        return None


class Disc:
    """The files of a disc folder, looked up with exact letter case."""

    def __init__(self, root):
        self.root = root
        self.listings = {}

    def names(self, folder):
        """{name in small letters: the first name of the folder that has it}, and the
        folder's names: listed once, so that a lookup costs the same in a folder of
        thousands of documents."""
        if folder not in self.listings:
            try:
                listed = sorted(os.listdir(os.path.join(self.root, folder)))
            except (FileNotFoundError, NotADirectoryError):
                listed = []
            folded = {}
            for name in listed:
                folded.setdefault(name.lower(), name)
            self.listings[folder] = (folded, set(listed))
        return self.listings[folder]

    def lookup(self, relative):
        """None when the file exists with exactly this case, else what is wrong."""
        if relative == ".." or relative.startswith("../"):
            return "it points outside the disc"
        found = []
        for part in relative.split("/"):
            folded, names = self.names("/".join(found))
            if part not in names and part.lower() not in folded:
                return f"no file '{relative}' on the disc"
            found.append(part if part in names else folded[part.lower()])
        if "/".join(found) != relative:
            return (f"the letter case differs from the disc's '{'/'.join(found)}' (Windows "
                    "finds it, Linux does not): write it as the file is named")
        if os.path.isdir(os.path.join(self.root, relative)):
            return f"'{relative}' is a folder, not a file"
        return None


def split_link(value):
    """The path, and the query after the first '?' (without the fragment), of a link."""
    path_end = len(value)
    for mark in "?#":
        at = value.find(mark)
        if at >= 0:
            path_end = min(path_end, at)
    before_fragment = value.split("#", 1)[0]
    question = before_fragment.find("?")
    query = before_fragment[question + 1:] if question >= 0 else ""
    return value[:path_end], query


def scheme_of(value):
    match = SCHEME.match(value)
    return match.group(0)[:-1].lower() if match else ""


class Checker:
    def __init__(self, root, conference):
        self.conference = conference
        self.disc = Disc(root)
        self.problems = []
        self.web = []
        self.dead = []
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
        scheme = scheme_of(value)
        if scheme in PAGE_SCHEMES:
            return
        if value.startswith("//") or scheme in LEAVING_SCHEMES:
            self.web.append(link)
            return
        if scheme and scheme != "file":
            self.dead.append(link)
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
        self.check_document(link, query, target)

    def check_document(self, link, query, page):
        value = document_link.arq_value(query)
        if not value:
            return
        opened = {}
        for platform, (disc, url) in RULE_DISC.items():
            address = url + urllib.parse.quote(page) + "?" + urllib.parse.quote(query, safe=QUERY_SAFE)
            path = document_link.document_path(address, disc, platform)
            opened[platform] = None if path is None else path[len(disc):].decode("utf-8")
        if None in opened.values():
            if BROKEN_ESCAPE.search(value):
                self.problem(link, f"arq: '{value}' holds a '%' that is not followed by two hex "
                             "digits: escape '%' itself as %25")
            else:
                self.problem(link, f"arq: '{value}' opens nothing (a control character, a double "
                             "quote, a folder, a name Windows keeps for a device, or a path "
                             "outside the disc)")
            return
        linux, windows = opened["linux"], opened["windows"].replace("\\", "/")
        if linux != windows:
            self.problem(link, f"arq: '{linux}' on Linux is '{windows}' on Windows: write '/' "
                         "between folders")
            return
        what = self.disc.lookup(posixpath.normpath(linux))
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


def check(conference, root):
    """Tells the links of the disc folder `root`; the number of problems."""
    checker = Checker(root, conference)
    pages = checker.run()
    if checker.web:
        log.info("Links off the disc (the reader's web browser or mail program opens them; not checked):")
        for link in checker.web:
            log.info("  %s:%s: %s", link.page, link.line, link.value)
    if checker.dead:
        log.warning("Warning: links that nothing opens (the menu opens only the disc's files, web and mail "
                    "links):")
        for link in checker.dead:
            log.warning("  %s:%s: %s", link.page, link.line, link.value)
    for p in checker.problems:
        where = f"{p.page}:{p.line}" if p.line else p.page
        print(f"{where}: {p.link}: {p.what}", file=sys.stderr)
    log.info("Links of %s: %d pages, %d links to the disc's files, %d links off the disc, "
             "%d that nothing opens, %d problems", root, pages, checker.checked, len(checker.web),
             len(checker.dead), len(checker.problems))
    return len(checker.problems)
