"""Inside Wine's desktop with its shell, the end of the session (log-off, shut-down)
while anais.exe runs shows the taskbar that it hid, before the session ends."""

import unittest

import test_exe_taskbar as taskbar


class SessionEndTest(taskbar.ShellDesktopTest):
    def test_the_end_of_the_session_shows_the_taskbar_again(self):
        program = self.start_program()
        program.wait_windows()
        self.assertEqual(self.tray.wait_state("hidden"), "hidden",
                         "the taskbar stays on screen while anais.exe runs")
        self.assertEqual(self.tray.end_session(), "told")
        self.assertEqual(self.tray.wait_state("visible"), "visible",
                         f"the taskbar is not shown again at the session's end; output:\n{program.log_tail()}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
