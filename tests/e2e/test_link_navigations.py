"""Which navigations open documents, and where links that leave the disc go, clicked with
real input events.

The program runs where no word processor is found (a private mount namespace), so that
its documents go to a recording stand-in, the desktop's application for Word documents in
a HOME of the run's own; the same stand-in is the HOME's web browser and mail program (the
default handlers of http, https and mailto), which the program reaches through GIO.
"""

import os
import pathlib
import unittest

from anais_disc.desktop.processes import poll
from harness import documents as dl
from harness import program as p

BROWSER_ENTRY = """[Desktop Entry]
Type=Application
Name=Stand-in browser
Exec="{program}" %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;
"""
WEB = "http://example.org/anais"
MAIL = "mailto:anais@example.org"
MESA_01_LINK = 'href="livros.htm?arq=Mesa%2001.doc"'
MESA_02_LINK = 'href="livros.htm?arq=Mesa%2002.doc&amp;origem=lista"'
MESA_02 = ("item", 1)
EDUCACAO = ("item", 2)
# Disc folders with names any Linux file system allows.
ODD_FOLDERS = (os.fsdecode(b"lat\xe9"), "new\nline", "p+lus", "100%", "n#1")
# A page outside the disc, in colours of its own, and its document.
OUTSIDE = p.Page("page.htm", "#123456", "#ABCDEF")
OUTSIDE_PAGE = ('<!DOCTYPE html><html><body style="margin:0;background:#ABCDEF">'
                '<div style="height:48px;background:#123456"></div></body></html>')
HIDDEN_FRAME = ('<iframe src="sessoes.htm?arq=Mesa%2001.doc" width="1" height="1" '
                'style="border:0"></iframe></body>')


def register_standins(home, standin):
    """The stand-in as the HOME's application for Word documents, web and mail addresses."""
    dl.register_application(home, standin)
    applications = os.path.join(home, ".local", "share", "applications")
    with open(os.path.join(applications, "anais-browser.desktop"), "w") as f:
        f.write(BROWSER_ENTRY.format(program=standin))
    with open(os.path.join(home, ".config", "mimeapps.list"), "a") as f:
        for scheme in ("http", "https", "mailto"):
            f.write(f"x-scheme-handler/{scheme}=anais-browser.desktop\n")


def edit(disc, page, old, new):
    path = os.path.join(disc, "html", page)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    assert old in text, f"{old} not in {page}"
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new))


class LinkNavigationsTest(dl.HomedTest):
    def setUp(self):
        super().setUp()
        self.standin = dl.record_tool()

    def run_with_standins(self, name=dl.DISC, prepare=None):
        return self.homed(wrapper=self.hiding_word_processor(), name=name, prepare=prepare,
                          prepare_home=lambda home: register_standins(home, self.standin))

    def livros(self, program):
        """The Trabalhos section's viewer and the links its page shows."""
        viewer, _ = self.follow(program, "secao3_btn", [])
        return viewer, self.expect(dl.wait_links(self.desktop, viewer, "livros").check()).links

    def click(self, links, link):
        self.desktop.click(links.point(link))
        self.desktop.park_pointer()

    def expect_started(self, program, *arguments):
        """The stand-in started once with these arguments; its record is cleared for the next."""
        started = poll(program.started, p.STEP_TIMEOUT)
        self.assertEqual(started, [os.fsencode(self.standin), *arguments],
                         "the stand-in's arguments")
        os.remove(program.record)

    def expect_nothing_started(self, program, why):
        self.assertIsNone(poll(program.started, dl.QUIET), f"the stand-in started {why}")

    def document(self, program, name):
        return os.fsencode(os.path.join(os.path.realpath(program.disc), "html", name))

    def test_discs_in_odd_folders_show_their_pages_and_open_their_documents(self):
        for name in ODD_FOLDERS:
            with self.subTest(folder=name), self.run_with_standins(name=name) as program:
                _, links = self.livros(program)
                self.click(links, dl.MESA_01)
                self.expect_started(program, self.document(program, "Mesa 01.doc"))
                self.click(links, dl.EDUCACAO)
                self.expect_started(program, self.document(program, "Educação a distância no sertão.doc"))

    def test_a_hidden_frame_opens_nothing_and_a_click_still_does(self):
        def hide_frames(disc):
            for page in ("index.htm", "livros.htm"):
                edit(disc, page, "</body>", HIDDEN_FRAME)

        with self.run_with_standins(prepare=hide_frames) as program:
            self.expect_nothing_started(program, "by the home page's hidden frame")
            viewer, links = self.livros(program)
            self.expect_nothing_started(program, "by the section page's hidden frame")
            self.click(links, dl.MESA_01)
            self.expect_started(program, self.document(program, "Mesa 01.doc"))
            self.expect(p.page_check(self.desktop.screenshot(), viewer, p.PAGES["livros"]))

    def test_a_page_outside_the_disc_opens_nothing(self):
        def link_outside(disc):
            outside = os.path.join(os.path.dirname(disc), "other")
            os.makedirs(outside)
            with open(os.path.join(outside, OUTSIDE.file), "w") as f:
                f.write(OUTSIDE_PAGE)
            open(os.path.join(outside, "secret.doc"), "w").close()
            url = pathlib.Path(outside, OUTSIDE.file).as_uri() + "?arq=secret.doc"
            edit(disc, "livros.htm", MESA_01_LINK, f'href="{url}"')

        with self.run_with_standins(prepare=link_outside) as program:
            viewer, links = self.livros(program)
            self.click(links, dl.MESA_01)
            self.expect(program.wait_page(OUTSIDE), "the page outside the disc:")
            self.expect_nothing_started(program, "by a page outside the disc")

    def test_new_window_links_open_the_discs_pages_in_the_viewer_and_web_pages_in_the_browser(self):
        def new_windows(disc):
            edit(disc, "livros.htm", MESA_01_LINK, MESA_01_LINK + ' target="_blank"')
            edit(disc, "livros.htm", MESA_02_LINK, f'href="{WEB}" target="_blank"')

        with self.run_with_standins(prepare=new_windows) as program:
            viewer, links = self.livros(program)
            self.click(links, dl.MESA_01)
            self.expect_started(program, self.document(program, "Mesa 01.doc"))
            self.click(links, MESA_02)
            self.expect_started(program, WEB.encode())
            check = self.expect(program.wait_page(p.PAGES["livros"]), "the viewer after the links:")
            self.assertEqual(check.window.id, viewer.id, "a link replaced the viewer window")
            self.assertEqual(len(program.viewers()), 1, "a second viewer")

    def test_web_and_mail_links_leave_the_viewer(self):
        def leaving(disc):
            edit(disc, "livros.htm", MESA_01_LINK, f'href="{WEB}"')
            edit(disc, "livros.htm", MESA_02_LINK, f'href="{MAIL}"')

        with self.run_with_standins(prepare=leaving) as program:
            viewer, links = self.livros(program)
            for link, address in ((dl.MESA_01, WEB), (MESA_02, MAIL)):
                with self.subTest(address=address):
                    self.click(links, link)
                    self.expect_started(program, address.encode())
                    self.expect(p.page_check(self.desktop.screenshot(), viewer, p.PAGES["livros"]),
                                f"the viewer after a click on {address}:")


if __name__ == "__main__":
    unittest.main(verbosity=2)
