"""However the program ends, the panel (tint2) that it hid comes back and nothing of
the program stays; a panel that it did not hide is never shown by its watcher."""

import signal
import sys
import time
import unittest

from harness import panel
from harness import program as p
from harness.panel import HIDDEN, watchers
from harness.processes import poll


def send(number):
    return lambda test, program: program.process.signal(number)


def xkill(test, program):
    test.desktop.run(["xkill", "-id", str(program.main_window().id)])


def xdotool_kill(test, program):
    test.desktop.xdotool("windowkill", program.main_window().id)


# How the program is ended, and how it must have ended: by that signal, or by exit.
ENDINGS = [(name, send(number), ("signal", number)) for name, number in (
    ("SIGKILL", signal.SIGKILL),
    ("SIGUSR1", signal.SIGUSR1),
    ("SIGUSR2", signal.SIGUSR2),
    ("SIGALRM", signal.SIGALRM),
    ("SIGTRAP", signal.SIGTRAP),
    ("SIGSYS", signal.SIGSYS),
    ("SIGVTALRM", signal.SIGVTALRM),
    ("SIGRTMIN+3", signal.SIGRTMIN + 3),
)] + [
    ("xkill of the main window", xkill, ("exited", 1)),
    ("XKillClient (xdotool windowkill)", xdotool_kill, ("exited", 1)),
]


class WatcherTest(p.DesktopTest):
    panel = True

    def panel_state(self):
        return panel.state(self.desktop)

    def wait_panel(self, states):
        return poll(lambda: self.panel_state() in states, p.STEP_TIMEOUT, interval=0.01)

    def set_panel(self, shown):
        self.desktop.xdotool("windowmap" if shown else "windowunmap", self.desktop.panel_window)
        self.assertTrue(self.wait_panel(("IsViewable",) if shown else HIDDEN),
                        f"the panel cannot be set up: {self.panel_state()}")

    def assert_nothing_left(self, program):
        self.assertTrue(poll(lambda: not program.process.members()
                               and not watchers(self.desktop, program.disc), p.STEP_TIMEOUT),
                        f"left running: group {program.process.members()}, "
                        f"watchers {watchers(self.desktop, program.disc)}")

    def test_panel_comes_back_however_the_program_ends(self):
        for how, end, status in ENDINGS:
            with self.subTest(ended_by=how):
                self.set_panel(True)
                program = self.start_program()
                self.assertTrue(self.wait_panel(HIDDEN), "the panel stays on screen")
                self.assertEqual(len(watchers(self.desktop, program.disc)), 1,
                                 "not one watcher while the panel is hidden")
                start = time.monotonic()
                end(self, program)
                self.assertTrue(self.wait_panel(("IsViewable",)),
                                f"the panel is not shown again after {how}: {self.panel_state()}")
                back = time.monotonic() - start
                self.assertEqual(program.exit_status(), status, program.log_tail())
                self.assert_nothing_left(program)
                print(f"\n  {how}: panel mapped again {1000 * back:.0f} ms after", file=sys.stderr)

    def test_a_signal_the_web_engine_handles_ends_nothing(self):
        # The engine demotes its real-time threads on SIGXCPU (the kernel's warning of
        # their time limit) and carries on: so does the program, its panel still hidden.
        self.set_panel(True)
        program = self.start_program()
        program.process.signal(signal.SIGXCPU)
        program.click("apresentacao_btn")
        self.expect(program.wait_page(p.PAGES["apresentacao"]))
        self.assertIn(self.panel_state(), HIDDEN)
        program.click("sair_btn")
        self.assertEqual(program.exit_status(), ("exited", 0), program.log_tail())
        self.assertTrue(self.wait_panel(("IsViewable",)), self.panel_state())

    def test_exit_button_leaves_no_watcher(self):
        self.set_panel(True)
        program = self.start_program()
        self.assertTrue(self.wait_panel(HIDDEN), "the panel stays on screen")
        program.click("sair_btn")
        self.assertEqual(program.exit_status(), ("exited", 0), program.log_tail())
        # The program ends its watcher before it ends itself.
        self.assertEqual(watchers(self.desktop, program.disc), [])
        self.assertTrue(self.wait_panel(("IsViewable",)), self.panel_state())

    def test_a_panel_hidden_before_the_start(self):
        # The exit button shows it, as the taskbar routine always does; a killed program
        # leaves it as it found it, since it did not hide it.
        for how, end, state in (("exit button", lambda program: program.click("sair_btn"),
                                 ("IsViewable",)),
                                ("SIGKILL", lambda program: program.process.signal(signal.SIGKILL),
                                 HIDDEN)):
            with self.subTest(ended_by=how):
                self.set_panel(False)
                program = self.start_program()
                self.assertEqual(watchers(self.desktop, program.disc), [],
                                 "a watcher for a panel that the program did not hide")
                end(program)
                self.assertIsNotNone(program.exit_status(), f"the program still runs after {how}")
                self.assert_nothing_left(program)
                self.assertIn(self.panel_state(), state)


if __name__ == "__main__":
    unittest.main(verbosity=2)
