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
EDUCACAO_LINK = 'href="livros.htm?arq=Educa%C3%A7%C3%A3o%20a%20dist%C3%A2ncia%20no%20sert%C3%A3o.doc"'
# A frame over the whole page, and scripts that go there, to the root folder and back.
OUTSIDE_REACHED = (
    '<iframe src="{url}" style="position:fixed;left:0;top:0;width:100%;height:100%;border:0"></iframe>'
    '<script>setTimeout(function () {{ location.href = "{root}"; }}, 200);'
    'setTimeout(function () {{ location.replace("{url}"); }}, 400);'
    'setTimeout(function () {{ history.back(); }}, 600);</script></body>')
# After a jump inside the page, a hidden frame of the page's own address, 3 s later.
SPEND_LATER = (
    '<script>addEventListener("hashchange", function () { setTimeout(function () {'
    ' var f = document.createElement("iframe"); f.width = 1; f.height = 1;'
    ' f.src = location.href; document.body.appendChild(f); }, 3000); });</script></body>')
WINDOW_OPEN = '''href="#" onclick="window.open('{url}'); return false"'''
HIDDEN_FRAME = ('<iframe src="sessoes.htm?arq=Mesa%2001.doc" width="1" height="1" '
                'style="border:0"></iframe></body>')


def write_outside_page(disc):
    """A page beside the disc folder, and a document beside it; the page's file URL."""
    outside = os.path.join(os.path.dirname(disc), "other")
    os.makedirs(outside)
    with open(os.path.join(outside, OUTSIDE.file), "w") as f:
        f.write(OUTSIDE_PAGE)
    open(os.path.join(outside, "secret.doc"), "w").close()
    return pathlib.Path(outside, OUTSIDE.file).as_uri()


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

    def test_no_file_outside_the_disc_is_shown_however_it_is_reached(self):
        """A page with an outside page in a frame, a redirect and scripts going there and to
        the root folder, then clicks on links there: the viewer keeps the disc's page, and
        nothing starts."""
        def reach_outside(disc):
            url = write_outside_page(disc)
            edit(disc, "index.htm", "</body>", OUTSIDE_REACHED.format(url=url, root="file:///"))
            edit(disc, "index.htm", "<head>", f'<head><meta http-equiv="refresh" content="1;url={url}">')
            edit(disc, "livros.htm", MESA_01_LINK, f'href="{url}?arq=secret.doc"')
            edit(disc, "livros.htm", MESA_02_LINK, 'href="file:///"')

        with self.run_with_standins(prepare=reach_outside) as program:
            self.expect_nothing_started(program, "by the home page's frame, redirect and scripts")
            self.expect(program.wait_page(p.HOME), "the home page after its frame, redirect and scripts:")
            viewer, links = self.livros(program)
            for link in (dl.MESA_01, MESA_02):
                with self.subTest(link=link):
                    self.click(links, link)
                    self.expect_nothing_started(program, "by a link outside the disc")
                    self.expect(program.wait_page(p.PAGES["livros"]), "the viewer after a link outside:")
            self.assertEqual(len(program.viewers()), 1, "a second viewer")

    def test_documents_outside_the_disc_open_nothing_and_one_above_the_page_inside_does(self):
        def climb(disc):
            open(os.path.join(os.path.dirname(disc), "secret.doc"), "w").close()
            os.makedirs(os.path.join(disc, "papers"))
            open(os.path.join(disc, "papers", "x.doc"), "w").close()
            edit(disc, "livros.htm", MESA_01_LINK, 'href="livros.htm?arq=..%2F..%2Fsecret.doc"')
            edit(disc, "livros.htm", MESA_02_LINK, 'href="livros.htm?arq=../../secret.doc"')
            edit(disc, "livros.htm", EDUCACAO_LINK, 'href="livros.htm?arq=../papers/x.doc"')

        with self.run_with_standins(prepare=climb) as program:
            _, links = self.livros(program)
            for link in (dl.MESA_01, MESA_02):
                with self.subTest(link=link):
                    self.click(links, link)
                    self.expect_nothing_started(program, "for a document outside the disc")
            self.click(links, dl.EDUCACAO)
            self.expect_started(program, os.fsencode(os.path.join(os.path.realpath(program.disc),
                                                                  "papers", "x.doc")))

    def test_a_click_counts_once_and_only_for_the_navigation_that_follows_it(self):
        """A click that starts no new page (a jump inside it) cannot be spent by a frame of
        the same address that the page adds seconds later."""
        def spend_later(disc):
            edit(disc, "livros.htm", MESA_02_LINK, 'href="#fim"')
            edit(disc, "livros.htm", "</body>", SPEND_LATER)

        with self.run_with_standins(prepare=spend_later) as program:
            _, links = self.livros(program)
            self.click(links, dl.MESA_01)
            self.expect_started(program, self.document(program, "Mesa 01.doc"))
            self.click(links, MESA_02)
            self.expect_nothing_started(program, "by a frame added after the click")
            self.click(links, dl.MESA_01)
            self.expect_started(program, self.document(program, "Mesa 01.doc"))

    def test_window_open_on_a_click_opens_as_a_new_window_link_and_alone_nothing(self):
        def opening(disc):
            edit(disc, "livros.htm", MESA_01_LINK, WINDOW_OPEN.format(url="livros.htm?arq=Mesa%2001.doc"))
            edit(disc, "livros.htm", MESA_02_LINK, WINDOW_OPEN.format(url=WEB))
            edit(disc, "index.htm", "</body>", f"<script>window.open('{WEB}');"
                 "window.open('livros.htm?arq=Mesa%2001.doc');</script></body>")

        with self.run_with_standins(prepare=opening) as program:
            self.expect_nothing_started(program, "by a page's own window.open")
            viewer, links = self.livros(program)
            self.click(links, dl.MESA_01)
            self.expect_started(program, self.document(program, "Mesa 01.doc"))
            self.click(links, MESA_02)
            self.expect_started(program, WEB.encode())
            check = self.expect(program.wait_page(p.PAGES["livros"]), "the viewer after window.open:")
            self.assertEqual(check.window.id, viewer.id, "window.open replaced the viewer window")
            self.assertEqual(len(program.viewers()), 1, "a second viewer")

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
