"""One menu per session under Wine: a second anais.exe leaves at once with status 0 and
the first one's windows stay the only ones."""

import unittest

from harness import program as p
from harness import wine_session as w


class OneMenuTest(w.WineTest):
    def test_a_second_start_leaves_the_first_menu_alone(self):
        first = self.start_program()
        first.wait_windows()
        second = self.start_program()
        self.assertEqual(second.exit_status(), ("exited", 0), second.log_tail())
        self.assertIsNone(first.process.status(), "the first menu ended")
        self.assertEqual(len(first.windows_of(p.MAIN_ROLE)), 1, self.screen.tree())
        first.click("sair_btn")
        self.assertEqual(first.exit_status(), ("exited", 0), first.log_tail())


if __name__ == "__main__":
    unittest.main(verbosity=2)
