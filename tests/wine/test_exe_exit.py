"""A real click on the exit button of anais.exe under Wine ends it with status 0."""

import unittest

from anais_disc.desktop.processes import poll
from harness import program as p
from harness import wine_session as w


class ExitButtonTest(w.WineTest):
    def test_exit_button_ends_the_process_with_status_zero(self):
        program = self.start_program()
        program.wait_windows()
        program.click("sair_btn")
        status = program.exit_status()
        self.assertEqual(status, ("exited", 0),
                         f"the end of anais.exe after the exit button; output:\n"
                         f"{program.log_tail()}")
        gone = poll(lambda: not (program.windows_of(p.MAIN_ROLE)
                                 or program.windows_of(p.VIEWER_ROLE)), w.STEP_TIMEOUT)
        self.assertTrue(gone, f"windows of the program stay on screen: {self.screen.tree()}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
