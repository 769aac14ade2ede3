"""anais.exe's main window as a screen reader sees it under Wine (MSAA): its client
object, asked with AccessibleObjectFromWindow by win32_accessible.exe, has one push
button per control with the sample labels and the exit button's hint, and a button's
default action presses it: the browser is navigated to its section's page (Wine's trace
of IWebBrowser2::Navigate)."""

import os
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
STATE_INVISIBLE = 0x8000
# (name, description, shown) in tab order.
BUTTONS = (("Início", "", True), ("Apresentação", "", True), ("Trabalhos", "", True),
           ("Ficha Técnica", "", True), ("Sair", "Encerrar a Apresentação", True),
           ("Mais", "", True), ("Ativar Sons", "", False), ("Desativar Sons", "", True))


class AccessibleTest(w.WineTest):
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
                self.assertEqual(row[4], "Press")

        page = codepage.windows_path(self.disc) + "\\html\\"
        self.assertEqual(wait_navigated(program, 1), [page + "index.htm"], program.log_tail())
        status, out = self.ask("Trabalhos")
        self.assertEqual(status, 0, out)
        self.assertIn("pressed", out.splitlines(), out)
        self.assertEqual(wait_navigated(program, 2), [page + "index.htm", page + "livros.htm"],
                         program.log_tail())


class KeyboardTest(w.WineTest):
    """The keyboard alone under Wine: Tab draws the focus, Enter presses."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.session.env.update(WINEDEBUG="-all,trace+ieframe")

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
