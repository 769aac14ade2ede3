"""The conference's look read from the disc's look folder: a file there that the program
cannot use (a damaged picture, a layout naming a class the program has not, a section
table opening a page outside the html folder) gives way to the embedded one, and the
program says so once and goes on."""

import os
import unittest

from anais_disc.desktop.processes import poll
from harness import program as p

# How long no second message must come.
QUIET = 2.0
LAYOUTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "layouts")


def embedded_layout(name):
    with open(os.path.join(LAYOUTS, name), encoding="utf-8") as f:
        return f.read()


# (the look's file, its bytes)
UNUSABLE = (
    (("pictures", p.BACKGROUND), lambda: b"\xff\xd8 not a JPEG any more"),
    (("layouts", "princ.layout"),
     lambda: embedded_layout("princ.layout").replace("Image1: TImage", "Image1: TNoSuchClass").encode()),
    (("layouts", "sections.layout"),
     lambda: embedded_layout("sections.layout").replace("Page = '", "Page = '../../../../etc/", 1).encode()),
)


class LookTest(p.DesktopTest):
    def test_a_file_it_cannot_use_gives_way_to_the_embedded_one_with_one_message(self):
        for where, content in UNUSABLE:
            with self.subTest(file=os.path.join(*where)):
                self.run_with_look_file(where, content())

    def run_with_look_file(self, where, content):
        disc = p.copy_disc(self.desktop)
        damaged = os.path.join(disc, "look", *where)
        os.makedirs(os.path.dirname(damaged))
        with open(damaged, "wb") as f:
            f.write(content)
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
