"""The pages made from a paper table (make_proceedings): every fault of a table
named with its row and column; 300 papers by session, the author index and the search
page, whose links pass the link check; the search page run by Chromium."""

import csv
import html
import html.parser
import io
import json
import os
import re
import shutil
import subprocess
import tempfile
import unicodedata
import unittest
import urllib.parse
import zipfile

from harness import conference as c
from harness import paper_table, program

from anais_disc import settings
from anais_disc.checks import document_link, links as check_links, pages as check_pages
from anais_disc.layout import browser_pages
from anais_disc.papers import bibtex, table
from anais_disc.proceedings import cite, disc, pages

MAKE_DISC = os.path.join(c.ROOT, "tools", "make_disc.sh")
HEADER = "title,authors,file,session\n"
FILES = ("papers/a.doc", "papers/b.doc", "papers/Caso.doc")
GOOD_BIB = """@comment{exported}
@inproceedings{silva2003,
  title = {Jogos \\& aprendizagem},
  author = "Ana Silva and Otávio Nunes",
  file = {papers/a.doc}, session = {Mesa 1}, pages = 12,
}
"""
# (case, table's name, its bytes, the one fault expected)
FAULTS = (
    ("a missing file", "t.csv", HEADER + "A,B,papers/x.doc,S\n",
     "t.csv: row 2, column 'file': no file 'papers/x.doc' in the content folder"),
    ("another letter case", "t.csv", HEADER + "A,B,papers/caso.doc,S\n",
     "t.csv: row 2, column 'file': the letter case differs from the content folder's 'Caso.doc'"),
    ("a folder", "t.csv", HEADER + "A,B,papers,S\n", "t.csv: row 2, column 'file': 'papers' is a folder"),
    ("a backslash", "t.csv", HEADER + "A,B,papers\\a.doc,S\n",
     "t.csv: row 2, column 'file': 'papers\\a.doc': write '/' between folders"),
    ("outside the content folder", "t.csv", HEADER + "A,B,../a.doc,S\n",
     "t.csv: row 2, column 'file': '../a.doc': write the name relative to the content folder"),
    ("an empty title", "t.csv", HEADER + "A,B,papers/a.doc,S\n , B ,papers/b.doc,S\n",
     "t.csv: row 3, column 'title': empty: every paper needs it"),
    ("an empty author", "t.csv", HEADER + 'A,"B;;C",papers/a.doc,S\n',
     "t.csv: row 2, column 'authors': an empty name between separators"),
    ("affiliations that are not one for each author", "t.csv",
     "title,authors,file,session,affiliations\nA,B;C;D,papers/a.doc,S,U1;U2\n",
     "t.csv: row 2, column 'affiliations': 2 affiliations for 3 authors"),
    ("a missing column", "t.csv", "title,authors,file\n",
     "t.csv: row 1: no column 'session'"),
    ("a column twice", "t.csv", "title,authors,file,session,title\n",
     "t.csv: row 1, column 'title': named twice"),
    ("a duplicate file", "t.csv", HEADER + "A,B,papers/a.doc,S\n\nC,D,papers/a.doc,S\n",
     "t.csv: row 4, column 'file': 'papers/a.doc' is already the file of row 2"),
    ("a duplicate id", "t.csv", "id," + HEADER + "x,A,B,papers/a.doc,S\nx,C,D,papers/b.doc,S\n",
     "t.csv: row 3, column 'id': 'x' is already the id of row 2"),
    ("too few columns", "t.csv", HEADER + "A,B,papers/a.doc\n",
     "t.csv: row 2: 3 columns, the header has 4"),
    ("neither UTF-8 nor Windows-1252", "t.csv", HEADER.encode() + b"A,B,papers/a.doc,S\nInform\x81tica,B,papers/b.doc,S\n",
     "t.csv: line 3: neither UTF-8 nor Windows-1252 text (byte 0x81): save the table as UTF-8"),
    ("a field over 128 KiB", "t.csv", "title,authors,file,session,abstract\nA,B,papers/a.doc,S," + "x" * (129 * 1024) + "\n",
     "t.csv: row 2, column 'abstract': 129 KiB: a field holds at most 128 KiB"),
    ("no rows", "t.csv", HEADER, "t.csv: no papers"),
    ("no file field", "t.bib", "@article{k1,\n title = {A}, author = {B}, session = {S}}\n",
     "t.bib: line 1, entry 'k1', field 'file': empty: every paper needs it"),
    ("no author", "t.bib", "@article{k1, title={A}, file={papers/a.doc}, session={S}}",
     "t.bib: line 1, entry 'k1', field 'author': empty: name at least one author"),
    ("a LaTeX accent", "t.bib", GOOD_BIB + "@article{k2,\n title = {Educa{\\c c}{\\~a}o}}\n",
     "t.bib: line 8: field 'title': the LaTeX command '\\c': write the letter itself"),
    ("an unclosed brace", "t.bib", "\n@article{k1, title = {A}\n",
     "t.bib: line 2: entry 'k1': its '{' is never closed"),
    ("a macro", "t.bib", "@string{conf = {CBET}}\n", "t.bib: line 1: @string is not read"),
    ("a field twice", "t.bib", "@article{k1, title = {A}, Title = {B}}",
     "t.bib: line 1: entry 'k1': field 'title' given twice"),
    ("a duplicate key", "t.bib", GOOD_BIB + GOOD_BIB.replace("a.doc", "b.doc"),
     "t.bib: line 8, entry 'silva2003', field 'id': 'silva2003' is already the id of line 2"),
)


def list_pages(first):
    """The pages of a made list, from its first one."""
    stem, ending = os.path.splitext(first)
    pages, n = [first], 2
    while os.path.exists(f"{stem}-{n}{ending}"):
        pages.append(f"{stem}-{n}{ending}")
        n += 1
    return pages


def make_files(root, names):
    for name in names:
        os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
        with open(os.path.join(root, name), "wb") as f:
            f.write(b"doc")


class Links(html.parser.HTMLParser):
    """The links and the ids of a page, in order."""

    def __init__(self, path):
        super().__init__()
        self.links, self.ids = [], []
        with open(path, encoding="utf-8") as f:
            self.feed(f.read())

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "a" and "href" in attrs:
            self.links.append(attrs["href"])
        if "id" in attrs:
            self.ids.append(attrs["id"])


def documents(links, folder="html"):
    """The documents that the links open, relative to the content folder (pages in
    `folder`, relative to it)."""
    found = []
    for link in links:
        _, query = check_links.split_link(link)
        value = document_link.arq_value(query)
        if value:
            found.append(os.path.normpath(os.path.join(folder, document_link.url_decode(value))))
    return found


class PagedTest(unittest.TestCase):
    def test_a_page_that_starts_inside_a_section_repeats_its_headings(self):
        rows = [("h2", "d1", "Monday"), ("h3", "s1", "9:00"), *[("entry", n, None) for n in range(3)],
                ("h3", "s2", "11:00"), ("entry", 3, None), ("h2", "d2", "Tuesday"),
                ("entry", 4, None)]
        self.assertEqual(pages.paged(rows, 2), [
            rows[0:4], [("continued", "h2", "Monday"), ("continued", "h3", "9:00"), rows[4],
                        rows[5], rows[6]],
            [rows[7], rows[8]]])
        self.assertEqual(pages.paged([], 2), [[]])


def paper(title, authors, ident=""):
    return table.Paper(row=2, id=ident, title=title, authors=tuple(authors), file="x.doc",
                       session="S", abstract="", pages="", doi="", affiliations=(), keywords=(),
                       day="", time="", room="")


class CitationTest(unittest.TestCase):
    def test_keys_and_page_names_are_each_used_once(self):
        papers = [paper("Leitura em tela", ["Ana Lúcia Ferreira"]),
                  paper("A leitura em rede", ["Ferreira, Ana"]),
                  paper("Own", ["X"], "Silva2003"), paper("Own too", ["Y"], "silva2003"),
                  paper("Not a key", ["Ögé Ñú"], "not a key"), paper("É", ["Z"], "x/y")]
        self.assertEqual(cite.citations(papers, "2003"), [
            cite.Citation("ferreira2003leitura", "ferreira2003leitura"),
            cite.Citation("ferreira2003leiturab", "ferreira2003leiturab"),
            cite.Citation("Silva2003", "Silva2003"), cite.Citation("silva2003", "silva2003-2"),
            cite.Citation("nu2003not", "nu2003not"), cite.Citation("x/y", "x-y")])

    def test_a_title_with_bibtex_marks_reads_back(self):
        text = cite.bibtex_entry(paper("50% of R&D_x #1 $2", ["Ana"]), "k", "Conf", "")
        [entry] = bibtex.parse(text)
        self.assertEqual(entry.fields, {"title": "50% of R&D_x #1 $2", "author": "Ana",
                                        "booktitle": "Conf"})


class FaultTest(unittest.TestCase):
    def test_each_fault_is_told_with_its_row_and_column(self):
        with tempfile.TemporaryDirectory() as folder:
            make_files(folder, FILES)
            for case, name, data, fault in FAULTS:
                with self.subTest(case=case):
                    path = os.path.join(folder, name)
                    with open(path, "wb") as f:
                        f.write(data if isinstance(data, bytes) else data.encode())
                    with self.assertRaises(table.TableError) as raised:
                        table.load(path, folder)
                    self.assertEqual(len(raised.exception.faults), 1, raised.exception.faults)
                    self.assertIn(fault, raised.exception.faults[0])
                    self.assertTrue(raised.exception.faults[0].startswith(path + ": "))

    def test_every_fault_of_a_table_is_told_at_once(self):
        with tempfile.TemporaryDirectory() as folder:
            make_files(folder, FILES)
            path = os.path.join(folder, "t.csv")
            with open(path, "w") as f:
                f.write(HEADER + ",B,papers/a.doc,S\nA,B,papers/x.doc,S\n")
            with self.assertRaises(table.TableError) as raised:
                table.load(path, folder)
            self.assertEqual([f.split(": ", 2)[1] for f in raised.exception.faults],
                             ["row 2, column 'title'", "row 3, column 'file'"])

    def test_a_bibtex_file_gives_the_same_papers(self):
        with tempfile.TemporaryDirectory() as folder:
            make_files(folder, FILES)
            path = os.path.join(folder, "t.bib")
            with open(path, "w") as f:
                f.write(GOOD_BIB)
            [paper] = table.load(path, folder)
            self.assertEqual((paper.id, paper.title, paper.authors, paper.file, paper.session,
                              paper.pages), ("silva2003", "Jogos & aprendizagem",
                                             ("Ana Silva", "Otávio Nunes"), "papers/a.doc",
                                             "Mesa 1", "12"))


def xlsx_book(rows):
    """A workbook of one sheet as a spreadsheet writes it: texts as shared strings (the
    first row's) or inline strings, numbers as numbers, a row's empty cells left out."""
    strings = [v for v in rows[0] if isinstance(v, str)]
    cells = []
    for r, row in enumerate(rows, 1):
        xml = []
        for col, value in enumerate(row):
            ref = f"{chr(65 + col)}{r}"
            if value == "":
                continue
            if isinstance(value, (int, float)):
                xml.append(f'<c r="{ref}"><v>{value}</v></c>')
            elif r == 1:
                xml.append(f'<c r="{ref}" t="s"><v>{strings.index(value)}</v></c>')
            else:
                xml.append(f'<c r="{ref}" t="inlineStr"><is><t>{value}</t></is></c>')
        cells.append(f'<row r="{r}">{"".join(xml)}</row>')
    main = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rel = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        z.writestr("xl/workbook.xml", f'<workbook {main} {rel}><sheets><sheet name="S" sheetId="1" '
                   'r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/'
                   'package/2006/relationships"><Relationship Id="rId1" Target="worksheets/data.xml" '
                   'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet"/>'
                   '</Relationships>')
        z.writestr("xl/sharedStrings.xml", f'<sst {main}>' + "".join(
            f"<si><r><t>{v[:2]}</t></r><r><t>{v[2:]}</t></r></si>" for v in strings) + "</sst>")
        z.writestr("xl/worksheets/data.xml", f'<worksheet {main}><sheetData>{"".join(cells)}</sheetData></worksheet>')
    return out.getvalue()


EXPORT_HEADER = ["#", "Authors", "Title", "Track", "Keywords", "Abstract", "PDF", "Decision"]
EXPORT_ROWS = [[7, "Ana Silva; Otávio Nunes", "Jogos", "Mesa 1", "lúdico", "Um resumo.", "papers/a.doc", "accept"],
               [8, "Rui Sá", "Vídeo", "Mesa 2", "", "", "papers/b.doc", ""]]


class ExportTest(unittest.TestCase):
    """Tables as submission systems and spreadsheets export them, read as they come."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="anais-export-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        make_files(self.folder, FILES)

    def table(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def csv_text(self, delimiter=",", rows=EXPORT_ROWS):
        out = io.StringIO()
        csv.writer(out, delimiter=delimiter, lineterminator="\r\n").writerows([EXPORT_HEADER] + rows)
        return out.getvalue()

    def expect_export(self, path, notes=()):
        reading = table.read(path, self.folder)
        self.assertEqual(reading.faults, [])
        first, second = reading.papers
        self.assertEqual((first.id, first.title, first.authors, first.session, first.file),
                         ("7", "Jogos", ("Ana Silva", "Otávio Nunes"), "Mesa 1", "papers/a.doc"))
        self.assertEqual((first.abstract, first.keywords), ("Um resumo.", ("lúdico",)))
        self.assertEqual(second.id, "8")
        self.assertEqual(reading.unused, ["Decision"])
        for note in notes:
            self.assertTrue(any(note in n for n in reading.notes), reading.notes)
        self.assertEqual(table.documents_left(reading, self.folder), ["papers/Caso.doc"])

    def test_each_format_of_an_export(self):
        text = self.csv_text()
        cases = (("UTF-8", "t.csv", text.encode(), ()),
                 ("UTF-8 with a byte-order mark", "t.csv", b"\xef\xbb\xbf" + text.encode(), ()),
                 ("Windows-1252", "t.csv", text.encode("cp1252"), ("read as Windows-1252",)),
                 ("';' between columns", "t.csv", self.csv_text(";").encode(), ("separated by ';'",)),
                 ("tabs", "t.csv", self.csv_text("\t").encode(), ("separated by tabs",)),
                 ("TSV", "t.tsv", self.csv_text("\t").encode(), ()),
                 ("XLSX", "t.xlsx", xlsx_book([EXPORT_HEADER] + EXPORT_ROWS), ()))
        for case, name, data, notes in cases:
            with self.subTest(case=case):
                self.expect_export(self.table(name, data), notes)

    def test_the_organisers_own_columns(self):
        path = self.table("t.csv", "Nr;Wer;Was;Wo;Datei\n1;Ana;Jogos;Mesa 1;papers/a.doc\n".encode())
        with self.assertRaises(table.TableError) as raised:
            table.load(path, self.folder)
        self.assertIn("no column 'title' (the header has 'Nr', 'Wer', 'Was', 'Wo', 'Datei')",
                      raised.exception.faults[0])
        mapping = {"nr": "id", "Wer": "authors", "Was": "title", "Wo": "session", "Datei": "file"}
        [paper] = table.load(path, self.folder, mapping)
        self.assertEqual((paper.id, paper.title, paper.authors, paper.session), ("1", "Jogos", ("Ana",), "Mesa 1"))

    def test_the_settings_columns_reach_the_command_line(self):
        path = self.table("t.csv", "Nr,Wer,Was,Wo,Datei,Extra\n1,Ana,Jogos,Mesa 1,papers/a.doc,x\n".encode())
        conf = c.write_settings(self.folder, {})
        make_files(self.folder, ["html/estilo.css"])
        with open(conf, "a", encoding="utf-8") as f:
            f.write('\n[papers]\nfile = "t.csv"\ncolumns = { Wer = "authors", Was = "title", Wo = "session", '
                    'Datei = "file", Nr = "id" }\n')
        notes = []
        made = disc.made_files(conf, self.folder, notes.append)
        self.assertEqual([p.title for p in made[1]], ["Jogos"])
        self.assertEqual(notes, [f"Note: {path}: columns not used: Extra"])


class Conference:
    """A test conference: the sample's content without its papers page, a paper table."""

    def __init__(self, folder, count, changes=None):
        self.content = os.path.join(folder, "content")
        shutil.copytree(os.path.join(c.ROOT, "disc", "content"), self.content)
        os.remove(os.path.join(self.content, "html", "livros.htm"))
        self.rows = paper_table.write(self.content, count)
        self.conf = c.write_settings(folder, dict({"papers": "content/papers.csv"}, **(changes or {})))
        self.out = os.path.join(folder, "disc")

    def make(self):
        return subprocess.run([*c.MAKE_PROCEEDINGS, self.conf, self.content, self.out],
                              capture_output=True, text=True, timeout=120)

    def page(self, name):
        return os.path.join(self.out, "html", name)


class LayoutTest(unittest.TestCase):
    def conference(self, changes=None):
        folder = tempfile.mkdtemp(prefix="anais-papers-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        return Conference(folder, 5, changes)

    def read(self, path):
        with open(path, encoding="utf-8") as f:
            return f.read()

    def test_the_settings_language(self):
        for language, heading in (("en", "Papers by session"), ("es", "Trabajos por sesión"),
                                  ("pt", "Trabalhos por sessão")):
            with self.subTest(language=language):
                made = self.conference({"language": language})
                self.assertEqual(made.make().returncode, 0)
                text = self.read(made.page("livros.htm"))
                self.assertIn(f'<html lang="{language}">', text)
                self.assertIn(f"<h1>{heading}</h1>", text)

    def test_every_field_is_escaped(self):
        made = self.conference()
        with open(os.path.join(made.content, "papers.csv"), "w", encoding="utf-8") as f:
            f.write('title,authors,file,session,doi\n"<script>x()</script> & ""y""",'
                    'A <b>; O\'Brien,papers/0001 Rádio comunitária em escolas rurais.doc,'
                    '<i>S</i>,10.1/<x>\n')
        done = made.make()
        self.assertEqual(done.returncode, 0, done.stderr)
        [paper_page] = [n for n in os.listdir(made.page("livros-papers")) if n.endswith(".htm")]
        for page in ("livros.htm", "livros-authors.htm", f"livros-papers/{paper_page}"):
            with self.subTest(page=page):
                text = self.read(made.page(page))
                for raw in ("<script>x", "A <b>", "<i>S", "<x>"):
                    self.assertNotIn(raw, text)
                self.assertIn("&lt;script&gt;x()&lt;/script&gt; &amp; &quot;y&quot;", text)
        # The index holds the search page's texts escaped; its folded words are only searched.
        self.assertIn('"&lt;script&gt;x()&lt;/script&gt; &amp; &quot;y&quot;","A &lt;b&gt;, '
                      "O&#x27;Brien\",\"&lt;i&gt;S&lt;/i&gt;\"", self.read(made.page("livros-index.js")))

    def test_the_content_folders_templates_replace_ours_and_stay_off_the_disc(self):
        made = self.conference()
        os.makedirs(os.path.join(made.content, "templates"))
        with open(os.path.join(made.content, "templates", "paper.html"), "w") as f:
            f.write('<li class="mine"><a href="$href">$title</a> ($session)</li>\n')
        self.assertEqual(made.make().returncode, 0)
        self.assertEqual(self.read(made.page("livros.htm")).count('<li class="mine">'), 5)
        self.assertFalse(os.path.exists(os.path.join(made.out, "templates")))

    def test_make_disc_stops_at_a_fault_of_the_table(self):
        made = self.conference()
        with open(os.path.join(made.content, "papers.csv"), "a", encoding="utf-8") as f:
            f.write("p6,Sem arquivo,Ana,papers/none.doc,S,,,\n")
        image = os.path.join(os.path.dirname(made.out), "out.iso")
        # With the built program, as the kit has it: the table is read before any image.
        done = subprocess.run([MAKE_DISC, made.conf, made.content, image], capture_output=True,
                              text=True, timeout=600,
                              env=dict(os.environ, ANAIS_BUILD_DIR=os.path.dirname(made.out) + "/build",
                                       ANAIS_PROGRAMS=program.disc_folder()))
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertIn("papers.csv: row 7, column 'file': no file 'papers/none.doc'", done.stderr)
        self.assertIn("no image written", done.stderr)
        self.assertNotIn("== Image", done.stdout)
        self.assertFalse(os.path.exists(image))

    def test_what_stops_it(self):
        cases = (
            ("a page of the content folder with a made page's name", "html/livros-search.htm",
             "<p>mine</p>", "livros-search.htm: the paper table"),
            ("a template with an unknown name", "templates/page.html", "$body $colour",
             "$colour is not known here"),
        )
        for case, name, text, message in cases:
            with self.subTest(case=case):
                made = self.conference()
                path = os.path.join(made.content, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(text)
                done = made.make()
                self.assertEqual(done.returncode, 1)
                self.assertIn(message, done.stderr)
                self.assertFalse(os.path.exists(made.out), "a disc folder made all the same")


def folded(text):
    return "".join(ch for ch in unicodedata.normalize("NFKD", text.lower())
                   if not unicodedata.combining(ch))


class PagesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="anais-papers-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        cls.conference = Conference(cls.folder, 300)
        cls.made = cls.conference.make()
        if cls.made.returncode != 0:
            raise AssertionError(cls.made.stdout + cls.made.stderr)

    def test_the_papers_by_session_in_table_order_on_pages_of_200(self):
        rows = self.conference.rows
        want = [r["file"] for s in paper_table.SESSIONS for r in rows if r["session"] == s]
        pages = list_pages(self.conference.page("livros.htm"))
        self.assertEqual([os.path.basename(p) for p in pages], ["livros.htm", "livros-2.htm"])
        found = [d for page in pages for d in documents(Links(page).links) if d.startswith("papers/")]
        self.assertEqual(found, want)
        self.assertEqual(len(want), 300)

    def test_each_entry_links_its_document_with_its_own_anchor(self):
        page = Links(self.conference.page("livros.htm"))
        entries = [link for link in page.links if "arq=../papers/" in link]
        anchors = [link.split("#", 1)[1] for link in entries]
        self.assertEqual(len(anchors), 200)
        self.assertTrue(set(anchors) <= set(page.ids), set(anchors) - set(page.ids))

    def test_the_author_index_has_each_author_once_a_to_z(self):
        pages = list_pages(self.conference.page("livros-authors.htm"))
        text = ""
        for page in pages:
            with open(page, encoding="utf-8") as f:
                text += f.read()
        names = re.findall(r'^<li id="a\d+"><b>(.*?)</b>', text, re.M)
        authors = {a.strip() for r in self.conference.rows for a in r["authors"].split(";")}
        self.assertEqual(sorted(names), sorted(authors))
        self.assertEqual(names, sorted(names, key=folded))
        self.assertEqual(names[0], paper_table.FIRST_AUTHOR)
        links = [d for page in pages for d in documents(Links(page).links)]
        first = self.conference.rows[paper_table.FIRST_AUTHORS_PAPER - 1]["file"]
        self.assertEqual(links[0], first)
        self.assertEqual(len(links), sum(len(r["authors"].split(";")) for r in self.conference.rows))
        self.assertGreater(len(pages), 1)

    def test_each_paper_has_a_page_whose_bibtex_reads_back(self):
        rows = self.conference.rows
        folder = self.conference.page("livros-papers")
        pages = sorted(n for n in os.listdir(folder) if n.endswith(".htm"))
        self.assertEqual(len(pages), 300)
        for row in (rows[0], rows[paper_table.EDUCACAO - 1], rows[-1]):
            with self.subTest(paper=row["id"]):
                with open(os.path.join(folder, row["id"] + ".htm"), encoding="utf-8") as f:
                    text = f.read()
                shown = html.unescape(re.search(r'<pre class="citacao">(@.*?)</pre>', text, re.S).group(1))
                with open(os.path.join(folder, row["id"] + ".bib"), encoding="utf-8") as f:
                    self.assertEqual(f.read(), shown)
                [entry] = bibtex.parse(shown)
                self.assertEqual((entry.key, entry.fields["title"], entry.fields["author"].split(" and ")),
                                 (row["id"], row["title"], row["authors"].split("; ")))
                self.assertEqual(documents(Links(os.path.join(folder, row["id"] + ".htm")).links,
                                           "html/livros-papers"),
                                 [row["file"], f"html/livros-papers/{row['id']}.bib",
                                  f"html/livros-papers/{row['id']}.ris"])
                if row["doi"]:
                    self.assertIn(f'<a href="https://doi.org/{row["doi"]}">', text)

    def test_the_whole_proceedings_as_bibtex_and_ris(self):
        entries = bibtex.parse(self.read("livros.bib"))
        self.assertEqual([e.key for e in entries], [r["id"] for r in self.conference.rows])
        ris = self.read("livros.ris")
        self.assertEqual(ris.count("\r\nER  - \r\n"), 300)
        self.assertEqual(ris.count("TY  - CPAPER\r\n"), 300)
        self.assertEqual(documents(Links(self.conference.page("livros.htm")).links)[:2],
                         ["html/livros.bib", "html/livros.ris"])

    def read(self, name):
        with open(self.conference.page(name), encoding="utf-8", newline="") as f:
            return f.read()

    def test_the_link_check_passes_the_made_pages(self):
        checker = check_links.Checker(self.conference.out, settings.load(self.conference.conf))
        checker.run()
        self.assertEqual(checker.problems, [])
        self.assertGreater(checker.checked, 2 * 300)

    def test_the_content_folder_is_only_read(self):
        self.assertFalse(os.path.exists(os.path.join(self.conference.content, "html", "livros.htm")))
        self.assertTrue(os.path.isfile(self.conference.page("zaplo.htm")))

    def test_the_search_page_in_chromium(self):
        shutil.copytree(self.conference.out, os.path.join(self.folder, "chromium-copy"),
                        dirs_exist_ok=True)
        rows = self.conference.rows
        word = "letramento"
        with_word = [r["file"] for r in rows
                     if word in folded(r["title"] + " " + r["authors"] + " " + r["abstract"])]
        cases = (
            ("educacao", [rows[paper_table.EDUCACAO - 1]["file"]]),
            ("EDUCAÇÃO  de jovens", [rows[paper_table.EDUCACAO - 1]["file"]]),
            ("abia assuncao", [rows[paper_table.FIRST_AUTHORS_PAPER - 1]["file"]]),
            (word, with_word[:200]),
            ("nothing-like-this", []),
        )
        for query, want in cases:
            with self.subTest(query=query):
                self.assertEqual(search_in_chromium(self.conference.page("livros-search.htm"),
                                                    query, self.folder), want)

    def test_the_scripts_are_ecmascript_5_for_internet_explorer_11(self):
        acorn = shutil.which("acorn")
        if acorn is None:
            raise AssertionError("no acorn: tools/install_packages.sh test installs node-acorn")
        for script in ("livros-search.js", "livros-index.js"):
            with self.subTest(script=script):
                path = self.conference.page(script)
                done = subprocess.run([acorn, "--ecma5", "--silent", path], capture_output=True,
                                      text=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                with open(path, encoding="ascii") as f:
                    text = f.read()
                for newer in NEWER_THAN_IE11:
                    self.assertNotIn(newer, text)


# A small programme in English: affiliations, keywords, days, times and rooms; documents
# the browser shows itself, so that a frame's address tells which one a link opened.
PROGRAMME_COLUMNS = ("title", "authors", "affiliations", "keywords", "file", "session", "day",
                     "time", "room", "pages", "doi", "abstract")
PROGRAMME = (
    ("Opening talk", "Ana Silva", "Universidade X", "opening", "papers/Abertura é 1.txt",
     "Plenary", "Monday 14", "9:00", "Hall A", "1-4", "10.1/a", "The opening."),
    ("Robots at school", "Rui Sá; Eva Lopes", "U1; U2", "robots; school", "papers/b.txt",
     "Workshops", "Monday 14", "14h30", "Room 2", "", "", ""),
    ("Games & 100% _fun_", "Otto Brandt", "", "", "papers/c.txt",
     "Workshops", "Monday 14", "14h", "Room 2", "5-9", "", "Games."),
    ("Posters in the hall", "Ivo Neves", "", "", "papers/d.txt",
     "Posters", "Tuesday 15", "10:00", "Foyer", "", "", ""),
    ("Second plenary", "Lia Mota", "", "", "papers/e.txt",
     "Plenary two", "Monday 14", "11:00", "Hall A", "", "", ""),
)
# Dark blue on black: the settings' pairs that the pages must make readable.
DARK = {"language": "en", "colours.background": "#000000", "colours.bar": "#0A2240",
        "colours.header": ["#000000", "#000000"], "colours.text": "#0A2240"}


def write_programme(content):
    os.makedirs(os.path.join(content, "papers"), exist_ok=True)
    for row in PROGRAMME:
        with open(os.path.join(content, row[4]), "w", encoding="utf-8") as f:
            f.write(f"the text of {row[0]}\n")
    with open(os.path.join(content, "papers.csv"), "w", encoding="utf-8", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(PROGRAMME_COLUMNS)
        writer.writerows(PROGRAMME)


def made_pages(out):
    """The made pages of a disc folder, relative to its html/."""
    folder = os.path.join(out, "html")
    return sorted(os.path.relpath(os.path.join(d, n), folder) for d, _, names in os.walk(folder)
                  for n in names if n.startswith("livros") or d.endswith("livros-papers"))


class ProgrammeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="anais-programme-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        cls.content = os.path.join(cls.folder, "content")
        shutil.copytree(os.path.join(c.ROOT, "disc", "content"), cls.content)
        os.remove(os.path.join(cls.content, "html", "livros.htm"))
        write_programme(cls.content)
        cls.conf = c.write_settings(cls.folder, dict({"papers": "content/papers.csv"}, **DARK))
        cls.out = os.path.join(cls.folder, "disc")
        cls.made = subprocess.run([*c.MAKE_PROCEEDINGS, cls.conf, cls.content, cls.out],
                                  capture_output=True, text=True, timeout=120)
        if cls.made.returncode != 0:
            raise AssertionError(cls.made.stdout + cls.made.stderr)
        cls.html = os.path.join(cls.out, "html")

    def read(self, name):
        with open(os.path.join(self.html, name), encoding="utf-8") as f:
            return f.read()

    def test_the_programme_by_day_and_time(self):
        text = self.read("livros-programme.htm")
        headings = re.findall(r"<(h[23]) id=\"\w+\">(.*?)</h[23]>", text)
        self.assertEqual([h for h in headings], [
            ("h2", "Monday 14"), ("h3", "9:00 · Plenary · Room Hall A"),
            ("h3", "11:00 · Plenary two · Room Hall A"), ("h3", "14h · Workshops · Room Room 2"),
            ("h2", "Tuesday 15"), ("h3", "10:00 · Posters · Room Foyer")])
        titles = [html.unescape(t) for t in re.findall(r'#p\d+">(.*?)</a>', text)]
        self.assertEqual(titles, ["Opening talk", "Second plenary", "Games & 100% _fun_",
                                  "Robots at school", "Posters in the hall"])

    def test_a_paper_page_with_affiliations_keywords_and_the_programme(self):
        text = self.read("livros-papers/sa2003robots.htm")
        self.assertIn("<dd>Rui Sá (U1); Eva Lopes (U2)</dd>", text)
        self.assertIn("<dt>Keywords</dt><dd>robots; school</dd>", text)
        self.assertIn("<dd>Monday 14 · 14h30</dd>", text)
        self.assertIn("<dt>Room</dt><dd>Room 2</dd>", text)
        self.assertIn("<h2>Cite</h2>", text)

    def test_keys_are_made_from_author_year_and_title_and_read_back(self):
        entries = bibtex.parse(self.read("livros.bib"))
        # The settings' header says 2003.
        self.assertEqual([e.key for e in entries], ["silva2003opening", "sa2003robots",
                                                    "brandt2003games", "neves2003posters",
                                                    "mota2003second"])
        for entry, row in zip(entries, PROGRAMME):
            self.assertEqual((entry.fields["title"], entry.fields["author"]),
                             (row[0], row[1].replace("; ", " and ")))

    def test_made_again_the_same_files(self):
        again = os.path.join(self.folder, "again")
        done = subprocess.run([*c.MAKE_PROCEEDINGS, self.conf, self.content, again],
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.addCleanup(shutil.rmtree, again)
        self.assertEqual(made_pages(again), made_pages(self.out))
        for name in made_pages(self.out):
            with open(os.path.join(self.html, name), "rb") as a, \
                    open(os.path.join(again, "html", name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)

    def test_dark_blue_on_black_is_made_readable_and_said(self):
        self.assertIn("lightened to #", self.made.stdout)
        self.assertEqual(self.made.stdout.count("Note: the papers' pages:"), 2, self.made.stdout)
        pages = [n for n in made_pages(self.out) if n.endswith(".htm")]
        self.assertGreater(len(pages), 8)
        for name in pages:
            with self.subTest(page=name):
                self.assertEqual(check_pages.check_page(self.html, name), [])

    def test_each_page_says_its_language_and_has_a_skip_link_and_headings_in_order(self):
        for name in (n for n in made_pages(self.out) if n.endswith(".htm")):
            with self.subTest(page=name):
                text = self.read(name)
                self.assertIn('<html lang="en">', text)
                body = text[text.index("<body>") + len("<body>"):].lstrip()
                self.assertTrue(body.startswith('<a class="pular" href="#conteudo">Skip to the content</a>'))
                self.assertIn('id="conteudo"', text)
                levels = [int(n) for n in re.findall(r"<h([1-6])[ >]", text)]
                self.assertEqual(levels[0], 1)
                self.assertTrue(all(b <= a + 1 for a, b in zip(levels, levels[1:])), levels)
        # Printed, the band, the menus and the skip link are left out.
        printed = re.search(r"@media print \{\n  ([^{]+) \{ display: none; \}", self.read("livros.css"))
        self.assertEqual(printed.group(1).split(", "), [".faixa", ".menu", ".pular", ".paginas"])
        self.assertIn(">Authors</a>", self.read("livros.htm"))
        self.assertIn(">Search</a>", self.read("livros.htm"))

    def test_scripts_and_styles_within_internet_explorer_11(self):
        acorn = shutil.which("acorn")
        if acorn is None:
            raise AssertionError("no acorn: tools/install_packages.sh test installs node-acorn")
        loaded = {name: re.findall(r'<script src="([^"]+)">', self.read(name))
                  for name in ("livros.htm", "livros-search.htm", "livros-papers/silva2003opening.htm")}
        self.assertEqual(loaded, {"livros.htm": ["livros-links.js"],
                                  "livros-search.htm": ["livros-index.js", "livros-search.js",
                                                        "livros-links.js"],
                                  "livros-papers/silva2003opening.htm": ["../livros-links.js"]})
        scripts = {name: self.read(name) for name in ("livros-search.js", "livros-index.js",
                                                      "livros-links.js")}
        for name, script in scripts.items():
            with self.subTest(script=name):
                path = os.path.join(self.folder, "script.js")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(script)
                done = subprocess.run([acorn, "--ecma5", "--silent", path], capture_output=True,
                                      text=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        styles = self.read("livros.css") + "".join(re.findall(r"<style>(.*?)</style>", self.read("livros.htm"), re.S))
        for newer in NEWER_CSS_THAN_IE11:
            self.assertIsNone(re.search(newer, styles), newer)

    def test_the_disc_makers_link_script_leaves_the_made_pages_as_they_are(self):
        copy = os.path.join(self.folder, "copy")
        shutil.copytree(self.out, copy)
        self.addCleanup(shutil.rmtree, copy)
        made = set(made_pages(self.out))
        changed = browser_pages.add_browser_links(os.path.join(copy, "html"), made)
        self.assertGreater(changed, 0)
        for name in made:
            with open(os.path.join(self.html, name), "rb") as a, \
                    open(os.path.join(copy, "html", name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)

    def test_in_chromium_a_document_link_of_each_made_page_opens_its_document(self):
        pages = (("livros.htm", "ul.trabalhos a[href*='arq=']", PROGRAMME[0]),
                 ("livros-authors.htm", "ul.trabalhos a[href*='arq=']", PROGRAMME[0]),
                 ("livros-programme.htm", "ul.trabalhos a[href*='arq=']", PROGRAMME[0]),
                 ("livros-search.htm?q=robots", "#results a[href*='arq=']", PROGRAMME[1]),
                 ("livros-papers/brandt2003games.htm", "#texto", PROGRAMME[2]))
        went = follow_in_chromium(self.folder, [("disc/html/" + page, link) for page, link, _ in pages])
        for (page, _, row), address in zip(pages, went):
            with self.subTest(page=page):
                self.assertEqual(urllib.parse.unquote(address),
                                 "file://" + os.path.join(self.out, row[4]))


# A page that opens each page in a frame, clicks the link the selector finds there and
# writes down where the frame went.
FOLLOWER = """<!DOCTYPE html>
<html><body><script>
var pages = %s;
pages.forEach(function (page, n) {
    var frame = document.createElement("iframe"), went = document.createElement("p"), loads = 0;
    went.id = "went" + n;
    went.textContent = "nowhere";
    frame.onload = function () {
        if (++loads === 1)
            frame.contentDocument.querySelector(page[1]).click();
        else
            went.textContent = frame.contentWindow.location.href;
    };
    frame.src = page[0];
    document.body.appendChild(went);
    document.body.appendChild(frame);
});
</script></body></html>
"""


def follow_in_chromium(folder, pages):
    """For each (page relative to folder, selector of a link): where Chromium's frame went
    when the link was clicked."""
    chromium = shutil.which("chromium")
    if chromium is None:
        raise AssertionError("no chromium: tools/install_packages.sh test installs it")
    follower = os.path.join(folder, "follow.htm")
    with open(follower, "w", encoding="utf-8") as f:
        f.write(FOLLOWER % json.dumps(pages))
    sandbox = ["--no-sandbox"] if os.geteuid() == 0 else []
    done = subprocess.run(
        [chromium, "--headless", *sandbox, "--disable-gpu", "--allow-file-access-from-files",
         f"--user-data-dir={tempfile.mkdtemp(dir=folder)}", "--virtual-time-budget=10000",
         "--dump-dom", "file://" + follower], capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise AssertionError(f"chromium failed: {done.stderr[-2000:]}")
    return [html.unescape(re.search(f'<p id="went{n}">(.*?)</p>', done.stdout).group(1))
            for n in range(len(pages))]


# CSS that Internet Explorer 11's engine lacks (the organisers' manual lists it).
NEWER_CSS_THAN_IE11 = (r"var\(--", r"--[\w-]+\s*:", r"display\s*:\s*grid", r"sticky",
                       r"@supports", r"object-fit", r":focus-within", r"(?<![\w-])gap\s*:",
                       r":focus-visible", r":is\(", r":where\(")


# What Internet Explorer 11's engine lacks, and reading file: addresses from a script.
NEWER_THAN_IE11 = (".normalize(", "fetch(", "XMLHttpRequest", "Promise", ".includes(",
                   ".startsWith(", ".endsWith(", "Array.from", "Object.assign")


def search_url(page, query):
    """The search page's address that runs the query as it opens."""
    return "file://" + urllib.parse.quote(page) + "?q=" + urllib.parse.quote(query)


def search_in_chromium(page, query, folder):
    """The documents that the search page lists for the query, as Chromium runs it."""
    chromium = shutil.which("chromium")
    if chromium is None:
        raise AssertionError("no chromium: tools/install_packages.sh test installs it")
    url = search_url(page, query)
    sandbox = ["--no-sandbox"] if os.geteuid() == 0 else []
    profile = tempfile.mkdtemp(dir=folder)
    done = subprocess.run([chromium, "--headless", *sandbox, "--disable-gpu",
                           f"--user-data-dir={profile}", "--dump-dom", url],
                          capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise AssertionError(f"chromium failed: {done.stderr[-2000:]}")
    dom = os.path.join(profile, "dom.htm")
    with open(dom, "w") as f:
        f.write(done.stdout)
    return documents([link for link in Links(dom).links if "arq=" in link])


if __name__ == "__main__":
    unittest.main()
