"""The Windows executable under Wine, on a private X screen, for end-to-end tests.

A session is one Xvfb screen of 1024 x 768 (from the end-to-end tests' desktop.py,
without window manager, bus or sound server) and one fresh 32-bit Wine prefix, with
HOME beside it in the same temporary folder. Everything the session starts, Wine's
server and services included, is ended in close(), which fails if any process of
the prefix outlives it.
"""

import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.append(os.path.normpath(os.path.join(HERE, "..", "e2e")))

import desktop as d  # noqa: E402
import program as p  # noqa: E402

# Deadlines for waiting; generous, since Wine is slow to start and the machine may be busy.
BOOT_TIMEOUT = 300
START_TIMEOUT = 120
STEP_TIMEOUT = 60
EXIT_TIMEOUT = 60

PACKAGES = {
    "wine": "wine wine32:i386",
    "wineserver": "wine",
    "Xvfb": "xvfb",
    "xdotool": "xdotool",
    "xwininfo": "x11-utils",
    "xprop": "x11-utils",
    "import": "imagemagick",
    "convert": "imagemagick",
}
CROSS_COMPILER = "i686-w64-mingw32-g++"

# No Mono, Gecko or menu entries; no debugger, so that a crash ends a program at once
# instead of leaving it in a dialog.
DLL_OVERRIDES = "mscoree=;mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
# Sessions that do not listen to the sound keep Wine away from every sound system.
NO_AUDIO = ";winealsa.drv,winepulse.drv,wineoss.drv=d"

# An ALSA device that writes what is played to a file, in the format it is opened with,
# behind a WAV header that names that format.
ASOUNDRC = """pcm.!default {{
    type file
    slave.pcm "null"
    file "{capture}"
    format "wav"
}}
"""

WINDOW_LINE = re.compile(r'^\s*(0x[0-9a-f]+) "(.*)": \(')


def require_wine():
    """Skips the calling test class when Wine is not installed."""
    if shutil.which("wine") is None or shutil.which("wineserver") is None:
        raise unittest.SkipTest("Wine is not installed (Debian packages wine and wine32:i386, "
                                "after dpkg --add-architecture i386)")


def disc_folder():
    folder = os.environ.get("ANAIS_WIN_DISC")
    if not folder:
        raise AssertionError("ANAIS_WIN_DISC is not set: it names the Windows disc folder "
                             "(tools/build_windows.sh makes BUILD_DIR/disc)")
    if not os.path.isfile(os.path.join(folder, "anais.exe")):
        raise AssertionError(f"no anais.exe in {folder}: run tools/build_windows.sh first")
    return folder


def prefix_processes(prefix):
    """Live processes whose environment names this Wine prefix (wineserver included)."""
    mark = b"\0WINEPREFIX=" + os.fsencode(prefix) + b"\0"
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                environ = b"\0" + f.read()
        except OSError:
            continue
        if mark in environ:
            found.append(int(entry))
    return found


def _read_until(stream, wanted, timeout):
    """Reads a pipe until a line holds `wanted`; False at the deadline or its end."""
    deadline = time.monotonic() + timeout
    seen = b""
    while wanted not in seen:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            return False
        chunk = os.read(stream.fileno(), 4096)
        if not chunk:
            return False
        seen += chunk
    return True


class Screen(d.Desktop):
    """The end-to-end desktop reduced to its X server: Wine places its windows itself."""

    def start(self):
        missing = sorted({PACKAGES[t] for t in PACKAGES if shutil.which(t) is None})
        if missing:
            raise RuntimeError("missing Debian packages: " + " ".join(missing))
        self.folder = tempfile.mkdtemp(prefix="anais-wine-")
        for folder in ("home", "runtime", "logs"):
            os.makedirs(self.path(folder), mode=0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in d.FOREIGN_VARIABLES and not k.startswith("WINE")}
        self.env.update(HOME=self.path("home"), XDG_RUNTIME_DIR=self.path("runtime"))
        self._start_x()

    def tree(self):
        """(id, name) of every window under the root, as xwininfo lists them."""
        out = self.run(["xwininfo", "-root", "-tree"])
        return [(int(m.group(1), 16), m.group(2))
                for m in map(WINDOW_LINE.match, out.splitlines()) if m]

    def shown_named(self, name):
        """Windows with this name (WM_NAME) that are on screen, at any depth."""
        found = []
        for wid, title in self.tree():
            if title == name:
                window = self.window(wid)
                if window is not None and window.viewable:
                    found.append(window)
        return found

    def stacking(self):
        """The root window's children from bottom to top (xwininfo lists the top first)."""
        return list(reversed(self.top_level_windows()))

    def facts(self, wid):
        """Every 'key: value' line that xwininfo prints for the window."""
        out = self.run(["xwininfo", "-id", str(wid)])
        return dict(line.strip().split(": ", 1) for line in out.splitlines()
                    if ": " in line)


class Session(d.Started):
    """One Xvfb screen and one fresh 32-bit Wine prefix; see the module's text."""

    def __init__(self, capture=False):
        """With capture, sound goes to an ALSA file device: capture_path."""
        self.capture = capture
        self.screen = None
        self.prefix = None
        self.capture_path = None
        self._keeper = None
        self._programs = []

    @property
    def env(self):
        return self.screen.env

    def path(self, *parts):
        return self.screen.path(*parts)

    def start(self):
        self.screen = Screen()
        self.screen.start()
        self.prefix = self.path("prefix")
        self.env.update(WINEPREFIX=self.prefix, WINEARCH="win32", WINEDEBUG="-all",
                        WINEDLLOVERRIDES=DLL_OVERRIDES + ("" if self.capture else NO_AUDIO))
        self.run(["wineboot", "-i"], timeout=BOOT_TIMEOUT)
        # A program that lives as long as the session keeps Wine's server and services
        # up: started again for every program, they come back without their RPC
        # service, and every window then waits for it. Nothing else starts before it
        # answers: a Wine program started while it still comes up may hang for ever.
        self._keeper = subprocess.Popen(
            ["wine", "cmd.exe"], env=self.env, stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
        self._keeper.stdin.write(b"echo keeper-ready\r\n")
        self._keeper.stdin.flush()
        if not _read_until(self._keeper.stdout, b"keeper-ready\r", STEP_TIMEOUT):
            raise RuntimeError("Wine's cmd.exe does not start")
        if self.capture:
            self.capture_path = self.path("capture.wav")
            with open(os.path.join(self.env["HOME"], ".asoundrc"), "w") as f:
                f.write(ASOUNDRC.format(capture=self.capture_path))
            self.set_registry(r"HKCU\Software\Wine\Drivers", "Audio", "alsa")

    def run(self, argv, timeout=STEP_TIMEOUT):
        """Runs a command in the session to its end; fails if it fails."""
        done = subprocess.run(argv, env=self.env, capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=timeout)
        if done.returncode != 0:
            raise RuntimeError(f"{' '.join(argv)} failed ({done.returncode}): "
                               f"{done.stderr.decode(errors='replace').strip()[-800:]}")

    def set_registry(self, key, name, value):
        self.run(["wine", "reg", "add", key, "/v", name, "/d", value, "/f"])

    def wine(self, argv, cwd=None, log=None):
        """Starts a Windows program under Wine; close() ends it."""
        process = self.screen.spawn(["wine", *argv], cwd=cwd, log=log)
        self._programs.append(process)
        return process

    def copy_disc(self):
        """A copy of the Windows disc folder inside the session, safe from rebuilds."""
        target = self.path("disc")
        shutil.copytree(disc_folder(), target)
        return target

    def close(self):
        if self.screen is None:
            return
        try:
            if self._keeper:
                self._keeper.stdin.close()
            if self.prefix and os.path.isdir(self.prefix):
                subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True,
                               timeout=STEP_TIMEOUT)
            for process in self._programs:
                process.stop()
            if self._keeper:
                try:
                    self._keeper.wait(STEP_TIMEOUT)
                except subprocess.TimeoutExpired:
                    self._keeper.kill()
                    self._keeper.wait()
            left = self._end_leftovers()
        finally:
            screen, self.screen = self.screen, None
            screen.close()
        if left:
            raise AssertionError(f"processes of the Wine prefix outlived the session: {left}")

    def _end_leftovers(self):
        """Kills what is left of the prefix after Wine's own shutdown; returns those pids."""
        if not self.prefix or d.poll(lambda: not prefix_processes(self.prefix), STEP_TIMEOUT):
            return []
        left = prefix_processes(self.prefix)
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        return left


class Program:
    """One run of anais.exe under Wine, from its disc folder as the current directory."""

    def __init__(self, session, disc):
        self.screen = session.screen
        self.disc = disc
        self.log = session.path("logs", f"anais-{time.time_ns()}.log")
        self.process = session.wine(["anais.exe"], cwd=disc, log=self.log)

    def log_tail(self, lines=15):
        try:
            with open(self.log, errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except OSError:
            return ""

    def main_window(self):
        found = self.screen.shown_named("fPrinc")
        return found[0] if len(found) == 1 else None

    def viewers(self):
        return self.screen.shown_named("html_form")

    def wait_windows(self):
        """Waits for the main window and one viewer on screen; returns both."""
        def probe():
            status = self.process.status()
            if status is not None:
                raise AssertionError(f"anais.exe ended ({status[0]} {status[1]}) before its "
                                     f"windows showed; its output:\n{self.log_tail()}")
            main, viewers = self.main_window(), self.viewers()
            return (main, viewers[0]) if main and len(viewers) == 1 else None
        found = d.poll(probe, START_TIMEOUT, interval=0.25)
        if not found:
            raise AssertionError(f"no window 'fPrinc' with one 'html_form' on screen after "
                                 f"{START_TIMEOUT} s; windows: {self.screen.tree()}\n"
                                 f"output:\n{self.log_tail()}")
        return found

    def click(self, name):
        """A real click (XTEST) in the middle of a button; the pointer is parked after."""
        main = self.main_window()
        if main is None:
            raise AssertionError(f"no main window to click {name} on")
        x, y = p.BUTTONS[name].rect.centre
        self.screen.click((main.x + x, main.y + y))
        self.screen.park_pointer()

    def exit_status(self):
        """Waits for the process to end; ("exited", code), ("signal", n), or None."""
        return self.process.wait(EXIT_TIMEOUT)


class WineTest(unittest.TestCase):
    """A test class with a session of its own (and a copy of the disc in it)."""

    capture = False

    @classmethod
    def setUpClass(cls):
        require_wine()
        disc_folder()
        cls.session = Session(capture=cls.capture).__enter__()
        cls.addClassCleanup(cls.session.close)
        cls.screen = cls.session.screen
        cls.disc = cls.session.copy_disc()

    def start_program(self):
        program = Program(self.session, self.disc)
        self.addCleanup(program.process.stop)
        return program

    def expect(self, check):
        """Fails with what was seen and the screenshot's path."""
        if not check:
            shot = check.shot.save(self.id().rsplit(".", 1)[-1]) if check.shot else "none"
            self.fail(f"{check.detail}\nscreenshot: {shot}")
