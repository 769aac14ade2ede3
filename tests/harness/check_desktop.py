"""Checks the test desktop itself, without the program: python3 -m harness.check_desktop

Starts the whole desktop with a panel, shows an xmessage window and reads its
pixels and frame, plays a WAV made with sox through the null sink and finds it
in the recording, reads the cursor, and makes sure that nothing outlives close().
"""

import os
import subprocess
import sys
import time
import unittest

from anais_disc import desktop
from anais_disc.desktop import processes
from anais_disc.desktop import sound
from anais_disc.desktop import xscreen
from anais_disc.desktop.processes import poll


class DesktopCheck(unittest.TestCase):
    def test_desktop(self):
        with desktop.Desktop(panel=True) as desk:
            groups = [p.pid for p in desk.processes]
            folder = desk.folder
            self.check_panel(desk)
            self.check_window_and_pixels(desk)
            self.check_sound(desk)
            self.assertIsNotNone(desk.cursor(), "the cursor cannot be read")
        left = [pid for pid in groups if processes.group_members(pid)]
        self.assertEqual(left, [], "processes outlived the desktop")
        self.assertFalse(os.path.exists(folder), "the temporary folder stays")

    def check_panel(self, desk):
        panel = desk.window(desk.panel_window)
        self.assertTrue(panel.viewable, panel)
        self.assertEqual(panel.width, xscreen.SCREEN_SIZE[0])

    def check_window_and_pixels(self, desk):
        # A black window with a white label, placed by the window manager.
        note = desk.spawn(["xmessage", "-geometry", "+200+150", "-bg", "black",
                           "-fg", "white", "-xrm", "*Command.background: black",
                           "hello"], log=desk.path("logs", "xmessage.log"))
        found = poll(lambda: desk.clients_named("xmessage"), 20)
        self.assertTrue(found, "xmessage did not show")
        window = found[0]
        left, right, top, bottom = desk.frame_extents(window.id)
        self.assertGreater(top, 0, "openbox decorates xmessage")
        self.assertEqual((window.x - left, window.y - top), (200, 150))
        shot = desk.screenshot()
        self.assertEqual((shot.width, shot.height), xscreen.SCREEN_SIZE)
        self.assertEqual(shot.pixel(window.x + 2, window.y + window.height - 2), (0, 0, 0))
        self.assertNotEqual(shot.pixel(window.x - 1, window.y - 5), (0, 0, 0), "the title bar")
        stacking = desk.stacking()  # the panel lies in the top layer
        self.assertLess(stacking.index(window.id), stacking.index(desk.panel_window))
        desk.move_pointer(window.x + 5, window.y + 5)
        self.assertIsNotNone(desk.cursor())
        desk.park_pointer()
        note.stop()
        self.assertTrue(poll(lambda: not desk.clients_named("xmessage"), 20))

    def check_sound(self, desk):
        wav = desk.path("tone.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav,
                        "synth", "0.12", "sine", "1000", "vol", "0.5"], check=True)
        expected = sound.bursts(*sound.wav_samples(wav))
        self.assertEqual(len(expected), 1, expected)
        recording = desk.record()
        time.sleep(0.3)
        self.assertEqual(recording.bursts_since(0), [], "the null sink is silent at first")
        mark = recording.now()
        started = time.monotonic()
        desk.run(["paplay", wav])
        played = time.monotonic() - started
        found = recording.wait_quiet_burst(mark, 10)
        recording.stop()
        self.assertEqual(len(found), 1, found)
        span = found[0][1] - found[0][0]
        want = expected[0][1] - expected[0][0]
        self.assertAlmostEqual(span, want, delta=0.03)
        print(f"\ntone {want * 1000:.0f} ms, recorded {span * 1000:.0f} ms, "
              f"{(found[0][0] - mark) * 1000:.0f} ms after the mark; paplay took "
              f"{played * 1000:.0f} ms", file=sys.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
