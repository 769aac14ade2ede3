"""The click sound, heard in a recording of the desktop's null sink."""

import os
import unittest

from anais_disc.desktop import sound
from harness import program as p

CLICK = os.path.join("sons", "Fx0003.wav")
LONG_CLICK = 0.6  # seconds; long enough for a second click to land while it plays
SECOND_CLICK_AFTER = 0.25


def span(burst):
    return burst[1] - burst[0]


def ms(seconds):
    return f"{seconds * 1000:.0f} ms"


class SoundTest(p.DesktopTest):
    def record(self):
        recording = self.desktop.record()
        self.addCleanup(recording.stop)
        return recording

    def click_and_listen(self, program, recording, buttons, page, delay=0.0):
        """Clicks the buttons in turn; returns the mark and the bursts heard after it."""
        mark = recording.now()
        program.click(*buttons, delay=delay)
        self.expect(program.wait_page(p.PAGES[page]))
        return mark, recording.wait_quiet_burst(mark, p.STEP_TIMEOUT, quiet=1.0)

    def test_click_is_heard_and_start_is_silent(self):
        recording = self.record()
        program = self.start_program()
        mark, heard = self.click_and_listen(program, recording, ["secao2_btn"],
                                            "apresentacao")
        before = [b for b in recording.bursts_since(0) if b[0] < mark]
        self.assertEqual(before, [], "a sound played before the first click")
        self.assertEqual(len(heard), 1, f"not one click heard: {heard}")
        expected = sound.bursts(*sound.wav_samples(os.path.join(program.disc, CLICK)))
        want, got = span(expected[0]), span(heard[0])
        self.assertAlmostEqual(got, want, delta=max(0.03, want / 4),
                               msg=f"the click lasts {ms(got)}; {CLICK} lasts {ms(want)}")
        # The theme's default sound is about as long, but carries far less energy.
        self.assertAlmostEqual(heard[0][2], expected[0][2], delta=0.3 * expected[0][2],
                               msg=f"the click's energy {heard[0][2]:.0f} is not {CLICK}'s "
                               f"{expected[0][2]:.0f}: another sound played")

    def test_second_click_while_the_sound_plays_does_not_restart_it(self):
        tone = self.desktop.path("long-click.wav")
        sound.write_tone(tone, LONG_CLICK)
        program = self.start_program(disc=p.copy_disc(self.desktop, sound=tone))
        recording = self.record()
        _, single = self.click_and_listen(program, recording, ["secao2_btn"],
                                          "apresentacao")
        self.assertEqual(len(single), 1, f"not one click heard: {single}")
        self.assertAlmostEqual(span(single[0]), LONG_CLICK, delta=0.06,
                               msg="the program does not play the disc's sound file")
        # The second click's page shows that it was taken.
        _, double = self.click_and_listen(program, recording, ["secao2_btn",
                                          "secao3_btn"], "livros", delay=SECOND_CLICK_AFTER)
        self.assertEqual(len(double), 1, f"two clicks {ms(SECOND_CLICK_AFTER)} apart: "
                         f"sounds heard {double}")
        self.assertAlmostEqual(span(double[0]), span(single[0]), delta=0.06,
                               msg=f"two clicks: the sound lasts {ms(span(double[0]))}, "
                               f"one click's {ms(span(single[0]))}: restarted or doubled")
        self.assertLess(double[0][2], 1.3 * single[0][2],
                        "two clicks: more sound energy than one click's; the sounds overlap")

    def test_click_is_the_discs_from_another_current_directory(self):
        tone = self.desktop.path("long-click.wav")
        sound.write_tone(tone, LONG_CLICK)
        elsewhere = self.desktop.path("elsewhere")
        os.makedirs(elsewhere, exist_ok=True)
        program = self.start_program(disc=p.copy_disc(self.desktop, sound=tone), cwd=elsewhere)
        recording = self.record()
        _, heard = self.click_and_listen(program, recording, ["secao2_btn"], "apresentacao")
        self.assertEqual(len(heard), 1, f"not one click heard: {heard}")
        self.assertAlmostEqual(span(heard[0]), LONG_CLICK, delta=0.06,
                               msg=f"started from {elsewhere}: the click lasts "
                               f"{ms(span(heard[0]))}, not the disc's {ms(LONG_CLICK)}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
