"""The main window and the home page as they come up: places, frames, stacking, pixels, hover."""

import unittest

from anais_disc.desktop.processes import poll
from harness import program as p
from harness.pictures import Check, close_to, colour, hex_colour

# Cursor names a hand and an arrow may carry (X core font, freedesktop and CSS names).
HAND_NAMES = {"hand", "hand1", "hand2", "pointer", "pointing_hand"}
ARROW_NAMES = {"left_ptr", "arrow", "default", "top_left_arrow"}


class MainWindowTest(p.DesktopTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.program = p.Program(cls.desktop).start()
        cls.addClassCleanup(cls.program.stop)
        ready = cls.program.wait_ready()
        if not ready:
            path = ready.shot.save("start") if ready.shot else "none"
            raise AssertionError(f"the home page did not show: {ready.detail}\n"
                                 f"screenshot: {path}\n{cls.program.log_tail()}")
        cls.main, cls.viewer = cls.program.wait_windows()

    def setUp(self):
        super().setUp()
        self.programs = [self.program]

    def test_windows_are_placed_and_sized_without_frames(self):
        for name, window, rect in (("main window", self.main, p.MAIN_WINDOW),
                                   ("viewer", self.viewer, p.VIEWER)):
            with self.subTest(window=name):
                self.assertEqual(window.geometry, tuple(rect))
                self.assertEqual(self.desktop.frame_extents(window.id), (0, 0, 0, 0),
                                 "_NET_FRAME_EXTENTS: the window manager adds a frame")
                frame = self.desktop.frame(window.id)
                if frame is not None:
                    self.assertEqual(frame.geometry, window.geometry,
                                     "the frame around the window is larger than it")

    def test_the_menu_is_titled_with_the_conferences_name_and_the_viewer_with_its_page(self):
        self.assertEqual(self.program.title(self.main), p.conference_title())
        title = p.page_title(p.HOME)
        self.assertTrue(poll(lambda: self.program.title(self.viewer) == title, p.STEP_TIMEOUT),
                        f"the viewer's title: {self.program.title(self.viewer)!r}, not {title!r}")

    def test_viewer_stays_above_main_window(self):
        stacking = self.desktop.stacking()
        self.assertLess(stacking.index(self.main.id), stacking.index(self.viewer.id),
                        "_NET_CLIENT_LIST_STACKING puts the viewer under the main window")
        self.assertEqual(self.desktop.transient_for(self.viewer.id), self.main.id,
                         "WM_TRANSIENT_FOR of the viewer")
        for name, window in (("viewer", self.viewer), ("main window", self.main)):
            self.assertNotIn("_NET_WM_STATE_ABOVE", self.desktop.window_state(window.id),
                             f"the {name} is stay-on-top: it would cover other programs")

    def test_background_picture_is_drawn_at_the_window_origin(self):
        self.expect(p.background_check(self.desktop.screenshot(), self.main))

    def test_buttons_show_their_up_pictures(self):
        shot = self.desktop.screenshot()
        for name in p.BUTTONS:
            with self.subTest(button=name):
                self.expect(p.up_picture_check(shot, self.main, name))

    def test_hover_shows_over_picture_and_hand_cursor(self):
        cursors = self.desktop.cursor() is not None
        for name in p.BAR_BUTTONS:
            button = p.BUTTONS[name]
            origin = (self.main.x + button.rect.x, self.main.y + button.rect.y)
            with self.subTest(button=name):
                # A point of the background between the bar and the viewer.
                self.desktop.move_pointer(*self.program.button_point(name, at=(
                    button.rect.centre[0], 171)))
                arrow = self.desktop.cursor()
                self.desktop.move_pointer(*self.program.button_point(name))
                self.expect(poll(lambda: p.compare_picture(
                    self.desktop.screenshot(), origin, p.picture(button.over),
                    f"{name} under the pointer showing {button.over}"), p.STEP_TIMEOUT))
                if cursors:
                    hand = self.desktop.cursor()
                    self.assertNotEqual(hand, arrow, "the cursor does not change over the button")
                    if hand[0] and arrow[0]:
                        self.assertIn(hand[0], HAND_NAMES)
                        self.assertIn(arrow[0], ARROW_NAMES)
                self.desktop.park_pointer()
                self.expect(poll(lambda: p.compare_picture(
                    self.desktop.screenshot(), origin, p.picture(button.up),
                    f"{name} after the pointer left, showing {button.up}"), p.STEP_TIMEOUT))
        if not cursors:
            self.skipTest("the cursor cannot be read (libXfixes missing): not checked")

    def test_home_page_fills_the_viewer_from_its_offset(self):
        check = self.program.wait_page(p.HOME)
        self.expect(check)
        shot, viewer = check.shot, check.window
        band, background = colour(p.HOME.band), colour(p.HOME.background)
        x = p.BAND_POINT[0]
        # The band's last page row (47) is viewer row 45; page row 48 is background.
        for page_y, want in ((p.BAND_HEIGHT - 1, band), (p.BAND_HEIGHT, background)):
            seen = p.viewer_pixel(shot, viewer, x, page_y)
            self.expect(Check(close_to(seen, want, p.PAGE_TOLERANCE),
                              f"page row {page_y} at viewer row {page_y - 2} is "
                              f"{hex_colour(seen)}, expected {hex_colour(want)}", shot))
        # Rows 401 and 402 of the viewer lie below the browser: the window's white.
        white = (255, 255, 255)
        for row in (401, 402):
            wrong = [c for c in range(viewer.width)
                     if not close_to(shot.pixel(viewer.x + c, viewer.y + row), white, 3)]
            self.expect(Check(not wrong, f"viewer row {row}: {len(wrong)} columns are not "
                              f"white, first at column {wrong[:1]}", shot))
        # Rows 399 and 400 are the browser's last: page, not white.
        for row in (399, 400):
            seen = shot.pixel(viewer.x + 690, viewer.y + row)
            self.expect(Check(close_to(seen, background, p.PAGE_TOLERANCE),
                              f"viewer row {row} (the browser's last rows reach row 400) is "
                              f"{hex_colour(seen)}, expected {p.HOME.background}", shot))

    def test_exit_button_shows_its_hint(self):
        before = {w.id for w in self.desktop.popups()}
        under = self.desktop.screenshot()
        x, y = self.program.button_point("sair_btn")
        self.desktop.move_pointer(x, y)

        def near(window):
            return (window.x - 200 <= x <= window.x + window.width + 200
                    and window.y - 200 <= y <= window.y + window.height + 200)
        tips = poll(lambda: [w for w in self.desktop.popups()
                             if w.id not in before and near(w)], p.STEP_TIMEOUT)
        self.assertTrue(tips, f"no tooltip window ('{p.EXIT_HINT}') appeared near the "
                        f"pointer at ({x}, {y})")
        tip = tips[0]
        self.assertLess(tip.width * tip.height, 400 * 100, f"not a tooltip: {tip}")
        self.desktop.park_pointer()

        def hidden():
            window = self.desktop.window(tip.id)
            return window is None or not window.viewable
        self.assertTrue(poll(hidden, p.STEP_TIMEOUT), "the tooltip stays after the pointer left")
        # What the tooltip covered is painted again as it was.
        area = p.Rect(max(0, tip.x), max(0, tip.y), tip.width, tip.height)
        self.expect(poll(lambda: self.same_as(under, area), p.STEP_TIMEOUT),
                    f"the screen under the tooltip {tip} is not repainted:")

    def same_as(self, before, area):
        shot = self.desktop.screenshot()
        wrong = [(x, y) for x, y in area.points()
                 if x < shot.width and y < shot.height
                 and not close_to(shot.pixel(x, y), before.pixel(x, y), 3)]
        return Check(not wrong, f"{len(wrong)} pixels differ from before the tooltip; first "
                     f"at screen {wrong[:1]}", shot)


if __name__ == "__main__":
    unittest.main(verbosity=2)
