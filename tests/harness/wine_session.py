"""The Windows executable under Wine, on a private X screen, for end-to-end tests.

A session is one X screen of 1024 x 768 (xscreen.Screen: its own session bus, so
that Wine autolaunches none; no window manager, no sound server) and one fresh 32-bit
Wine prefix, with HOME beside it in the same temporary folder. Everything the session starts, Wine's server and services included,
is ended in close(), which fails if any process of the prefix outlives it.
"""

import os
import select
import shutil
import signal
import subprocess
import time
import unittest

from anais_disc.desktop import processes
from anais_disc.desktop import xscreen
from anais_disc.desktop.processes import poll
from harness import program as p

# Deadlines for waiting; generous, since Wine is slow to start and the machine may be busy.
BOOT_TIMEOUT = 300
START_TIMEOUT = 120
STEP_TIMEOUT = 60
EXIT_TIMEOUT = 60

CROSS_COMPILER = "i686-w64-mingw32-g++"
# Tells the X windows of a window class (tests/wine/win32_window_ids.cpp).
WINDOW_IDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wine",
                          "win32_window_ids.cpp")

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
    return processes.processes_with(b"WINEPREFIX=" + os.fsencode(prefix))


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


class Session(processes.Started):
    """One X screen and one fresh 32-bit Wine prefix; see the module's text."""

    def __init__(self, capture=False):
        """With capture, sound goes to an ALSA file device: capture_path."""
        self.capture = capture
        self.screen = None
        self.prefix = None
        self.capture_path = None
        self._keeper = None
        self._programs = []
        self._window_ids = None

    @property
    def env(self):
        return self.screen.env

    def path(self, *parts):
        return self.screen.path(*parts)

    def start(self):
        self.screen = xscreen.Screen(prefix="anais-wine-")
        self.screen.start()
        # The caller's own Wine settings do not reach the session.
        for name in [name for name in self.env if name.startswith("WINE")]:
            del self.env[name]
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
        self.screen.run(argv, timeout=timeout)

    def titles_of_class(self, name):
        """{X window id: title (GetWindowTextW)} of the top-level windows of this Win32 class."""
        if self._window_ids is None:
            self._window_ids = self.build_tool(WINDOW_IDS)
        done = subprocess.run(["wine", self._window_ids, name], env=self.env,
                              capture_output=True, timeout=STEP_TIMEOUT)
        if done.returncode != 0:
            raise RuntimeError(f"{WINDOW_IDS} fails: {done.stderr.decode(errors='replace')}")
        rows = (line.split("\t", 1) for line in done.stdout.decode().replace("\r", "").splitlines())
        return {int(wid): title for wid, title in rows}

    def windows_of_class(self, name):
        """The X windows on screen of the top-level windows of this Win32 class."""
        return self.screen.shown(self.titles_of_class(name))

    def build_tool(self, source, libraries=()):
        """Builds a Windows program of the tests into the session; returns its path."""
        if shutil.which(CROSS_COMPILER) is None:
            raise unittest.SkipTest(f"{CROSS_COMPILER} is missing (Debian package "
                                    f"g++-mingw-w64-i686-posix): it builds {source}")
        target = self.path(os.path.splitext(os.path.basename(source))[0] + ".exe")
        built = subprocess.run([CROSS_COMPILER, "-std=c++20", "-O2", "-Wall", "-Wextra", "-static",
                                "-o", target, source, *libraries], capture_output=True,
                               timeout=STEP_TIMEOUT)
        if built.returncode != 0:
            raise RuntimeError(f"{source} does not build: {built.stderr.decode()}")
        return target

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
        if not self.prefix or poll(lambda: not prefix_processes(self.prefix), STEP_TIMEOUT):
            return []
        left = prefix_processes(self.prefix)
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        return left


class WineProgram(p.Program):
    """One run of anais.exe under Wine, from its disc folder as the current directory."""

    start_timeout = START_TIMEOUT
    exit_timeout = EXIT_TIMEOUT
    interval = 0.25

    def __init__(self, session, disc, cwd=None):
        super().__init__(session.screen, disc, cwd)
        self.session = session

    def start(self):
        self.process = self.session.wine([os.path.join(self.disc, "anais.exe")], cwd=self.cwd,
                                         log=self.log)
        return self

    def windows_named(self, title):
        # No window manager: Wine's windows are found in the X tree by their WM_NAME.
        return self.screen.shown_named(title)

    def windows_of(self, role):
        # A window's role is its class on Windows.
        return self.session.windows_of_class(role)

    def title(self, window):
        """The window's own title, as Windows holds it."""
        for role in (p.MAIN_ROLE, p.VIEWER_ROLE):
            titles = self.session.titles_of_class(role)
            if window.id in titles:
                return titles[window.id]
        return None


class WineTest(p.ProgramTest):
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

    def start_program(self, cwd=None):
        """Starts anais.exe (from its disc folder unless `cwd` names another current
        directory); the caller waits for its windows (no page renders here)."""
        return self.run_program(WineProgram(self.session, self.disc, cwd), wait=False)
