"""The click sound of anais.exe under Wine reaches an ALSA device: a file device in the
test's HOME (.asoundrc) that writes what is played, in the format it is opened with."""

import os
import unittest
import wave

from anais_disc.desktop.processes import poll
from harness import wine_session as w

CLICK = os.path.join("sons", "Fx0003.wav")


def read_wav(path):
    """(channels, sample width, rate) and the PCM bytes, with silent frames at either end
    dropped: ALSA periods may pad the capture with silence."""
    with wave.open(path, "rb") as f:
        layout = (f.getnchannels(), f.getsampwidth(), f.getframerate())
        frames = f.readframes(f.getnframes())
    size = layout[0] * layout[1]
    start, end = 0, len(frames) // size * size
    while start < end and not any(frames[start:start + size]):
        start += size
    while end > start and not any(frames[end - size:end]):
        end -= size
    return layout, frames[start:end]


def describe(layout):
    channels, width, rate = layout
    return f"{8 * width}-bit, {channels} channel(s), {rate} Hz"


def wait_for_sound(capture, want):
    """Waits for the capture to equal the samples wanted; gives (layout, samples) of the
    last capture, or None when nothing was captured."""
    # The device writes the WAV header's sizes when Wine closes it after the sound.
    def captured():
        try:
            return read_wav(capture)
        except (OSError, EOFError, wave.Error):
            return None

    def complete():
        found = captured()
        return found if found and found[1] == want else None
    return poll(complete, w.STEP_TIMEOUT) or captured()


class SoundTest(w.WineTest):
    capture = True

    def assert_click_played(self, program):
        """The click sound reached the ALSA device as it is in the disc's WAV file."""
        capture = self.session.capture_path
        want_layout, want = read_wav(os.path.join(self.disc, CLICK))
        got = wait_for_sound(capture, want)
        self.assertIsNotNone(got, f"nothing reached the ALSA file device {capture} "
                             f"after a click; output:\n{program.log_tail()}")
        layout, samples = got
        self.assertEqual(layout, want_layout, f"Wine opened the device as {describe(layout)}; "
                         f"{CLICK} is {describe(want_layout)}")
        if samples != want:
            first = next((i for i, (a, b) in enumerate(zip(samples, want)) if a != b),
                         min(len(samples), len(want)))
            self.fail(f"the captured sound ({len(samples)} bytes of samples) differs from "
                      f"{CLICK}'s ({len(want)} bytes) from byte {first} on")

    def test_click_plays_the_wav_samples_on_the_alsa_device(self):
        program = self.start_program()
        program.wait_windows()
        self.assertFalse(os.path.exists(self.session.capture_path), "a sound played before the first click")
        program.click("secao2_btn")
        self.assert_click_played(program)

    def test_click_plays_from_another_current_directory(self):
        elsewhere = self.session.path("elsewhere")
        os.makedirs(elsewhere, exist_ok=True)
        # After the program has ended, for the other test's look at the device.
        self.addCleanup(lambda: os.path.exists(self.session.capture_path)
                        and os.remove(self.session.capture_path))
        program = self.start_program(cwd=elsewhere)
        program.wait_windows()
        program.click("secao2_btn")
        self.assert_click_played(program)


if __name__ == "__main__":
    unittest.main(verbosity=2)
