"""The menu on desktops other than one 1024 x 768 screen: two monitors with the primary
on the right, and a device scale of 2 on a screen smaller than the window (in logical
pixels)."""

import unittest

import desktop
import program as p
from pictures import Check, close_to, colour, hex_colour
from processes import poll


class OwnDesktopTest(p.DesktopTest):
    """A desktop of the class's size, with the class's monitors and environment."""

    size = (1024, 768)
    # (name, geometry as xrandr --setmonitor takes it, output); a name that begins with
    # "*" is the primary monitor.
    monitors = ()
    env = {}

    @classmethod
    def setUpClass(cls):
        cls.desktop = desktop.Desktop(size=cls.size).__enter__()
        cls.addClassCleanup(cls.desktop.close)
        for name, geometry, output in cls.monitors:
            cls.desktop.run(["xrandr", "--setmonitor", name, geometry, output])
        cls.desktop.env.update(cls.env)


class TwoMonitorsTest(OwnDesktopTest):
    """A 1366 x 768 screen left of a 1920 x 1080 primary one. Xvfb has one RandR output:
    the primary monitor has it, the left one none (GTK counts only monitors with an
    output; the program asks for the primary one alone)."""

    size = (1366 + 1920, 1080)
    monitors = (("left", "1366/361x768/203+0+0", "none"),
                ("*right", "1920/508x1080/286+1366+0", "screen"))
    PRIMARY = p.Rect(1366, 0, 1920, 1080)

    def test_the_menu_opens_centred_on_the_primary_monitor(self):
        program = self.start_program()
        main, viewer = program.wait_windows()
        primary = self.PRIMARY
        self.assertEqual((main.x, main.y, main.width, main.height),
                         (primary.x + primary.width // 2 - 395, primary.height // 2 - 296, 790, 593),
                         "the main window is not centred on the primary monitor")
        self.assertEqual((viewer.x - main.x, viewer.y - main.y), (35, 175),
                         "the viewer is not at its place on the main window")
        program.click("sair_btn")
        self.assertEqual(program.exit_status(), ("exited", 0))


SCALE = 2


class ScaledSmallScreenTest(OwnDesktopTest):
    """GDK_SCALE=2 on 1920 x 1080: 960 x 540 logical pixels, less than the window's 593
    rows. The bar, every button and the exit must still be reachable."""

    size = (1920, 1080)
    env = {"GDK_SCALE": str(SCALE)}

    def point(self, main, name):
        """A screen point (device pixels) inside the named button of the main window."""
        x, y = p.BUTTONS[name].rect.centre
        return main.x + SCALE * x, main.y + SCALE * y

    def page_check(self, viewer, page):
        # At (BAND_POINT - 2) logical pixels into the viewer, in device pixels.
        x, y = (SCALE * (c + p.BROWSER_OFFSET) for c in p.BAND_POINT)
        shot = self.desktop.screenshot()
        seen = shot.pixel(viewer.x + x, viewer.y + y)
        return Check(close_to(seen, colour(page.band), p.PAGE_TOLERANCE),
                     f"viewer at ({viewer.x}, {viewer.y}) for {page.file}: band pixel "
                     f"{hex_colour(seen)}, not {page.band}", shot)

    def test_every_button_is_on_screen_and_works(self):
        program = self.start_program(wait=False)
        main, viewer = program.wait_windows()
        width, height = self.size
        for name, button in p.BUTTONS.items():
            x, y = self.point(main, name)
            self.assertTrue(0 <= x < width and 0 <= y < height,
                            f"{name} at ({x}, {y}) lies off the {width} x {height} screen; "
                            f"main window {main}")
        sections = [("apresentacao_btn", "apresentacao"), ("trabalhos_btn", "livros"),
                    ("ficha_btn", "ficha"), ("trabalhos2_btn", "zaplo"), ("inicial_btn", "index")]
        for name, page in sections:
            self.desktop.click(self.point(main, name))
            self.desktop.park_pointer()

            def shown():
                viewers = program.viewers()
                if len(viewers) != 1:
                    return Check(False, f"{len(viewers)} viewers on screen")
                v = viewers[0]
                check = self.page_check(v, p.PAGES[page])
                where = (v.x - main.x, v.y - main.y)
                if check and where != (SCALE * 35, SCALE * 175):
                    return Check(False, f"the viewer lies at {where} on the main window "
                                 f"{main}, not at its place", check.shot)
                return check
            self.expect(poll(shown, p.STEP_TIMEOUT, interval=0.2), f"after a click on {name}")
            main = program.main_window()
        self.desktop.click(self.point(main, "sair_btn"))
        self.assertEqual(program.exit_status(), ("exited", 0))


if __name__ == "__main__":
    unittest.main(verbosity=2)
