"""Section buttons and the exit button, clicked with real input events: on the sample
disc, and on menus made from other settings files (sections/*.toml), with six and with
two sections."""

import os
import shutil
import unittest

from anais_disc.desktop.processes import poll
from harness import pictures
from harness import program as p

MENU_SETTINGS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sections")

# From the home page: the button clicked, the page it shows, and whether the viewer
# window that was open stays (only the presentation reuses it).
SECTIONS = (
    ("secao2_btn", "apresentacao", True),
    ("secao3_btn", "livros", False),
    ("secao4_btn", "ficha", False),
    ("trabalhos2_btn", "zaplo", False),
    ("secao2_btn", "apresentacao", True),
    ("secao1_btn", "index", False),
    ("secao1_btn", "index", False),  # the section already shown: a new viewer all the same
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
        left = poll(lambda: not (program.windows_of(p.MAIN_ROLE)
                                 or program.windows_of(p.VIEWER_ROLE)), p.STEP_TIMEOUT)
        self.assertTrue(left, "windows of the program stay on screen after its end")
        alone = poll(lambda: not program.process.members(), p.STEP_TIMEOUT)
        self.assertTrue(alone, f"processes of the program outlive it: "
                        f"{program.process.members()}")


# A page the six sections' menu opens that the sample disc lacks, and one of the
# sample's in a subfolder.
PROGRAMA = p.Page("programa.htm", "#8A6D00", "#FFF6D5")
SESSAO = p.Page("mesas/sessao.htm", "#117A8B", "#E0F4F6")
PROGRAMA_HTML = f"""<!DOCTYPE html>
<html lang="pt-BR">
<head>
<meta charset="utf-8">
<title>Programação</title>
<link rel="stylesheet" href="estilo.css">
<style>
  body {{ background: {PROGRAMA.background}; }}
  .faixa {{ background: {PROGRAMA.band}; }}
</style>
</head>
<body>
<div class="faixa">Programação</div>
<div class="conteudo"><h1>Programação</h1><p>Quinta-feira, 16 de outubro.</p></div>
</body>
</html>
"""

# settings file: the page each section shows and whether it keeps the viewer, in the
# bar's order.
MENUS = {
    "six": ((p.HOME, False), (p.PAGES["apresentacao"], False), (PROGRAMA, False),
            (p.PAGES["livros"], False), (SESSAO, True), (p.PAGES["ficha"], False)),
    "two": ((p.PAGES["livros"], False), (p.PAGES["ficha"], True)),
}


class SettingsMenusTest(p.DesktopTest):
    """The program built from another settings file, on a copy of the sample disc."""

    def menu_disc(self, name):
        program = p.built_program("ANAIS_TEST_TOOLS", "the programs the tests build",
                                  f"anais-{name}", f"the target anais-{name}")
        disc = p.copy_disc(self.desktop)
        shutil.copyfile(program, os.path.join(disc, "anais"))
        with open(os.path.join(disc, "html", PROGRAMA.file), "w", encoding="utf-8") as f:
            f.write(PROGRAMA_HTML)
        artwork = os.path.join(os.path.dirname(program), f"artwork-{name}")
        return disc, artwork

    def check_menu(self, name):
        disc, artwork = self.menu_disc(name)
        buttons = p.layout_buttons(artwork)
        sections = [n for n in buttons if n.startswith("secao")]
        self.assertEqual(len(sections), len(MENUS[name]))
        program = self.start_program(disc=disc, wait=False)
        main, _ = program.wait_windows()
        first = MENUS[name][0][0]
        viewer = self.expect(program.wait_page(first, timeout=p.START_TIMEOUT),
                             "the first section's page at start:").window
        title = p.conference_title(os.path.join(MENU_SETTINGS, f"{name}.toml"))
        self.assertEqual((program.title(main), program.title(viewer)),
                         (title, p.page_title(first, disc)), "the windows' titles")
        # The bar as the artwork drew it: every button in its place, fitted to its label.
        shot = self.desktop.screenshot()
        for button_name, button in buttons.items():
            up = pictures.decode_picture(os.path.join(artwork, "pictures", button.up))
            self.expect(p.compare_picture(shot, (main.x + button.rect.x, main.y + button.rect.y),
                                          up, f"{button_name} showing {button.up}"))
        steps = list(zip(sections, MENUS[name])) + [("trabalhos2_btn", (p.PAGES["zaplo"], False)),
                                                    (sections[0], MENUS[name][0])]
        for step, (button_name, (page, keeps_viewer)) in enumerate(steps):
            with self.subTest(step=step, button=button_name, page=page.file):
                self.click(program, buttons[button_name])
                check = self.expect(program.wait_page(
                    page, other_than=None if keeps_viewer else viewer),
                    f"after a click on {button_name}:")
                self.assertEqual(check.window.geometry, tuple(p.VIEWER))
                if keeps_viewer:
                    self.assertEqual(check.window.id, viewer.id, "the viewer window was replaced")
                viewer = check.window
        self.click(program, buttons["sair_btn"])
        self.assertEqual(program.exit_status(), ("exited", 0))

    def click(self, program, button):
        self.desktop.click(program.button_point(None, at=button.rect.centre))
        self.desktop.park_pointer()

    def test_six_sections_each_show_their_page(self):
        self.check_menu("six")

    def test_two_sections_each_show_their_page(self):
        self.check_menu("two")


if __name__ == "__main__":
    unittest.main(verbosity=2)
