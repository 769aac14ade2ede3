"""Document links, clicked with real input events: the word processor opens the document.

Each run of the program gets a HOME of its own, so that LibreOffice starts on a new
profile, and everything the program started is ended by its process group afterwards.
"""

import os
import shutil
import subprocess
import sys
import time
import unittest

import harness
from anais_disc.desktop import xscreen
from harness import program as p
from harness.documents import (DEBATE_FINAL, EDUCACAO, MESA_01, PAGES, PAINEL_INCLUSAO,
                               PDF_TYPE, POSTER_12, RELATO, TO_SESSAO, TO_SESSOES, TO_ZAPLO,
                               WORD_TYPE, DISC, QUIET, HomedTest, argv, end_processes, named,
                               read_file, record_tool, register_application, started_by,
                               wait_links)
from anais_disc.desktop.processes import poll
from harness.pictures import Check, close_to, colour

# LibreOffice's first start on a new profile, with other desktops busy beside it.
WRITER_TIMEOUT = 120
# The message when no place holds the word processor.
WORD_NEEDED = "Para visualizar este arquivo é necessário o Aplicativo Word!"

# A place of the launcher, served with an endless tree by slow_tree.py.
SLOW_PLACE = "/opt"
SLOW_TREE = os.path.join(os.path.dirname(harness.__file__), "slow_tree.py")
# The PDF that the PDF test's disc copy holds in place of Mesa 01.doc, with its link.
PDF_DOCUMENT = "html/Anais Mesa 01.pdf"
PDF_LINK = ("arq=Mesa%2001.doc", "arq=Anais%20Mesa%2001.pdf")
# A disc mounted under its label, with marks that an address encodes.
LABELLED_DISC = "IV CBET 2003 – edição #1"
# A disc folder whose own path holds the parameter's name.
ARQ_DISC = "disc arq=1"

# The disc folder's name, the section button, then each click: the page clicked on, the
# link, the page shown after it; and the document that the last click opens, relative to
# the disc folder.
DOCUMENT_LINKS = (
    ("blanks in the name", DISC, "secao3_btn", [("livros", MESA_01, "livros")],
     "html/Mesa 01.doc"),
    ("blanks and accents", DISC, "secao3_btn", [("livros", EDUCACAO, "livros")],
     "html/Educação a distância no sertão.doc"),
    ("a page in a subfolder", DISC, "trabalhos2_btn", [("zaplo", RELATO, "sessao")],
     "html/mesas/Relato da Mesa.doc"),
    ("a link inside a frame", DISC, "trabalhos2_btn",
     [("zaplo", TO_SESSOES, "sessoes"), ("sessoes", PAINEL_INCLUSAO, "sessoes")],
     "html/Painel Inclusão Digital.doc"),
    ("blanks, accents and # in the disc folder", LABELLED_DISC, "secao3_btn",
     [("livros", MESA_01, "livros")], "html/Mesa 01.doc"),
    ("accents, in zaplo.htm", DISC, "trabalhos2_btn", [("zaplo", POSTER_12, "zaplo")],
     "html/Pôster 12.doc"),
    ("a document in a subfolder of the page's folder", DISC, "trabalhos2_btn",
     [("zaplo", DEBATE_FINAL, "zaplo")], "html/mesas/Debate final.doc"),
    ("arq= in the disc folder", ARQ_DISC, "secao3_btn", [("livros", MESA_01, "livros")],
     "html/Mesa 01.doc"),
)
# The disc folder's name, the section button, then the clicks.
PAGE_LINKS = (
    ("livros.htm to zaplo.htm", DISC, "secao3_btn", [("livros", TO_ZAPLO, "zaplo")]),
    ("zaplo.htm to a page in a subfolder", DISC, "trabalhos2_btn", [("zaplo", TO_SESSAO, "sessao")]),
    ("zaplo.htm to the page with a frame", DISC, "trabalhos2_btn",
     [("zaplo", TO_SESSOES, "sessoes")]),
    ("livros.htm to zaplo.htm, arq= in the disc folder", ARQ_DISC, "secao3_btn",
     [("livros", TO_ZAPLO, "zaplo")]),
)
# The roles of the program's own windows: the main window and the viewer.
PROGRAM_WINDOWS = (p.MAIN_ROLE, p.VIEWER_ROLE)
# How the message dialog is closed, click after click.
CLOSINGS = ("Return key", "OK button")


# --- the reference dialog ---------------------------------------------------------------

# A GTK message dialog with one OK button, the title and the text given, centred: what
# the message must look like on this desktop, pixel for pixel.
REFERENCE_DIALOG = r"""
import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
dialog = Gtk.MessageDialog(modal=True, message_type=Gtk.MessageType.OTHER,
                           buttons=Gtk.ButtonsType.OK, text=sys.argv[2])
dialog.set_title(sys.argv[1])
dialog.set_position(Gtk.WindowPosition.CENTER)
dialog.set_keep_above(True)
dialog.run()
"""


def python_with(probe):
    """A Python that runs the probe without an error: this one or Debian's, or None."""
    for python in dict.fromkeys((sys.executable, "/usr/bin/python3")):
        if subprocess.run([python, "-c", probe], capture_output=True).returncode == 0:
            return python
    return None


def gtk_python():
    """A Python that can show GTK 3 windows (python3-gi, gir1.2-gtk-3.0), or None."""
    return python_with("import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk")


def client_pixels(shot, window):
    return [shot.pixel(x, y) for y in range(window.y, window.y + window.height)
            for x in range(window.x, window.x + window.width)]


def same_look(shot, window, reference):
    """Whether a window shows the reference's pixels (reference: size and pixels)."""
    size, pixels = reference
    if (window.width, window.height) != size:
        return Check(False, f"window 0x{window.id:x} is {window.width} x {window.height}, "
                     f"the reference dialog {size[0]} x {size[1]}", shot)
    wrong = sum(not close_to(a, b, p.PICTURE_TOLERANCE)
                for a, b in zip(client_pixels(shot, window), pixels))
    return Check(wrong == 0, f"window 0x{window.id:x}: {wrong} pixels differ from the "
                 f"reference dialog", shot)


class DocumentLinksTest(HomedTest):
    def test_document_link_opens_the_document_in_the_word_processor(self):
        for case, name, button, clicks, document in DOCUMENT_LINKS:
            with self.subTest(case=case), self.homed(name=name) as program:
                viewer, _ = self.follow(program, button, clicks, opens=True)
                path = os.path.join(os.path.realpath(program.disc), document)
                title = f"{os.path.basename(document)} - LibreOffice Writer"
                windows = poll(lambda: self.desktop.clients_named(title), WRITER_TIMEOUT)
                self.assertTrue(windows, f"no window '{title}' after {WRITER_TIMEOUT} s; "
                                f"windows: {[self.desktop.name(w) for w in self.desktop.clients()]}"
                                f"; started: {[argv(pid) for pid in started_by(program)]}")
                writers = named(started_by(program), "soffice.bin")
                self.assertEqual(len(writers), 1, f"soffice.bin processes: "
                                 f"{[argv(pid) for pid in writers]}")
                self.assertEqual(argv(writers[0])[1:2], [path.encode()],
                                 f"the word processor's arguments: {argv(writers[0])}")
                self.assertTrue(os.path.isfile(path), f"{path} is not the disc's document")
                page = PAGES[clicks[-1][2]]
                self.check_in_front(program, windows[0], viewer, page)
                self.expect(program.wait_page(page),
                            "the viewer, back in the menu after the word processor's window:")
                end_processes(started_by(program))
                self.assertEqual(started_by(program), [], "the word processor outlives its end")

    def test_with_the_browsers_script_in_the_pages_a_document_link_still_goes_to_the_word_processor(self):
        def with_browser_script(disc):
            # The script the disc maker gives the pages, for browsers outside the menu.
            from anais_disc.layout import browser_pages as pages
            self.assertGreater(pages.add_browser_links(os.path.join(disc, "html")), 0)

        _, name, button, clicks, document = DOCUMENT_LINKS[0]
        with self.homed(name=name, prepare=with_browser_script) as program:
            self.follow(program, button, clicks, opens=True)
            writers = poll(lambda: named(started_by(program), "soffice.bin"), WRITER_TIMEOUT)
            self.assertEqual(len(writers), 1, "no word processor after the click")
            path = os.path.join(os.path.realpath(program.disc), document)
            self.assertEqual(argv(writers[0])[1:2], [path.encode()])
            # The word processor's window comes up in front of the viewer: ended first, so
            # that the page under it can be seen.
            end_processes(started_by(program))
            self.expect(program.wait_page(PAGES[clicks[-1][2]]), "the viewer left its page:")

    def check_in_front(self, program, writer, viewer, page):
        """The word processor's window above both menu windows, showing the document at its
        centre, not the page; back in the menu, the viewer above the main window again."""
        main = program.main_window()
        stacking = self.desktop.stacking()
        self.assertGreater(stacking.index(writer.id),
                           max(stacking.index(main.id), stacking.index(viewer.id)),
                           "_NET_CLIENT_LIST_STACKING puts a menu window above the word processor")
        centre = p.Rect(writer.x + writer.width // 2 - 20, writer.y + writer.height // 2 - 20,
                        40, 40)
        page_colours = [colour(c) for c in (page.band, page.background)]

        def document_at_centre():
            shot = self.desktop.screenshot()
            seen = [shot.pixel(x, y) for x, y in centre.points(step=4)]
            page_like = sum(any(close_to(px, c, p.PAGE_TOLERANCE) for c in page_colours)
                            for px in seen)
            return Check(page_like == 0, f"{page_like} of {len(seen)} points at the centre "
                           f"of {writer} show the page's colours", shot)
        self.expect(poll(document_at_centre, p.STEP_TIMEOUT),
                    "the word processor's window, at its centre:")
        # The word processor covers the screen: the reader comes back through the
        # desktop, as a click in its taskbar asks the window manager.
        self.desktop.xdotool("windowactivate", main.id)

        def menu_in_front():
            stacking = self.desktop.stacking()
            order = [stacking.index(w.id) for w in (writer, main, viewer)]
            return Check(order == sorted(order), f"bottom to top: {stacking}, the word "
                           f"processor 0x{writer.id:x}, the main window 0x{main.id:x}, the "
                           f"viewer 0x{viewer.id:x}")
        self.expect(poll(menu_in_front, p.STEP_TIMEOUT),
                    "back in the menu, the viewer is not above the main window:")

    def test_link_without_arq_starts_nothing(self):
        for case, name, button, clicks in PAGE_LINKS:
            with self.subTest(case=case), self.homed(name=name) as program:
                self.follow(program, button, clicks)
                started = poll(lambda: started_by(program), QUIET)
                self.assertEqual([argv(pid) for pid in started], [],
                                 "processes started by the link")
                others = [self.desktop.name(w) for w in self.desktop.clients()
                          if self.desktop.role(w) not in PROGRAM_WINDOWS]
                self.assertEqual(others, [], "windows opened by the link")

    def test_a_page_script_cannot_pose_as_a_navigation(self):
        # The navigation reports travel on a channel of the program's own script world; a
        # page that posts a made-up document address on a channel of that name reaches nothing.
        forged = ("<script>try { window.webkit.messageHandlers.anaisNavigation.postMessage("
                  "location.href.replace('index.htm', 'livros.htm?arq=Mesa%2001.doc')); }"
                  " catch (e) {}</script>")

        def forge(disc):
            index = os.path.join(disc, "html", "index.htm")
            with open(index, encoding="utf-8") as f:
                page = f.read()
            with open(index, "w", encoding="utf-8") as f:
                f.write(page.replace("</body>", forged + "</body>"))

        with self.homed(prepare=forge) as program:
            started = poll(lambda: started_by(program), QUIET)
            self.assertEqual([argv(pid) for pid in started], [], "processes started by the page")

    def test_without_word_processor_the_message_shows_once_per_click(self):
        with self.homed(wrapper=self.hiding_word_processor()) as program:
            reference = self.reference_dialog(program)
            if reference is None:
                with self.subTest(check="the dialog's text"):
                    self.skipTest("no Python with GTK 3 (python3-gi, gir1.2-gtk-3.0) to show "
                                  "the reference dialog: the text is not compared")
            viewer, _ = self.follow(program, "secao3_btn", [])
            links = self.expect(wait_links(self.desktop, viewer, "livros").check()).links
            for closing in CLOSINGS:
                with self.subTest(closing=closing):
                    self.desktop.click(links.point(MESA_01))
                    self.desktop.park_pointer()
                    dialogs = poll(program.dialogs, p.STEP_TIMEOUT)
                    self.assertEqual(len(dialogs), 1,
                                     f"dialogs titled '{program.title}': {dialogs}")
                    self.check_message(dialogs[0], reference)
                    self.close_message(program, dialogs[0], closing)
                    self.assertEqual(poll(program.dialogs, QUIET), [],
                                     "a second dialog after one click")
                    self.expect(p.page_check(self.desktop.screenshot(), viewer, PAGES["livros"]),
                                "the viewer after the dialog:")
                    self.assertEqual([argv(pid) for pid in started_by(program)], [],
                                     "processes started without a word processor")

    def test_the_program_ends_while_the_message_shows(self):
        endings = (("Exit button", lambda program: program.click("sair_btn")),
                   ("main window closed", lambda program: self.desktop.xdotool(
                       "windowactivate", "--sync", program.main_window().id, "key", "alt+F4")))
        for ending, end in endings:
            with self.subTest(ending=ending), self.homed(wrapper=self.hiding_word_processor()) as program:
                _, point = self.follow(program, "secao3_btn", [("livros", MESA_01, "livros")])
                self.assertTrue(poll(program.dialogs, p.STEP_TIMEOUT), "no message")
                # The menu works while it shows; the same link again adds no second one.
                self.desktop.click(point)
                self.desktop.park_pointer()
                more = poll(lambda: len(program.dialogs()) > 1, QUIET)
                self.assertFalse(more, f"a second message over the first: {program.dialogs()}")
                end(program)
                self.assertEqual(program.exit_status(), ("exited", 0),
                                 f"the program does not end on the {ending} while the message shows")

    def test_without_a_word_processor_that_starts_the_desktops_application_opens_it(self):
        # None in the places, or only a dangling soffice, which is passed over.
        for dangling in (False, True):
            with self.subTest(dangling=dangling):
                standin = record_tool()
                register = lambda home: register_application(home, standin)  # noqa: E731
                wrapper = self.hiding_word_processor(dangling=dangling)
                with self.homed(wrapper=wrapper, prepare_home=register) as program:
                    self.follow(program, "secao3_btn", [("livros", MESA_01, "livros")])
                    started = poll(program.started, p.STEP_TIMEOUT)
                    path = os.path.join(os.path.realpath(program.disc), "html", "Mesa 01.doc")
                    self.assertEqual(started, [standin.encode(), path.encode()],
                                     "the arguments of the application registered for the type")
                    self.assertEqual(poll(program.dialogs, QUIET), [], "a message although it opened")

    def test_a_pdf_goes_to_the_pdf_reader_and_a_doc_to_the_word_processor(self):
        # The stand-in is the default for Word documents too: a .doc still goes to the
        # word processor, which the launcher finds first.
        standin = record_tool()
        register = lambda home: register_application(home, standin, (PDF_TYPE, WORD_TYPE))  # noqa: E731

        def with_pdf(disc):
            shutil.copy(os.path.join(disc, "html", "Mesa 01.doc"), os.path.join(disc, PDF_DOCUMENT))
            livros = os.path.join(disc, "html", "livros.htm")
            with open(livros, encoding="utf-8") as f:
                page = f.read()
            with open(livros, "w", encoding="utf-8") as f:
                f.write(page.replace(*PDF_LINK))

        with self.homed(prepare=with_pdf, prepare_home=register) as program:
            self.follow(program, "secao3_btn", [("livros", MESA_01, "livros")])
            pdf = os.path.join(os.path.realpath(program.disc), PDF_DOCUMENT)
            self.assertEqual(poll(program.started, p.STEP_TIMEOUT), [standin.encode(), pdf.encode()],
                             "the arguments of the PDF reader registered for application/pdf")
            self.assertEqual(named(started_by(program), "soffice.bin"), [],
                             "the word processor started for a PDF")
            os.remove(program.record)
            self.follow(program, "secao3_btn", [("livros", EDUCACAO, "livros")], opens=True)
            doc = os.path.join(os.path.realpath(program.disc), "html",
                               "Educação a distância no sertão.doc")
            writers = poll(lambda: [pid for pid in named(started_by(program), "soffice.bin")
                                    if argv(pid)[1:2] == [doc.encode()]], WRITER_TIMEOUT)
            self.assertTrue(writers, f"no word processor on {doc}: started "
                            f"{[argv(pid) for pid in started_by(program)]}")
            self.assertIsNone(program.started(), "the .doc reached the desktop's application")

    def test_a_program_left_in_the_current_folder_never_runs(self):
        standin = record_tool()

        def plant(disc):
            for relative in ("soffice", os.path.join("bin", "soffice")):
                os.makedirs(os.path.dirname(os.path.join(disc, relative)), exist_ok=True)
                shutil.copy(standin, os.path.join(disc, relative))

        wrapper = self.hiding_word_processor(first_place_missing=True)
        with self.homed(wrapper=wrapper, prepare=plant) as program:
            self.follow(program, "secao3_btn", [("livros", MESA_01, "livros")])
            dialogs = poll(program.dialogs, p.STEP_TIMEOUT)
            self.assertIsNone(program.started(), "a program from the current folder ran")
            self.assertEqual(len(dialogs), 1, f"dialogs titled '{program.title}': {dialogs}")

    def test_exit_ends_the_program_while_the_search_runs(self):
        python = python_with("import fusepy")
        if python is None:
            self.skipTest("no Python with fusepy (python3-fusepy) to serve an endless tree")
        log = self.desktop.path(f"slow-tree-{time.time_ns()}.log")
        wrapper = self.hiding_word_processor(slow=(python, SLOW_TREE, SLOW_PLACE, log))
        with self.homed(wrapper=wrapper) as program:
            viewer, _ = self.follow(program, "secao3_btn", [("livros", MESA_01, "livros")])
            reads = lambda: (read_file(log) or b"").count(b"\n")  # noqa: E731
            self.assertTrue(poll(lambda: reads() > 3, p.STEP_TIMEOUT),
                            f"the search does not reach the tree served on {SLOW_PLACE}")
            first = reads()
            # The windows go on working while it runs.
            program.click("trabalhos2_btn")
            self.expect(program.wait_page(PAGES["zaplo"], other_than=viewer),
                        "a section during the search:")
            self.assertGreater(reads(), first, "the search stopped")
            program.click("sair_btn")
            self.assertEqual(program.exit_status(), ("exited", 0),
                             "the program does not end while the search runs")

    def check_message(self, dialog, reference):
        """Centred on the screen, up to the frame that the window manager adds above it;
        the message and its OK button as the reference shows them."""
        left, right, top, bottom = self.desktop.frame_extents(dialog.id) or (0, 0, 0, 0)
        cx, cy = dialog.x + dialog.width / 2, dialog.y + dialog.height / 2
        sx, sy = xscreen.SCREEN_SIZE[0] / 2, xscreen.SCREEN_SIZE[1] / 2
        self.assertLessEqual(abs(cx - sx), max(left, right) + 1,
                             f"{dialog} is not centred across the screen")
        self.assertLessEqual(abs(cy - sy), max(top, bottom) + 1,
                             f"{dialog} is not centred down the screen")
        if reference:
            self.expect(poll(lambda: same_look(self.desktop.screenshot(), dialog, reference),
                             p.STEP_TIMEOUT),
                        f"the message '{WORD_NEEDED}' with one OK button:")

    def close_message(self, program, dialog, closing):
        if closing == "Return key":
            self.desktop.xdotool("key", "Return")
        else:
            self.desktop.click((dialog.x + dialog.width // 2, dialog.y + dialog.height - 12))
            self.desktop.park_pointer()
        self.assertTrue(poll(lambda: not program.dialogs(), p.STEP_TIMEOUT),
                        f"the dialog stays after the {closing}")

    def reference_dialog(self, program):
        """The size and pixels of the message as GTK shows it here; None without a GTK Python."""
        python = gtk_python()
        if python is None:
            return None
        shown = self.desktop.spawn([python, "-c", REFERENCE_DIALOG, program.title, WORD_NEEDED],
                                   env=program.env, log=self.desktop.path("logs", "reference.log"))
        self.addCleanup(shown.stop)
        dialogs = poll(program.dialogs, p.STEP_TIMEOUT)
        self.assertEqual(len(dialogs), 1, f"the reference dialog: {dialogs}")
        window = dialogs[0]
        # Painted when two screenshots in a row agree.
        last = []

        def settled():
            pixels = client_pixels(self.desktop.screenshot(), window)
            same = pixels == last
            last[:] = pixels
            return same
        poll(settled, p.STEP_TIMEOUT, interval=0.3)
        self.desktop.xdotool("key", "Return")
        self.assertIsNotNone(shown.wait(p.STEP_TIMEOUT), "the reference dialog does not close")
        self.assertTrue(poll(lambda: not program.dialogs(), p.STEP_TIMEOUT))
        return (window.width, window.height), last


if __name__ == "__main__":
    unittest.main(verbosity=2)
