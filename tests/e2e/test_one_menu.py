"""One menu per desktop session: a second start brings the running menu to the front
and leaves at once, with status 0, without touching the panel."""

import unittest

from anais_disc.desktop.processes import poll
from harness import panel
from harness import program as p
from harness.panel import HIDDEN, watchers


class OneMenuTest(p.DesktopTest):
    panel = True

    def panel_state(self):
        return panel.state(self.desktop)

    def test_a_second_start_shows_the_first_menu_and_leaves(self):
        first = self.start_program()
        main = first.main_window()
        self.desktop.xdotool("windowminimize", main.id)
        self.assertTrue(poll(lambda: first.main_window() is None, p.STEP_TIMEOUT),
                        "the main window cannot be minimized for the test")
        second = self.start_program(wait=False)
        self.assertEqual(second.exit_status(), ("exited", 0), second.log_tail())
        self.assertTrue(poll(first.main_window, p.STEP_TIMEOUT),
                        "the first menu's main window is not brought back")
        self.expect(first.wait_page(p.HOME))
        self.assertEqual(len(first.windows_of(p.MAIN_ROLE)), 1)
        self.assertIn(self.panel_state(), HIDDEN, "the second start touched the panel")
        self.assertEqual(len(watchers(self.desktop, first.disc)), 1)
        first.click("sair_btn")
        self.assertEqual(first.exit_status(), ("exited", 0), first.log_tail())
        self.assertTrue(poll(lambda: self.panel_state() == "IsViewable", p.STEP_TIMEOUT))

    def test_two_started_at_once_leave_one_menu(self):
        programs = [self.start_program(wait=False) for _ in range(2)]
        ended = poll(lambda: [q for q in programs if q.process.status() is not None],
                       p.START_TIMEOUT)
        self.assertEqual(len(ended), 1, "not exactly one of the two left")
        self.assertEqual(ended[0].process.status(), ("exited", 0), ended[0].log_tail())
        running = next(q for q in programs if q is not ended[0])
        self.expect(running.wait_ready())
        self.assertEqual(len(running.windows_of(p.MAIN_ROLE)), 1)
        running.click("sair_btn")
        self.assertEqual(running.exit_status(), ("exited", 0), running.log_tail())
        self.assertTrue(poll(lambda: self.panel_state() == "IsViewable", p.STEP_TIMEOUT))


if __name__ == "__main__":
    unittest.main(verbosity=2)
