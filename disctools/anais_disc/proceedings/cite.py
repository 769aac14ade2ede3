"""The papers as citations: a key for each, stable from run to run (the table's own id
where it is one, else the first author's family name, the year and the title's first
word), and each paper's BibTeX entry and RIS record."""
import collections
import re

from ..papers import bibtex
from ..papers.fold import fold

YEAR = re.compile(r"\b(?:1[89]|20)\d\d\b")
WORD = re.compile(r"[a-z0-9]+")
KEY_LENGTH = 40
# What BibTeX reads as LaTeX, written so that it reads as the text.
BIBTEX_MARKS = {"\\": "\\textbackslash{}", "{": "\\{", "}": "\\}", "&": "\\&", "%": "\\%",
                "_": "\\_", "#": "\\#", "$": "\\$"}
BIBTEX_MARK = re.compile(r"[\\{}&%_#$]")
# A file name made of a key: these characters, others as "-".
UNSAFE_IN_NAMES = re.compile(r"[^A-Za-z0-9_.+-]")

Citation = collections.namedtuple("Citation", "key name")


def year(header):
    """The conference's year: the last one in the header's place line, else its title or
    kicker; '' when none says one."""
    for text in (header["place"], header["title"], header["kicker"]):
        found = YEAR.findall(text)
        if found:
            return found[-1]
    return ""


def family_name(author):
    """'Ferreira, Ana' and 'Ana Ferreira' both give 'Ferreira'."""
    if "," in author:
        return author.split(",", 1)[0]
    return author.split()[-1] if author.split() else ""


def _made_key(paper, conference_year):
    family = "".join(WORD.findall(fold(family_name(paper.authors[0]))))
    words = [w for w in WORD.findall(fold(paper.title)) if len(w) > 3] or WORD.findall(fold(paper.title))
    return ((family or "paper") + conference_year + (words[0] if words else ""))[:KEY_LENGTH]


def citations(papers, conference_year):
    """[Citation] of the papers in table order: keys and page names each used once (names
    whatever their letter case, as Windows and the disc's image compare them)."""
    keys, names, found = set(), set(), []
    for paper in papers:
        own = paper.id if paper.id and bibtex.KEY.fullmatch(paper.id) else ""
        key = base = own or _made_key(paper, conference_year)
        n = 1
        while key in keys:
            n += 1
            key = f"{base}{chr(ord('a') + n - 1) if n <= 26 else n}"
        keys.add(key)
        name = base_name = UNSAFE_IN_NAMES.sub("-", key)[:KEY_LENGTH]
        n = 1
        while name.lower() in names:
            n += 1
            name = f"{base_name}-{n}"
        names.add(name.lower())
        found.append(Citation(key, name))
    return found


def _bibtex_text(text):
    return BIBTEX_MARK.sub(lambda m: BIBTEX_MARKS[m.group()], text)


def _pages(paper):
    """(first, last) of the pages column, ('', '') when it has none."""
    first, _, last = paper.pages.partition("-")
    return first.strip(), last.strip("- ")


def bibtex_entry(paper, key, booktitle, conference_year):
    first, last = _pages(paper)
    fields = [("title", paper.title), ("author", " and ".join(paper.authors)),
              ("booktitle", booktitle), ("year", conference_year),
              ("pages", f"{first}--{last}" if last else first), ("doi", paper.doi),
              ("keywords", ", ".join(paper.keywords)), ("abstract", paper.abstract)]
    lines = [f"@inproceedings{{{key},"]
    lines += [f"  {name} = {{{_bibtex_text(value)}}}," for name, value in fields if value]
    return "\n".join(lines) + "\n}\n"


def ris_record(paper, booktitle, conference_year):
    first, last = _pages(paper)
    tags = [("TY", "CPAPER"), ("TI", paper.title), *(("AU", a) for a in paper.authors),
            ("T2", booktitle), ("PY", conference_year), ("SP", first), ("EP", last),
            ("DO", paper.doi), *(("KW", k) for k in paper.keywords), ("AB", paper.abstract)]
    # RIS: CR LF line ends, each record closed by ER.
    return "".join(f"{tag}  - {value}\r\n" for tag, value in tags if value) + "ER  - \r\n"
