"""Section buttons and the exit button, clicked with real input events."""

import unittest

from harness import program as p
from harness.processes import poll

# From the home page: the button clicked, the page it shows, and whether the viewer
# window that was open stays (only the presentation reuses it).
SECTIONS = (
    ("apresentacao_btn", "apresentacao", True),
    ("trabalhos_btn", "livros", False),
    ("ficha_btn", "ficha", False),
    ("trabalhos2_btn", "zaplo", False),
    ("apresentacao_btn", "apresentacao", True),
    ("inicial_btn", "index", False),
    ("inicial_btn", "index", False),  # the section already shown: a new viewer all the same
)


class SectionsTest(p.DesktopTest):
    def test_each_section_button_shows_its_page(self):
        program = self.start_program()
        viewer = program.viewers()[0]
        for step, (button, page, keeps_viewer) in enumerate(SECTIONS):
            with self.subTest(step=step, button=button):
                program.click(button)
                check = self.expect(program.wait_page(
                    p.PAGES[page], other_than=None if keeps_viewer else viewer),
                    f"after a click on {button}:")
                shown = check.window
                self.assertEqual(shown.geometry, tuple(p.VIEWER))
                if keeps_viewer:
                    self.assertEqual(shown.id, viewer.id, "the viewer window was replaced")
                viewer = shown

    def test_exit_button_ends_program_with_status_zero(self):
        program = self.start_program()
        program.click("sair_btn")
        status = program.exit_status()
        self.assertEqual(status, ("exited", 0),
                         f"the program's end after the exit button; output:\n{program.log_tail()}")
        left = poll(lambda: not (self.desktop.clients_named("fPrinc")
                                 or self.desktop.clients_named("html_form")), p.STEP_TIMEOUT)
        self.assertTrue(left, "windows of the program stay on screen after its end")
        alone = poll(lambda: not program.process.members(), p.STEP_TIMEOUT)
        self.assertTrue(alone, f"processes of the program outlive it: "
                        f"{program.process.members()}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
