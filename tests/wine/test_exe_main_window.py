"""anais.exe under Wine with no window manager: where its two windows lie, their frames,
their stacking, and what the main window paints."""

import unittest

from harness import program as p
from harness import wine_session as w
from harness.pictures import Check, close_to

WHITE = (255, 255, 255)


class MainWindowTest(w.WineTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.program = w.WineProgram(cls.session, cls.disc).start()
        cls.main, cls.viewer = cls.program.wait_windows()
        cls.screen.park_pointer()

    def test_windows_are_placed_and_sized_without_borders(self):
        for name, window, rect in (("main window", self.main, p.MAIN_WINDOW),
                                   ("viewer", self.viewer, p.VIEWER)):
            with self.subTest(window=name):
                self.assertEqual(window.geometry, tuple(rect))
                facts = self.screen.facts(window.id)
                self.assertEqual(facts["Border width"], "0")
                # What Wine asks of a window manager: flags (decorations given), then
                # functions, then decorations, none of them.
                hints = self.screen.property(window.id, "_MOTIF_WM_HINTS")
                self.assertTrue(hints and int(hints[0], 16) & 2 and int(hints[2], 16) == 0,
                                f"_MOTIF_WM_HINTS {hints}: the window asks for decorations")

    # The viewer is named by its page's title, which Wine's control, showing no page,
    # never tells: never by the menu's name.
    def test_the_menu_is_titled_with_the_conferences_name_and_the_viewer_not(self):
        self.assertEqual(self.program.title(self.main), p.conference_title())
        self.assertNotEqual(self.program.title(self.viewer), p.conference_title())

    def test_viewer_is_owned_by_the_main_window_and_above_it(self):
        stacking = self.screen.stacking()
        self.assertLess(stacking.index(self.main.id), stacking.index(self.viewer.id),
                        "the X stacking order puts the viewer under the main window")
        self.assertEqual(self.screen.transient_for(self.viewer.id), self.main.id,
                         "WM_TRANSIENT_FOR of the viewer: Wine marks an owned window so")
        for name, window in (("viewer", self.viewer), ("main window", self.main)):
            self.assertNotIn("_NET_WM_STATE_ABOVE", self.screen.window_state(window.id),
                             f"the {name} is stay-on-top: it would cover other programs")

    def test_background_is_drawn_from_the_window_origin(self):
        self.expect(p.background_check(self.screen.screenshot(), self.main))

    def test_buttons_show_their_up_pictures(self):
        shot = self.screen.screenshot()
        for name in p.BUTTONS:
            with self.subTest(button=name):
                self.expect(p.up_picture_check(shot, self.main, name))

    def test_viewer_covers_the_page_area_in_white(self):
        # Wine has no HTML engine here: no page renders, and the viewer shows its white.
        shot = self.screen.screenshot()
        wrong = [(x, y) for x, y in p.VIEWER.points(step=5)
                 if not close_to(shot.pixel(x, y), WHITE, p.PICTURE_TOLERANCE)]
        self.expect(Check(not wrong, f"{len(wrong)} points of the viewer's rectangle "
                          f"{tuple(p.VIEWER)} are not white; first at {wrong[:1]}", shot))


if __name__ == "__main__":
    unittest.main(verbosity=2)
