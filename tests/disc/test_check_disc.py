"""The link check, tools/check_disc.sh, on a small disc folder: each link on a line of its
own, each problem reported with its page, line and link."""

import os
import shutil
import subprocess
import tempfile
import unittest

import conference as c

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.normpath(os.path.join(HERE, "..", "..", "tools", "check_disc.sh"))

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
    ("livros.htm?arq=", "a", None),
    # Only the query after the first '?' holds arq.
    ("livros.htm?q=1?arq=none.doc", "a", "arq: no file 'html/none.doc'"),
    ("missing.htm?arq=Mesa%2001.doc", "a", "no file 'html/missing.htm'"),
    # Addresses that name no file of the disc.
    ("file:///home/me/disc/html/index.htm", "a", "an address on the machine that made the disc"),
    ("C:/disc/html/index.htm", "a", "an address on the machine that made the disc"),
    ("/html/index.htm", "a", "an address on the machine that made the disc"),
    ("papers\\x.odt", "a", "a backslash"),
    ("Educa%E7%E3o.doc", "a", "not UTF-8"),
)
WEB_LINKS = ("https://example.org/anais", "mailto:anais@example.org", "//example.org/x.htm")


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
        return subprocess.run([CHECK, self.disc], capture_output=True, text=True, timeout=60)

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
                done = subprocess.run([CHECK, conf, self.disc], capture_output=True, text=True,
                                      timeout=60)
                self.assertEqual(done.returncode, status, done.stdout + done.stderr)
                if named:
                    self.assertIn(f"{conf}: {named}", done.stderr)
                self.assertEqual(len(done.stderr.splitlines()), status)

    def test_web_links_are_listed_not_failed(self):
        write(os.path.join(self.disc, "html", "ficha.htm"))
        write(os.path.join(self.disc, "html", "links.htm"),
              "\n".join(element("a", link) for link in WEB_LINKS + ("index.htm",)) + "\n")
        done = self.check()
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        for line, link in enumerate(WEB_LINKS, start=1):
            self.assertIn(f"html/links.htm:{line}: {link}", done.stdout)

    def test_a_missing_folder_is_refused(self):
        done = subprocess.run([CHECK, os.path.join(self.disc, "none")], capture_output=True,
                              text=True, timeout=60)
        self.assertEqual(done.returncode, 2)
        self.assertIn("no disc folder", done.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
