"""The panel of the desktop (tint2) is hidden while the program runs and shown when it ends."""

import signal
import unittest

from harness import panel
from harness import program as p
from harness.panel import HIDDEN
from harness.processes import poll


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


if __name__ == "__main__":
    unittest.main(verbosity=2)
