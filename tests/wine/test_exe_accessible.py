"""anais.exe's main window as a screen reader sees it under Wine (MSAA): its client
object, asked with AccessibleObjectFromWindow by win32_accessible.exe, has one push
button per control with the sample labels and the exit button's hint, and a button's
default action presses it: the browser is navigated to its section's page (Wine's trace
of IWebBrowser2::Navigate). The keyboard: Tab draws the focus, Enter presses and leaves
the keyboard and the screen reader's focus on the button, the next Tab moves on; a Tab
the page has no use for comes back to the menu."""

import os
import re
import shutil
import subprocess
import unittest

import test_exe_codepage as codepage
from anais_disc.desktop.processes import poll
from harness import program as p
from harness import wine_session as w

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = "win32_accessible"
ROLE_PUSHBUTTON = 43
STATE_SELECTED = 0x2
STATE_FOCUSABLE = 0x100000
STATE_INVISIBLE = 0x8000
# (name, description, shown) in tab order. The sound switch lies outside the window,
# where the layout puts it: one button hidden, the other not shown either.
BUTTONS = (("Início", "", True), ("Apresentação", "", True), ("Trabalhos", "", True),
           ("Ficha Técnica", "", True), ("Sair", "Encerrar a Apresentação", True),
           ("Mais", "", True), ("Ativar Sons", "", False), ("Desativar Sons", "", False))
FOCUS = re.compile(r"^focus (\d+) foreground (yes|no)$", re.M)


class ScreenReaderTest(w.WineTest):
    """Tests that ask what a screen reader sees, with win32_accessible.exe."""

    @classmethod
    def setUpClass(cls):
        w.require_wine()
        if shutil.which(w.CROSS_COMPILER) is None:
            raise unittest.SkipTest(f"{w.CROSS_COMPILER} is missing (Debian package "
                                    f"g++-mingw-w64-i686-posix): it builds {TOOL}.exe")
        super().setUpClass()
        cls.session.build_tool(os.path.join(HERE, TOOL + ".cpp"),
                               ("-loleacc", "-lole32", "-loleaut32", "-luuid"))
        cls.session.env.update(WINEDEBUG="-all,trace+ieframe")

    def ask(self, *args):
        done = subprocess.run(["wine", self.session.path(TOOL + ".exe"), p.MAIN_ROLE, *args],
                              env=self.session.env, capture_output=True, timeout=w.STEP_TIMEOUT)
        return done.returncode, done.stdout.decode("utf-8", "replace").replace("\r", "")

    def rows(self):
        return [line.split("\t") for line in self.ask()[1].splitlines() if "\t" in line]

    def focus(self):
        """(the child accFocus names, whether the main window is the foreground one)."""
        found = FOCUS.search(self.ask()[1])
        return (int(found.group(1)), found.group(2) == "yes") if found else None


class AccessibleTest(ScreenReaderTest):
    def test_the_buttons_are_push_buttons_with_their_labels_and_press(self):
        program = self.start_program()
        program.wait_windows()
        poll(lambda: self.ask()[0] == 0, w.STEP_TIMEOUT)
        status, out = self.ask()
        self.assertEqual(status, 0, out)
        rows = [line.split("\t") for line in out.splitlines() if "\t" in line]
        self.assertEqual([(r[1], r[2]) for r in rows], [(n, d) for n, d, _ in BUTTONS], out)
        for row, (name, _, shown) in zip(rows, BUTTONS):
            with self.subTest(button=name):
                self.assertEqual(int(row[0]), ROLE_PUSHBUTTON)
                self.assertEqual(not (int(row[3]) & STATE_INVISIBLE), shown)
                self.assertEqual(bool(int(row[3]) & STATE_FOCUSABLE), shown)
                self.assertEqual(row[4], "Press")
        self.assertEqual([r[1] for r in rows if int(r[3]) & STATE_SELECTED], ["Início"])

        page = codepage.windows_path(self.disc) + "\\html\\"
        self.assertEqual(wait_navigated(program, 1), [page + "index.htm"], program.log_tail())
        status, out = self.ask("Trabalhos")
        self.assertEqual(status, 0, out)
        self.assertIn("pressed", out.splitlines(), out)
        self.assertEqual(wait_navigated(program, 2), [page + "index.htm", page + "livros.htm"],
                         program.log_tail())
        self.assertTrue(poll(lambda: self.selected() == ["Trabalhos"], w.STEP_TIMEOUT),
                        self.ask()[1])

    def selected(self):
        return [r[1] for r in self.rows() if int(r[3]) & STATE_SELECTED]


class KeyboardTest(ScreenReaderTest):
    """The keyboard alone under Wine: Tab draws the focus, Enter presses and the keyboard
    stays with the focus."""

    def test_tab_moves_a_drawn_focus_and_enter_presses(self):
        program = self.start_program()
        main, _ = program.wait_windows()
        page = codepage.windows_path(self.disc) + "\\html\\"
        self.assertEqual(wait_navigated(program, 1), [page + "index.htm"], program.log_tail())
        self.expect(p.no_focus_check(self.screen.screenshot(), main), "before any key:")
        self.screen.xdotool("key", "--delay", "100", "Tab", "Tab", "Tab")
        self.expect(poll(lambda: p.focus_check(self.screen.screenshot(), main, "secao3_btn"),
                         w.STEP_TIMEOUT))
        self.screen.xdotool("key", "Return")
        self.assertEqual(wait_navigated(program, 2), [page + "index.htm", page + "livros.htm"],
                         program.log_tail())
        # The new page is shown without taking the keyboard: the screen reader's focus
        # is the button's (the third), in the foreground window, and the next Tab moves on.
        self.assertEqual(poll(lambda: self.focus() == (3, True), w.STEP_TIMEOUT) and self.focus(),
                         (3, True))
        self.screen.xdotool("key", "Tab")
        self.expect(poll(lambda: p.focus_check(self.screen.screenshot(), main, "secao4_btn"),
                         w.STEP_TIMEOUT))
        self.assertEqual(self.focus(), (4, True))
        # Into the page (F6) and out of it with a Tab it has no use for (Wine's control
        # shows no page): back to the menu's first button.
        self.screen.xdotool("key", "F6")
        self.expect(poll(lambda: p.no_focus_check(self.screen.screenshot(), main),
                         w.STEP_TIMEOUT), "the page has the keyboard:")
        self.screen.xdotool("key", "Tab")
        self.expect(poll(lambda: p.focus_check(self.screen.screenshot(), main, "secao1_btn"),
                         w.STEP_TIMEOUT), "a Tab out of the page:")
        self.screen.xdotool("key", "alt+F4")
        self.assertEqual(program.exit_status(), ("exited", 0))


def navigated(program):
    """The addresses the program has navigated its browser to, from Wine's trace."""
    try:
        with open(program.log, encoding="utf-8", errors="replace") as f:
            return [codepage.unescape(m.group(1)) for m in codepage.NAVIGATE.finditer(f.read())]
    except OSError:
        return []


def wait_navigated(program, count):
    poll(lambda: len(navigated(program)) >= count, w.STEP_TIMEOUT)
    return navigated(program)


if __name__ == "__main__":
    unittest.main(verbosity=2)
