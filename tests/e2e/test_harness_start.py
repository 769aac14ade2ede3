"""The private X server that scripts start (python3 -m harness.start): what a command
run in it finds, its exit status, the background form, and that nothing outlives it."""

import os
import signal
import subprocess
import sys
import unittest

from anais_disc.desktop import processes
from anais_disc.desktop.processes import poll

TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Prints what the command finds, then reaches the X server and the session bus, as a
# program of the disc does (with Debian's dbus-x11, a client without a bus address on
# an X display would have one autolaunched).
PROBE = ('echo "home=$HOME display=$DISPLAY bus=$DBUS_SESSION_BUS_ADDRESS'
         ' pulse=${PULSE_SERVER:-} wayland=${WAYLAND_DISPLAY:-}";'
         ' xdpyinfo >/dev/null && dbus-send --session --print-reply --dest=org.freedesktop.DBus'
         ' / org.freedesktop.DBus.GetId >/dev/null && echo reached')
# The caller's own session, which the command must not see.
CALLER = {"DISPLAY": ":999", "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus",
          "WAYLAND_DISPLAY": "wayland-9", "PULSE_SERVER": "unix:/nonexistent/pulse"}


def start(*args, **kwargs):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([TESTS, os.path.join(TESTS, "..", "disctools")]), **CALLER)
    return subprocess.run([sys.executable, "-m", "harness.start", *args], env=env,
                          capture_output=True, text=True, timeout=120, **kwargs)


def facts(line):
    return dict(word.split("=", 1) for word in line.split())


def left_behind(home):
    """Live processes that still hold the private HOME, after a moment's grace."""
    marker = f"HOME={home}".encode()
    poll(lambda: not processes.processes_with(marker), 10)
    return processes.processes_with(marker)


class StartTest(unittest.TestCase):
    def test_a_command_finds_its_own_x_server_and_bus_and_nothing_outlives_it(self):
        for kind in ("--bare", "--silent", None):
            with self.subTest(kind=kind):
                done = start(*filter(None, [kind]), "--", "sh", "-c", PROBE)
                self.assertEqual(done.returncode, 0, done.stderr)
                first, reached = done.stdout.split("\n")[:2]
                seen = facts(first)
                self.assertEqual(reached, "reached", done.stdout + done.stderr)
                self.assertNotEqual(seen["display"], CALLER["DISPLAY"])
                self.assertTrue(seen["bus"].startswith("unix:path=" + os.path.dirname(seen["home"])),
                                f"the bus {seen['bus']} is not the screen's own")
                self.assertEqual(seen["wayland"], "")
                self.assertNotEqual(seen["pulse"], CALLER["PULSE_SERVER"])
                self.assertEqual(left_behind(seen["home"]), [], "processes outlived the server")
                self.assertFalse(os.path.exists(os.path.dirname(seen["home"])),
                                 "its temporary folder is left")

    def test_the_exit_status_is_the_commands(self):
        cases = (("exit 0", 0), ("exit 3", 3), ("kill -TERM $$", 128 + 15))
        for script, status in cases:
            with self.subTest(script=script):
                self.assertEqual(start("--bare", "--", "sh", "-c", script).returncode, status)

    def test_bad_use_is_refused(self):
        for args in ((), ("--bare",), ("sh",), ("--silent", "--daemon", "extra")):
            with self.subTest(args=args):
                done = start(*args)
                self.assertEqual(done.returncode, 2)
                self.assertIn("usage:", done.stderr)

    def test_in_the_background_it_lasts_until_killed(self):
        done = start("--bare", "--daemon")
        self.assertEqual(done.returncode, 0, done.stderr)
        # Its lines set up a shell that reaches it; kill $HARNESS_PID ends it.
        shell = subprocess.run(["sh", "-c", done.stdout + PROBE + '; echo "folder=$HARNESS_FOLDER"'
                                ' "pid=$HARNESS_PID"'],
                               capture_output=True, text=True, timeout=60)
        lines = shell.stdout.split("\n")
        self.assertEqual(lines[1], "reached", shell.stdout + shell.stderr)
        seen, named = facts(lines[0]), facts(lines[2])
        self.assertEqual(seen["wayland"], "")
        os.kill(int(named["pid"]), signal.SIGTERM)
        self.assertTrue(poll(lambda: not os.path.exists(named["folder"]), 30),
                        f"{named['folder']} is left after the kill")
        self.assertEqual(left_behind(seen["home"]), [], "processes outlived the server")


if __name__ == "__main__":
    unittest.main(verbosity=2)
