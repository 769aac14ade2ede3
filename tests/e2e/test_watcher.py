"""However the program ends, the panel (tint2) that it hid comes back and nothing of
the program stays; a panel that it did not hide is never shown by its watcher. The panel
is hidden only while a watcher runs: one that cannot start leaves it on screen, one
that dies or stops is replaced, and none holds the program's exit."""

import os
import signal
import sys
import time
import unittest

from anais_disc.desktop.processes import poll
from harness import panel
from harness import program as p
from harness.panel import HIDDEN, watchers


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


def remove(watcher):
    os.remove(watcher)


def not_executable(watcher):
    os.chmod(watcher, 0o644)


def ends_at_once(watcher):
    os.remove(watcher)
    with open(watcher, "w") as f:
        f.write("#!/bin/sh\nexit 0\n")
    os.chmod(watcher, 0o755)


# How the disc's watcher is broken before the start.
BROKEN_WATCHERS = (("removed", remove), ("not executable", not_executable),
                   ("ending at once", ends_at_once))
# What befalls the running watcher.
WATCHER_ENDS = (("killed", signal.SIGKILL), ("stopped", signal.SIGSTOP))
NOT_STARTED = "the taskbar watcher does not start"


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
        program.click("secao2_btn")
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
        # Told so, the watcher ends by itself: the program does not wait for it.
        self.assert_nothing_left(program)
        self.assertTrue(self.wait_panel(("IsViewable",)), self.panel_state())

    def test_without_a_working_watcher_the_panel_stays_on_screen(self):
        for how, breaking in BROKEN_WATCHERS:
            with self.subTest(watcher=how):
                self.set_panel(True)
                disc = p.copy_disc(self.desktop)
                breaking(os.path.join(disc, "anais-watcher"))
                program = self.start_program(disc=disc)
                self.assertTrue(poll(lambda: NOT_STARTED in program.log_tail(), p.STEP_TIMEOUT),
                                f"no word of the watcher: {program.log_tail()}")
                self.assertEqual(self.panel_state(), "IsViewable", "the panel hidden without a watcher")
                program.process.signal(signal.SIGKILL)
                self.assertEqual(program.exit_status(), ("signal", signal.SIGKILL))
                self.assertEqual(self.panel_state(), "IsViewable")
                self.assert_nothing_left(program)

    def test_a_watcher_that_dies_or_stops_is_replaced(self):
        for how, number in WATCHER_ENDS:
            with self.subTest(watcher=how):
                self.set_panel(True)
                program = self.start_program()
                self.assertTrue(self.wait_panel(HIDDEN), "the panel stays on screen")
                [first] = watchers(self.desktop, program.disc)
                start = time.monotonic()
                os.kill(first, number)

                def replaced():
                    running = watchers(self.desktop, program.disc)
                    return (len(running) == 1 and first not in running) or self.panel_state() == "IsViewable"
                self.assertTrue(poll(replaced, p.STEP_TIMEOUT, interval=0.005),
                                f"after the watcher was {how}: watchers "
                                f"{watchers(self.desktop, program.disc)}, panel {self.panel_state()}")
                print(f"\n  watcher {how}: replaced {1000 * (time.monotonic() - start):.0f} ms after",
                      file=sys.stderr)
                self.assertIn(self.panel_state(), HIDDEN, "the panel shown although a watcher runs")
                program.process.signal(signal.SIGKILL)
                self.assertTrue(self.wait_panel(("IsViewable",)),
                                f"the panel is not shown again after SIGKILL: {self.panel_state()}")
                self.assert_nothing_left(program)

    def test_a_stopped_watcher_does_not_hold_the_exit(self):
        self.set_panel(True)
        program = self.start_program()
        self.assertTrue(self.wait_panel(HIDDEN), "the panel stays on screen")
        [watcher] = watchers(self.desktop, program.disc)
        os.kill(watcher, signal.SIGSTOP)
        start = time.monotonic()
        program.click("sair_btn")
        self.assertEqual(program.exit_status(), ("exited", 0), program.log_tail())
        print(f"\n  exit with a stopped watcher: {1000 * (time.monotonic() - start):.0f} ms "
              f"from the click", file=sys.stderr)
        self.assertTrue(self.wait_panel(("IsViewable",)), self.panel_state())
        self.assert_nothing_left(program)

    def test_a_panel_hidden_before_the_start(self):
        # However the program ends, it leaves the panel as it found it: it did not hide it.
        for how, end, state in (("exit button", lambda program: program.click("sair_btn"),
                                 HIDDEN),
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
