"""Faults around the program: no display, a missing page, a missing sound folder."""

import os
import subprocess
import unittest

from anais_disc.desktop.processes import poll
from harness import program as p
from harness.pictures import Check, close_to, colour, hex_colour


def dead_display():
    """A display name that no X server answers."""
    for number in range(200, 1000):
        if not (os.path.exists(f"/tmp/.X11-unix/X{number}")
                or os.path.exists(f"/tmp/.X{number}-lock")):
            return f":{number}"
    raise RuntimeError("no free display number")


def error_page_check(shot, viewer):
    """The viewer shows a page that is not the home page: not blank, with some text on it."""
    area = p.Rect(viewer.x, viewer.y, viewer.width, viewer.height - 2)
    pixels = [shot.pixel(x, y) for x, y in area.points(step=3)]
    ink = sum(max(px) < 128 for px in pixels)
    band = p.viewer_pixel(shot, viewer, *p.BAND_POINT)
    home = close_to(band, colour(p.HOME.band), p.PAGE_TOLERANCE)
    ok = ink >= 20 and len(set(pixels)) > 2 and not home
    return Check(ok, f"viewer 0x{viewer.id:x}: {ink} dark sample points, {len(set(pixels))} "
                 f"colours, band pixel {hex_colour(band)}; an error page has text and is "
                 f"not the home page", shot)


class FaultsTest(p.DesktopTest):
    def test_without_display_it_exits_with_a_message(self):
        for case, display in (("DISPLAY unset", None), ("dead display", dead_display())):
            with self.subTest(case=case):
                env = dict(self.desktop.env)
                env.pop("DISPLAY")
                if display:
                    env["DISPLAY"] = display
                disc = p.disc_folder()
                done = subprocess.run([os.path.join(disc, "anais")], cwd=disc, env=env,
                                      capture_output=True, timeout=p.START_TIMEOUT)
                err = done.stderr.decode(errors="replace").strip()
                self.assertGreater(done.returncode, 0, f"exit status {done.returncode} "
                                   f"(negative: killed by a signal); stderr: {err}")
                self.assertTrue(err, "nothing said on stderr")

    def test_missing_home_page_shows_the_browsers_error_and_goes_on(self):
        disc = p.copy_disc(self.desktop, without=[os.path.join("html", "index.htm")])
        program = self.start_program(disc=disc, wait=False)
        _, viewer = program.wait_windows()
        self.assertEqual(viewer.geometry, tuple(p.VIEWER))
        self.expect(poll(lambda: error_page_check(self.desktop.screenshot(), viewer),
                         p.START_TIMEOUT))
        program.click("secao2_btn")
        self.expect(program.wait_page(p.PAGES["apresentacao"]),
                    "the program does not go on after the missing page:")
        program.click("sair_btn")
        self.assertEqual(program.exit_status(), ("exited", 0), program.log_tail())

    def test_missing_sound_folder_plays_the_default_sound(self):
        disc = p.copy_disc(self.desktop, without=["sons"])
        recording = self.desktop.record()
        self.addCleanup(recording.stop)
        program = self.start_program(disc=disc)
        mark = recording.now()
        program.click("secao2_btn")
        self.expect(program.wait_page(p.PAGES["apresentacao"]))
        heard = recording.wait_quiet_burst(mark, p.STEP_TIMEOUT)
        self.assertTrue(heard, "no sound after the click: the default sound is missing")
        program.click("sair_btn")
        self.assertEqual(program.exit_status(), ("exited", 0), program.log_tail())


if __name__ == "__main__":
    unittest.main(verbosity=2)
