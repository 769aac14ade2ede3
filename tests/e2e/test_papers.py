"""The pages made from a paper table of 300 papers, in the real program: the papers
section lists them, a paper far down the list opens and the viewer comes back showing
the same part of the list, an author's entry opens her paper, and the search page,
typed into with real key events, finds a paper by a word written without its accents.

The disc is the layout step of tools/make_disc.sh (make_proceedings) on the
sample's content with a made-up table (tests/harness/paper_table.py), beside the built
program. The documents go to a recording stand-in, registered as the desktop's
application for them where the word processor is hidden.
"""

import os
import shutil
import subprocess
import sys
import unittest

from anais_disc.desktop.processes import poll
from harness import documents as links
from harness import program as p
from test_document_links import python_with, record_tool

HERE = os.path.dirname(os.path.abspath(__file__))
from harness import conference, paper_table
from anais_disc import settings
from anais_disc.proceedings import look

sys.path.insert(0, os.path.join(HERE, "..", "disc"))
import test_paper_table  # noqa: E402

COUNT = 300
# The made pages have the sample settings' colours: links on the page area's colour, the
# accent beside each paper, the band in the header's colour.
LOOK = "made"
_COLOURS = look.look(settings.load(conference.SAMPLE).colours)
links.INK[LOOK] = (_COLOURS.link, _COLOURS.bar, None, None)
PAGE = p.Page("livros.htm", _COLOURS.band, _COLOURS.background)
# Page Down presses that bring the reader far down the list's first page.
FAR_DOWN = 8


def make_disc(folder):
    """A disc folder with the made pages beside the built program; the table's rows."""
    content = os.path.join(folder, "content")
    shutil.copytree(os.path.join(conference.ROOT, "disc", "content"), content)
    os.remove(os.path.join(content, "html", "livros.htm"))
    rows = paper_table.write(content, COUNT)
    conf = conference.write_settings(folder, {"papers": "content/papers.csv"})
    disc = os.path.join(folder, "disc")
    subprocess.run([*conference.MAKE_PROCEEDINGS, conf, content, disc], check=True, capture_output=True,
                   timeout=120)
    for program in ("anais", "anais-watcher"):
        shutil.copy2(os.path.join(p.disc_folder(), program), disc)
    return disc, rows


class PapersTest(p.DesktopTest):
    def setUp(self):
        super().setUp()
        try:
            wrapper = links.hiding_word_processor()
        except links.CannotHide as e:
            self.skipTest(str(e))
        run = self.desktop.path(f"papers-{len(os.listdir(self.desktop.folder))}")
        self.disc, self.rows = make_disc(run)
        home = os.path.join(run, "home")
        os.makedirs(home, mode=0o700)
        self.standin = record_tool()
        links.register_application(home, self.standin)
        self.program = links.HomedProgram(self.desktop, self.disc, home, wrapper).start()
        self.programs.append(self.program)
        self.addCleanup(self.program.stop)
        self.addCleanup(lambda: links.end_processes(links.started_by(self.program)))
        self.expect(self.program.wait_ready())

    def lines(self):
        return links.ink_lines(self.desktop.screenshot(), self.viewer, LOOK)

    def shown(self, before=None):
        """The lines in the link colour once the page is painted and still, and differs
        from `before` (the lines of the page left)."""
        seen = []

        def probe():
            now = [(line.top, line.left, line.right, line.item) for line in self.lines()]
            still = bool(seen) and now == seen[-1]
            seen.append(now)
            return still and now and now != before
        self.assertTrue(poll(probe, p.STEP_TIMEOUT, interval=0.3),
                        f"the viewer's page did not change from {before}: {seen[-1:]}")
        return self.lines()

    def titles(self, lines):
        """The lines of the papers' titles: items at the list's left edge (each paper's
        link to its own page stands further right)."""
        items = [line for line in lines if line.item]
        edge = min(line.left for line in items)
        return [line for line in items if line.left <= edge + 3]

    def still(self):
        """The lines once the page is painted and still."""
        seen = []

        def probe():
            seen.append([(line.top, line.left, line.right, line.item) for line in self.lines()])
            return len(seen) >= 3 and seen[-1] == seen[-2] == seen[-3]
        self.assertTrue(poll(probe, p.STEP_TIMEOUT, interval=0.3), f"the page never kept still: {seen[-3:]}")
        return seen[-1]

    def opened(self, point):
        """Clicks a link; the document that the stand-in gets."""
        return self.opened_by(lambda: self.desktop.click(point))

    def opened_by_key(self, key):
        return self.opened_by(lambda: self.desktop.xdotool("key", key))

    def opened_by(self, action):
        if os.path.exists(self.program.record):
            os.remove(self.program.record)
        action()
        self.desktop.park_pointer()
        started = poll(self.program.started, p.STEP_TIMEOUT)
        self.assertEqual(started[:1], [self.standin.encode()], f"no document opened: {started}")
        return started[1]

    def opens(self, point, row):
        """Clicks a link; the stand-in must get that paper's document."""
        path = os.path.join(os.path.realpath(self.disc), row["file"])
        self.assertEqual(self.opened(point), path.encode(),
                         f"the document of paper {row['id']}, '{row['title']}'")

    def menu(self, lines, last=False):
        """A point on the first (or last) link of the page's menu, its first line."""
        line = lines[0]
        return (line.right - 8 if last else line.left + 8), line.point[1]

    def test_papers_authors_and_search(self):
        home = self.program.viewers()[0]
        self.program.click("secao3_btn")
        self.viewer = self.expect(self.program.wait_page(PAGE, other_than=home)).window
        sessions = self.shown()
        self.assertTrue(any(line.item for line in sessions), f"no papers listed: {sessions}")
        order = [r for s in paper_table.SESSIONS for r in self.rows if r["session"] == s]

        with self.subTest(what="a paper far down the list, and the list as it was"):
            free = (self.viewer.x + p.FREE_AREA.x + 20, self.viewer.y + p.FREE_AREA.y + 20)
            self.desktop.click(free)
            self.desktop.xdotool("key", "--delay", "80", *["Next"] * FAR_DOWN)
            self.shown(before=[(x.top, x.left, x.right, x.item) for x in sessions])
            before = self.still()
            titles = self.titles(self.lines())
            opened = self.opened(titles[len(titles) // 2].point)
            far = [os.path.join(os.path.realpath(self.disc), r["file"]).encode() for r in order[30:200]]
            self.assertIn(opened, far, "not a paper far down the list")
            self.assertEqual(self.still(), before, "the list moved when the paper opened")
            # The link keeps the focus: Enter opens the same paper again.
            self.assertEqual(self.opened_by_key("Return"), opened)
            self.assertEqual(self.still(), before, "the list moved when the paper opened again")
            self.desktop.xdotool("key", "Home")
            sessions = self.shown(before=before)

        with self.subTest(what="an author's entry"):
            self.desktop.click(self.menu(sessions))
            authors = self.shown(before=[(x.top, x.left, x.right, x.item) for x in sessions])
            self.opens([x for x in authors if x.item][0].point,
                       self.rows[paper_table.FIRST_AUTHORS_PAPER - 1])
            authors = self.shown()

        with self.subTest(what="the search, typed"):
            self.desktop.click(self.menu(authors, last=True))
            search = self.shown(before=[(x.top, x.left, x.right, x.item) for x in authors])
            self.assertFalse(any(x.item for x in search), f"results before typing: {search}")
            self.desktop.xdotool("type", "--delay", "60", "educacao")
            found = self.shown(before=[(x.top, x.left, x.right, x.item) for x in search])
            items = self.titles(found)
            self.assertEqual(len(items), 1, f"results for 'educacao': {found}")
            self.opens(items[0].point, self.rows[paper_table.EDUCACAO - 1])


# Loads the page in a bare WebKitGTK view and prints the addresses of its results.
WEBKIT_RESULTS = r"""
import sys
import gi
gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2
SCRIPT = ("Array.prototype.map.call(document.querySelectorAll('#results a'), "
          "function (a) { return a.getAttribute('href'); }).join('\\n')")
def done(view, result):
    print(view.run_javascript_finish(result).get_js_value().to_string())
    Gtk.main_quit()
def loaded(view, event):
    if event == WebKit2.LoadEvent.FINISHED:
        view.run_javascript(SCRIPT, None, done)
view = WebKit2.WebView()
view.connect("load-changed", loaded)
window = Gtk.Window()
window.add(view)
window.show_all()
view.load_uri(sys.argv[1])
Gtk.main()
"""


class EnginesTest(p.DesktopTest):
    def test_the_search_page_finds_the_same_in_webkitgtk_and_chromium(self):
        python = python_with("import gi; gi.require_version('WebKit2', '4.1')")
        self.assertIsNotNone(python, "no Python with WebKitGTK (python3-gi, gir1.2-webkit2-4.1)")
        run = self.desktop.path(f"engines-{len(os.listdir(self.desktop.folder))}")
        disc, rows = make_disc(run)
        page = os.path.join(disc, "html", "livros-search.htm")
        for query in ("educacao", "EDUCAÇÃO  de jovens", "abia assuncao", "letramento",
                      "Tânia Sá", "nothing-like-this"):
            with self.subTest(query=query):
                url = test_paper_table.search_url(page, query)
                done = subprocess.run([python, "-c", WEBKIT_RESULTS, url], env=self.desktop.env,
                                      capture_output=True, text=True, timeout=120)
                self.assertEqual(done.returncode, 0, done.stderr[-2000:])
                webkit = test_paper_table.documents(done.stdout.split())
                chromium = test_paper_table.search_in_chromium(page, query, run)
                self.assertEqual(webkit, chromium)
                self.assertEqual(bool(webkit), query != "nothing-like-this", webkit)


if __name__ == "__main__":
    unittest.main()
