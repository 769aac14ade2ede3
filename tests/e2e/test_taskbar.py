"""The panel of the desktop (tint2) is hidden while the program runs and shown when it ends,
also where the window manager nests it two windows below the root, as KDE Plasma's does;
a dock window that was never on screen is never mapped."""

import signal
import sys
import time
import unittest

from anais_disc import desktop
from anais_disc.desktop.processes import poll
from harness import panel
from harness import program as p
from harness.panel import HIDDEN


def exit_button(program):
    program.click("sair_btn")


def send(number):
    return lambda program: program.process.signal(number)


# How the program is ended, and the exit status that is required (None: any).
ENDINGS = (
    ("exit button", exit_button, ("exited", 0)),
    ("SIGTERM", send(signal.SIGTERM), None),
    ("SIGINT", send(signal.SIGINT), None),
    ("SIGHUP", send(signal.SIGHUP), None),
    ("SIGSEGV", send(signal.SIGSEGV), None),
)


class TaskbarTest(p.DesktopTest):
    panel = True

    def panel_state(self):
        return panel.state(self.desktop)

    def restore_panel(self):
        # A failed ending leaves the panel hidden; the next one starts from a shown panel.
        if self.panel_state() in HIDDEN:
            self.desktop.xdotool("windowmap", self.desktop.panel_window)

    def test_panel_is_hidden_while_running_and_shown_after(self):
        for how, end, status in ENDINGS:
            with self.subTest(ended_by=how):
                self.restore_panel()
                self.assertTrue(poll(lambda: self.panel_state() == "IsViewable",
                                     p.STEP_TIMEOUT),
                                f"the panel is not on screen before the start: "
                                f"{self.panel_state()}")
                program = self.start_program()
                self.assertTrue(poll(lambda: self.panel_state() in HIDDEN, p.STEP_TIMEOUT),
                                f"the panel stays on screen while the program runs: "
                                f"{self.panel_state()}")
                end(program)
                ended = program.exit_status()
                self.assertIsNotNone(ended, f"the program still runs after the {how}")
                if status is not None:
                    self.assertEqual(ended, status, program.log_tail())
                self.assertTrue(poll(lambda: self.panel_state() == "IsViewable",
                                     p.STEP_TIMEOUT),
                                f"the panel is not shown again after the {how}: "
                                f"{self.panel_state()}")
                program.stop()


class NestingDesktop(desktop.Desktop):
    """The test desktop with tests/tools/x11_nesting_desktop.cpp in openbox's place: each
    client two windows below the root, and an unmapped dock window."""

    @property
    def needs(self):
        return {name: package for name, package in super().needs.items() if name != "openbox"}

    def _start_window_manager(self):
        tool = p.built_program("ANAIS_TEST_TOOLS", "the test tools", "x11_nesting_desktop",
                               "the target x11_nesting_desktop")
        wm = self.spawn([tool], log=self.path("logs", "nesting.log"))
        if not (poll(lambda: self.root_property("_NET_SUPPORTING_WM_CHECK")
                     or wm.status() is not None, 20) and wm.status() is None):
            raise self.failed("x11_nesting_desktop", "nesting.log")


class NestedPanelTest(p.DesktopTest):

    @classmethod
    def setUpClass(cls):
        cls.desktop = NestingDesktop(panel=True).__enter__()
        cls.addClassCleanup(cls.desktop.close)

    def depth(self, wid):
        """How many windows lie between the window and the root."""
        count = 0
        while (wid := getattr(self.desktop.frame(wid), "id", None)) is not None:
            count += 1
        return count

    def test_a_nested_panel_is_hidden_and_shown_and_an_unmapped_dock_stays_unmapped(self):
        panel_window = self.desktop.panel_window
        [osd] = [int(v, 16) for v in self.desktop.root_property("_ANAIS_TEST_OSD")]
        for how, end in (("exit button", exit_button), ("SIGKILL", send(signal.SIGKILL))):
            with self.subTest(ended_by=how):
                self.assertTrue(poll(lambda: self.depth(panel_window) == 2, p.STEP_TIMEOUT),
                                f"the panel is not nested two deep: {self.depth(panel_window)}")
                program = self.start_program()
                self.assertTrue(poll(lambda: panel.state(self.desktop) in HIDDEN, p.STEP_TIMEOUT),
                                f"the nested panel stays on screen: {panel.state(self.desktop)}")
                start = time.monotonic()
                end(program)
                self.assertTrue(poll(lambda: panel.state(self.desktop) == "IsViewable",
                                     p.STEP_TIMEOUT, interval=0.005),
                                f"the panel is not shown again after the {how}: "
                                f"{panel.state(self.desktop)}")
                print(f"\n  nested panel, {how}: mapped {1000 * (time.monotonic() - start):.0f} ms "
                      f"after", file=sys.stderr)
                self.assertIsNotNone(program.exit_status())
                self.assertEqual(self.desktop.window(osd).map_state, "IsUnMapped",
                                 "the unmapped dock window was mapped")
                program.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
