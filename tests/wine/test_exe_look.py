"""anais.exe under Wine with a disc's look folder: a damaged picture there gives way to
the embedded one, said once in one message, and the program goes on."""

import os

from anais_disc.desktop.processes import poll
from harness import program as p
from harness import wine_session as w

# How long no second message must come.
QUIET = 2.0


class LookTest(w.WineTest):
    def test_a_damaged_picture_gives_way_to_the_embedded_one_with_one_message(self):
        damaged = os.path.join(self.disc, "look", "pictures", p.BACKGROUND)
        os.makedirs(os.path.dirname(damaged))
        with open(damaged, "wb") as f:
            f.write(b"\xff\xd8 not a JPEG any more")
        program = self.start_program()
        main, _ = program.wait_windows()

        def messages():
            return program.windows_named("anais")

        self.assertEqual(len(poll(messages, p.STEP_TIMEOUT)), 1, "no message about the damaged file")
        self.assertEqual(poll(lambda: len(messages()) != 1, QUIET), False,
                         "more than one message about the damaged file")
        self.screen.xdotool("key", "Return")
        self.assertTrue(poll(lambda: not messages(), p.STEP_TIMEOUT), "the message stays")
        self.expect(poll(lambda: p.background_check(self.screen.screenshot(), main), p.STEP_TIMEOUT),
                    "the embedded background:")
        program.click("sair_btn")
        self.assertEqual(program.exit_status(), ("exited", 0), program.log_tail())
