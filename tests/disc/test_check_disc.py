"""The link check, check_disc, on a small disc folder: each link on a line of its
own, each problem reported with its page, line and link."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from anais_disc.checks import document_link
from harness import conference as c

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = c.CHECK_DISC
# The program's table of document-link cases.
CASES = os.path.normpath(os.path.join(HERE, "..", "cases", "document_links.tsv"))


def bytes_of(text):
    """A column of the table: "%XX" is the byte XX, the rest UTF-8."""
    return re.sub(rb"%([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]), text.encode("utf-8"))


def link_cases():
    """(line number, platform, disc, address, document or None) of each row."""
    with open(CASES, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            platform, disc, address, document = line.split("\t")
            yield number, platform, bytes_of(disc), address, None if document == "-" else bytes_of(document)

# The disc's files (besides the pages written below).
FILES = (
    "html/index.htm", "html/apresentacao.htm", "html/livros.htm", "html/zaplo.htm",
    "html/Mesa 01.doc", "html/estilo.css", "html/logo.png", "html/Educação.doc",
    "html/papers/x.odt", "html/talks/talk.htm", "html/talks/slides/deck.odt", "sons/Fx0003.wav",
    "outside.htm",
)

# The links of html/links.htm: (link, element, what the problem must say, or None).
LINKS = (
    ("index.htm", "a", None),
    ("Index.htm", "a", "letter case differs from the disc's 'html/index.htm'"),
    ("missing.htm", "a", "no file 'html/missing.htm'"),
    ("Mesa%2001.doc", "a", None),
    ("Mesa 01.doc", "a", None),
    ("logo.PNG", "img", "letter case differs from the disc's 'html/logo.png'"),
    ("estilo.css", "link", None),
    ("frame.htm", "iframe", "no file 'html/frame.htm'"),
    ("../outside.htm", "a", None),
    ("../../outside.htm", "a", "points outside the disc"),
    ("papers", "a", "is a folder"),
    ("#top", "a", None),
    ("livros.htm#p2", "a", None),
    # Document links: the folder of the page linked to, subfolders from the value.
    ("?arq=Mesa%2001.doc", "a", None),
    ("livros.htm?arq=Mesa%2001.doc&x=1", "a", None),
    ("livros.htm?x=1&arq=Mesa+01.doc", "a", None),
    ("livros.htm?arq=papers/x.odt", "a", None),
    ("livros.htm?arq=papers%2Fx.odt", "a", None),
    ("livros.htm?arq=Papers/x.odt", "a", "arq: the letter case differs from the disc's 'html/papers/x.odt'"),
    ("talks/talk.htm?arq=slides/deck.odt", "a", None),
    ("talks/talk.htm?arq=x.odt", "a", "arq: no file 'html/talks/x.odt'"),
    ("livros.htm?arq=Educa%C3%A7%C3%A3o.doc", "a", None),
    ("livros.htm?arq=Educa%E7%E3o.doc", "a", None),
    ("livros.htm?arq=Mesa%2003.doc", "a", "arq: no file 'html/Mesa 03.doc'"),
    ("livros.htm?arq=a%zz.doc", "a", "holds a '%' that is not followed by two hex digits"),
    ("livros.htm?arq=papers/", "a", "opens nothing"),
    ("livros.htm?arq=a%22b.doc", "a", "opens nothing"),
    ("livros.htm?arq=a%7Fb.doc", "a", "opens nothing"),
    ("livros.htm?arq=a%C2%85b.doc", "a", "opens nothing"),
    ("livros.htm?arq=papers%5C", "a", "opens nothing"),
    ("livros.htm?arq=papers%2F", "a", "opens nothing"),
    ("livros.htm?arq=papers%5Cx.odt", "a", "'/' between folders"),
    # A document above the page's folder, while it stays on the disc.
    ("livros.htm?arq=../outside.htm", "a", None),
    ("livros.htm?arq=../../etc/passwd", "a", "a path outside the disc"),
    ("livros.htm?arq=..%2F..%2Fetc%2Fpasswd", "a", "a path outside the disc"),
    ("livros.htm?arq=CON.doc", "a", "a device"),
    ("livros.htm?arq=", "a", None),
    # Only the parameter named exactly arq; a fragment is not part of the name.
    ("livros.htm?xarq=none.doc", "a", None),
    ("livros.htm?q=1?arq=none.doc", "a", None),
    ("livros.htm?q=1&arq=none.doc", "a", "arq: no file 'html/none.doc'"),
    ("livros.htm?arq=Mesa%2001.doc#top", "a", None),
    ("missing.htm?arq=Mesa%2001.doc", "a", "no file 'html/missing.htm'"),
    # Addresses that name no file of the disc.
    ("file:///home/me/disc/html/index.htm", "a", "an address on the machine that made the disc"),
    ("C:/disc/html/index.htm", "a", "an address on the machine that made the disc"),
    ("/html/index.htm", "a", "an address on the machine that made the disc"),
    ("papers\\x.odt", "a", "a backslash"),
    ("Educa%E7%E3o.doc", "a", "not UTF-8"),
)
WEB_LINKS = ("https://example.org/anais", "mailto:anais@example.org", "//example.org/x.htm")
# Links that nothing in the menu opens: warned about, not failed.
DEAD_SCHEMES = ("ftp://example.org/x.pdf", "tel:+5511999999999")


def element(tag, link):
    attribute = "src" if tag in ("img", "iframe") else "href"
    link = link.replace("&", "&amp;")
    if tag == "img":
        return f'<img src="{link}" alt="">'
    if tag == "link":
        return f'<link rel="stylesheet" href="{link}">'
    return f'<{tag} {attribute}="{link}">link</{tag}>'


def write(path, text=""):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


class CheckDiscTest(unittest.TestCase):
    def setUp(self):
        self.disc = tempfile.mkdtemp(prefix="anais-check-")
        self.addCleanup(shutil.rmtree, self.disc)
        for name in FILES:
            write(os.path.join(self.disc, name))
        lines = ["<!DOCTYPE html>", "<html><body>"]
        self.lines = {}
        for link, tag, _ in LINKS:
            self.lines[link] = len(lines) + 1
            lines.append(element(tag, link))
        for link in WEB_LINKS:
            lines.append(element("a", link))
        lines.append("</body></html>")
        write(os.path.join(self.disc, "html", "links.htm"), "\n".join(lines) + "\n")

    def check(self):
        return subprocess.run([*CHECK, self.disc], capture_output=True, text=True, timeout=60)

    def test_each_problem_names_its_page_line_and_link(self):
        done = self.check()
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        problems = done.stderr.splitlines()
        for link, tag, want in LINKS:
            with self.subTest(link=link):
                attribute = "src" if tag in ("img", "iframe") else "href"
                where = f'html/links.htm:{self.lines[link]}: {attribute}="{link}": '
                found = [p for p in problems if p.startswith(where)]
                if want is None:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual(len(found), 1, f"no single problem for {where}:\n{done.stderr}")
                    self.assertIn(want, found[0])

    def test_the_pages_the_buttons_open_must_exist(self):
        done = self.check()
        # The sample's settings; this disc has no html/ficha.htm.
        self.assertIn(f"{c.SAMPLE}: [[section]] 4 (Ficha Técnica) opens html/ficha.htm: "
                      "no file 'html/ficha.htm'", done.stderr)
        self.assertNotIn("[[section]] 1", done.stderr)
        self.assertNotIn("upright", done.stderr)

    def test_the_sections_of_a_settings_file_are_checked_naming_the_entry(self):
        write(os.path.join(self.disc, "html", "ficha.htm"))
        six = c.sections(("Início", "index.htm"), ("Apresentação", "apresentacao.htm"),
                         ("Trabalhos", "livros.htm"), ("Palestras", "talks/talk.htm"),
                         ("Autores", "autores.htm"), ("Ficha", "ficha.htm"))
        cases = (
            (six, 1, "[[section]] 5 (Autores) opens html/autores.htm: no file 'html/autores.htm'"),
            (six[:2], 0, None),
            (six + c.sections(("Mais uma", "index.htm")), 1,
             "[[section]] 7: one section too many: the bar holds at most 6"),
        )
        for sections, status, named in cases:
            with self.subTest(sections=len(sections)):
                folder = tempfile.mkdtemp(prefix="anais-settings-")
                self.addCleanup(shutil.rmtree, folder)
                conf = c.write_settings(folder, {"section": sections})
                write(os.path.join(self.disc, "html", "links.htm"))
                done = subprocess.run([*CHECK, conf, self.disc], capture_output=True, text=True,
                                      timeout=60)
                self.assertEqual(done.returncode, status, done.stdout + done.stderr)
                if named:
                    self.assertIn(f"{conf}: {named}", done.stderr)
                self.assertEqual(len(done.stderr.splitlines()), status)

    def test_web_links_are_listed_not_failed(self):
        write(os.path.join(self.disc, "html", "ficha.htm"))
        write(os.path.join(self.disc, "html", "links.htm"),
              "\n".join(element("a", link) for link in WEB_LINKS + DEAD_SCHEMES + ("index.htm",)) + "\n")
        done = self.check()
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        off, _, dead = done.stdout.partition("Warning: links that nothing opens")
        for line, link in enumerate(WEB_LINKS, start=1):
            self.assertIn(f"html/links.htm:{line}: {link}", off)
        for line, link in enumerate(DEAD_SCHEMES, start=len(WEB_LINKS) + 1):
            self.assertIn(f"html/links.htm:{line}: {link}", dead)

    def test_a_missing_folder_is_refused(self):
        done = subprocess.run([*CHECK, os.path.join(self.disc, "none")], capture_output=True,
                              text=True, timeout=60)
        self.assertEqual(done.returncode, 2)
        self.assertIn("no disc folder", done.stderr)


class DocumentLinkRuleTest(unittest.TestCase):
    """The disc check's rule (anais_disc.checks.document_link) gives what the program's gives."""

    def test_each_case_of_the_programs_table(self):
        cases = list(link_cases())
        self.assertGreater(len(cases), 80)
        for number, platform, disc, address, document in cases:
            with self.subTest(line=number, address=address):
                self.assertEqual(document_link.document_path(address, disc, platform), document)


if __name__ == "__main__":
    unittest.main(verbosity=2)
