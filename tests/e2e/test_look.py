"""The conference's look read from the disc's look folder: a damaged picture there gives
way to the embedded one, and the program says so once and goes on."""

import os
import unittest

from anais_disc.desktop.processes import poll
from harness import program as p

# How long no second message must come.
QUIET = 2.0


class LookTest(p.DesktopTest):
    def test_a_damaged_picture_gives_way_to_the_embedded_one_with_one_message(self):
        disc = p.copy_disc(self.desktop)
        damaged = os.path.join(disc, "look", "pictures", p.BACKGROUND)
        os.makedirs(os.path.dirname(damaged))
        with open(damaged, "wb") as f:
            f.write(b"\xff\xd8 not a JPEG any more")
        program = self.start_program(disc=disc)
        main, _ = program.wait_windows()

        def messages():
            return program.windows_named("anais")

        shown = poll(messages, p.STEP_TIMEOUT)
        self.assertEqual(len(shown), 1, f"message windows: {shown}")
        self.assertEqual(poll(lambda: len(messages()) != 1, QUIET), False,
                         "more than one message about the damaged file")
        self.assertIn(damaged, program.log_tail(), "stderr does not name the damaged file")
        self.desktop.xdotool("key", "Return")
        self.assertTrue(poll(lambda: not messages(), p.STEP_TIMEOUT), "the message stays")
        self.expect(poll(lambda: p.background_check(self.desktop.screenshot(), main),
                         p.STEP_TIMEOUT), "the embedded background:")
        program.click("secao2_btn")
        self.expect(program.wait_page(p.PAGES["apresentacao"]), "the program does not go on:")
        program.click("sair_btn")
        self.assertEqual(program.exit_status(), ("exited", 0), program.log_tail())


if __name__ == "__main__":
    unittest.main(verbosity=2)
