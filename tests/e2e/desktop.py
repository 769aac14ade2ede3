"""A private X desktop for end-to-end tests.

Xvfb, openbox, a bare session bus, a PulseAudio server on a null sink and, on
request, a tint2 panel, all under a temporary HOME; screenshots, window facts,
real XTEST input and recordings of what the sink plays. Everything started here
is ended in close(), also when a test fails half way.
"""

import array
import ctypes
import ctypes.util
import os
import resource
import select
import shutil
import signal
import subprocess
import tempfile
import time
import wave

SCREEN_SIZE = (1024, 768)
# Where the pointer rests between actions: outside every window of the tests.
PARK = (1010, 10)
SINK = "e2e_null"
RATE = 44100

# The programs the desktop runs and the Debian packages that bring them.
PACKAGES = {
    "Xvfb": "xvfb",
    "openbox": "openbox",
    "tint2": "tint2",
    "dbus-daemon": "dbus-daemon",
    "pulseaudio": "pulseaudio",
    "pactl": "pulseaudio-utils",
    "parec": "pulseaudio-utils",
    "xdotool": "xdotool",
    "xwininfo": "x11-utils",
    "xprop": "x11-utils",
    "import": "imagemagick",
    "convert": "imagemagick",
}

# Variables of the caller's own session that must not leak into the desktop.
FOREIGN_VARIABLES = (
    "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
    "PULSE_SERVER", "PULSE_SINK", "SESSION_MANAGER", "GDK_BACKEND",
    "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
)

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

# A bottom panel with a clock only: enough for a dock window that can be seen.
TINT2_CONFIG = """panel_items = C
panel_position = bottom center horizontal
panel_size = 100% 30
panel_layer = top
panel_dock = 0
strut_policy = follow_size
autohide = 0
time1_format = %H:%M
"""


def artifacts_folder():
    """Where failing checks leave their screenshots; kept after the run."""
    folder = os.environ.get("ANAIS_E2E_ARTIFACTS") or os.path.join(
        tempfile.gettempdir(), "anais-e2e-artifacts")
    os.makedirs(folder, exist_ok=True)
    return folder


def poll(probe, timeout, interval=0.1):
    """Calls probe until it returns something true or the deadline passes.

    Returns the last result, so that a failing caller can say what it saw.
    The deadline is a bound on waiting, never a measured expectation.
    """
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result or time.monotonic() > deadline:
            return result
        time.sleep(interval)


class Check:
    """The outcome of a look at the screen: true or false, what was seen, the shot."""

    def __init__(self, ok, detail, shot=None):
        self.ok = ok
        self.detail = detail
        self.shot = shot

    def __bool__(self):
        return self.ok


def missing_packages(programs):
    return sorted({PACKAGES[p] for p in programs if shutil.which(p) is None})


# --- processes ---------------------------------------------------------------

def _child_setup():
    # If the test process is killed outright, its helpers must not outlive it;
    # and a process that a test ends with a crash signal leaves no core file behind.
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGKILL)
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def _group_members(pgid):
    """Live (non-zombie) processes of a process group, read from /proc."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read().decode("ascii", "replace")
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        state, group = fields[0], int(fields[2])
        if group == pgid and state != "Z":
            members.append(int(entry))
    return members


class Spawned:
    """A process started in its own process group, so that its children end with it."""

    def __init__(self, argv, env, cwd=None, log=None, stdout=None, pass_fds=()):
        """stdout and log are file paths; without stdout, output goes to the log."""
        streams = [open(path, "ab") if path else subprocess.DEVNULL
                   for path in (stdout or log, log)]
        try:
            self.popen = subprocess.Popen(
                argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=streams[0],
                stderr=streams[1], pass_fds=pass_fds, start_new_session=True,
                preexec_fn=_child_setup)
        finally:
            for stream in streams:
                if stream is not subprocess.DEVNULL:
                    stream.close()
        self.pid = self.popen.pid
        self._status = None

    def status(self):
        """None while running; else ("exited", code) or ("signal", number).

        The process is not reaped, so its group id stays reserved until stop().
        """
        if self._status is None:
            if self.popen.returncode is not None:
                code = self.popen.returncode
                self._status = ("signal", -code) if code < 0 else ("exited", code)
            else:
                info = os.waitid(os.P_PID, self.pid,
                                 os.WEXITED | os.WNOHANG | os.WNOWAIT)
                if info is not None and info.si_pid == self.pid:
                    if info.si_code == os.CLD_EXITED:
                        self._status = ("exited", info.si_status)
                    else:
                        self._status = ("signal", info.si_status)
        return self._status

    def wait(self, timeout):
        """The exit status, or None if the process still runs at the deadline."""
        return poll(self.status, timeout, interval=0.05)

    def members(self):
        """Live processes of the group: the process itself and children it left behind."""
        return _group_members(self.pid)

    def signal(self, number):
        if self.status() is None:
            os.kill(self.pid, number)

    def stop(self, grace=5.0):
        """Ends the whole group: SIGTERM, then SIGKILL after the grace time."""
        if self.popen.returncode is None:
            for number, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, grace)):
                if not _group_members(self.pid):
                    break
                try:
                    os.killpg(self.pid, number)
                except ProcessLookupError:
                    break
                poll(lambda: not _group_members(self.pid), wait, interval=0.05)
            self.popen.wait()
        return self.status()


# --- pictures ----------------------------------------------------------------

class Image:
    """An RGB picture read from a binary PPM."""

    def __init__(self, width, height, data):
        self.width = width
        self.height = height
        self.data = data

    @classmethod
    def from_ppm(cls, blob):
        tokens, at = [], 0
        while len(tokens) < 4:
            while blob[at:at + 1].isspace():
                at += 1
            if blob[at:at + 1] == b"#":
                at = blob.index(b"\n", at)
                continue
            start = at
            while not blob[at:at + 1].isspace():
                at += 1
            tokens.append(blob[start:at])
        if tokens[0] != b"P6":
            raise ValueError(f"not a binary PPM: {tokens[0]!r}")
        width, height, maxval = (int(t) for t in tokens[1:])
        pixels = blob[at + 1:]
        if maxval > 255:  # 16-bit samples, big-endian: keep the high bytes
            pixels = pixels[0::2]
        return cls(width, height, bytes(pixels[:width * height * 3]))

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"pixel ({x}, {y}) outside {self.width} x {self.height}")
        at = (y * self.width + x) * 3
        return tuple(self.data[at:at + 3])

    def save(self, name):
        """Writes the picture as PNG to the artifacts folder and returns the path."""
        base = os.path.join(artifacts_folder(), f"{name}-{os.getpid()}-{time.time_ns()}")
        with open(base + ".ppm", "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height) + self.data)
        if subprocess.run(["convert", base + ".ppm", base + ".png"],
                          capture_output=True).returncode == 0:
            os.remove(base + ".ppm")
            return base + ".png"
        return base + ".ppm"


_pictures = {}


def decode_picture(path):
    """A picture file decoded by ImageMagick (a JPEG is decoded as libjpeg does)."""
    if path not in _pictures:
        blob = subprocess.run(["convert", path, "-depth", "8", "ppm:-"],
                              check=True, capture_output=True).stdout
        _pictures[path] = Image.from_ppm(blob)
    return _pictures[path]


def colour(text):
    """'#RRGGBB' as a tuple."""
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def close_to(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def hex_colour(rgb):
    return "#%02X%02X%02X" % tuple(rgb)


# --- windows -----------------------------------------------------------------

class Window:
    """What xwininfo reports about one window."""

    def __init__(self, wid, info):
        self.id = wid
        self.x = int(info["Absolute upper-left X"])
        self.y = int(info["Absolute upper-left Y"])
        self.width = int(info["Width"])
        self.height = int(info["Height"])
        self.map_state = info["Map State"]
        self.override_redirect = info.get("Override Redirect State") == "yes"

    @property
    def geometry(self):
        return (self.x, self.y, self.width, self.height)

    @property
    def viewable(self):
        return self.map_state == "IsViewable"

    def __repr__(self):
        return (f"<window 0x{self.id:x} {self.width}x{self.height}+{self.x}+{self.y}"
                f" {self.map_state}>")


def _xprop_values(text):
    """The values after '=' or '#' of an xprop line, as a list of strings."""
    for mark in (" = ", " # ", "= ", "# "):
        if mark in text:
            rest = text.split(mark, 1)[1].strip()
            return [v.strip() for v in rest.split(",") if v.strip()]
    return []


# --- sound -------------------------------------------------------------------

def wav_samples(path):
    """A WAV file's PCM as mono samples scaled to 16 bits, and its rate."""
    with wave.open(path, "rb") as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        frames = w.readframes(w.getnframes())
    if width == 1:
        values = [(b - 128) * 256 for b in frames]
    elif width == 2:
        values = array.array("h", frames)
    else:
        raise ValueError(f"{path}: {8 * width}-bit samples are not read here")
    mono = [sum(values[i:i + channels]) // channels
            for i in range(0, len(values) - channels + 1, channels)]
    return mono, rate


def bursts(samples, rate, threshold=330, block_ms=5, gap_ms=40):
    """Stretches of sound: (start s, end s, energy) where 5 ms block peaks pass the threshold.

    Blocks closer than gap_ms are one burst. The threshold is about 1 % of full scale.
    """
    block = max(1, rate * block_ms // 1000)
    found = []
    for start in range(0, len(samples), block):
        chunk = samples[start:start + block]
        if max(abs(v) for v in chunk) < threshold:
            continue
        t0, t1 = start / rate, (start + len(chunk)) / rate
        energy = sum(v * v for v in chunk) / rate
        if found and t0 - found[-1][1] <= gap_ms / 1000:
            found[-1] = (found[-1][0], t1, found[-1][2] + energy)
        else:
            found.append((t0, t1, energy))
    return found


class Recording:
    """What the null sink plays, recorded from its monitor as 16-bit mono."""

    def __init__(self, desktop, path):
        self.path = path
        self.process = desktop.spawn(
            ["parec", "--latency-msec=10", f"--device={SINK}.monitor",
             "--format=s16le", f"--rate={RATE}", "--channels=1", "--raw"],
            stdout=path, log=path + ".log")
        if not poll(lambda: os.path.getsize(path) > 0, 20):
            with open(path + ".log", errors="replace") as f:
                raise RuntimeError(f"parec records nothing: {f.read()[-500:]}")

    def now(self):
        """Seconds recorded so far: a mark to tell before from after."""
        return os.path.getsize(self.path) / (2 * RATE)

    def samples(self):
        with open(self.path, "rb") as f:
            data = f.read()
        return array.array("h", data[:len(data) // 2 * 2])

    def bursts_since(self, mark):
        """Bursts that go on past the mark, with times from the recording's start."""
        return [b for b in bursts(self.samples(), RATE) if b[1] > mark]

    def wait_quiet_burst(self, mark, timeout, quiet=0.4):
        """Waits until a burst after the mark has been followed by `quiet` s of silence."""
        def settled():
            found = self.bursts_since(mark)
            return found if found and self.now() - found[-1][1] >= quiet else None
        return poll(settled, timeout) or self.bursts_since(mark)

    def stop(self):
        self.process.stop()


# --- the desktop -------------------------------------------------------------

class Started:
    """A context of processes: start() on entry, close() on exit, close() also when
    start() fails half-way."""

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()


class Desktop(Started):
    """Xvfb + openbox + session bus + PulseAudio (+ tint2) under a private HOME."""

    def __init__(self, panel=False):
        self.panel = panel
        self.processes = []
        self.folder = None
        self.env = None
        self.display = None
        self.panel_window = None
        self._cursor_reader = None

    # -- start and stop

    def start(self):
        needed = [p for p in PACKAGES if self.panel or p != "tint2"]
        missing = missing_packages(needed)
        if missing:
            raise RuntimeError("missing Debian packages: " + " ".join(missing))
        self.folder = tempfile.mkdtemp(prefix="anais-e2e-")
        home = self.path("home")
        runtime = self.path("runtime")
        for folder in (home, runtime, self.path("logs")):
            os.makedirs(folder, mode=0o700)
        self.env = {k: v for k, v in os.environ.items() if k not in FOREIGN_VARIABLES}
        self.env.update(
            HOME=home,
            XDG_CONFIG_HOME=os.path.join(home, ".config"),
            XDG_CACHE_HOME=os.path.join(home, ".cache"),
            XDG_DATA_HOME=os.path.join(home, ".local", "share"),
            XDG_RUNTIME_DIR=runtime,
        )
        self._start_bus()
        self._start_x()
        self._start_window_manager()
        self._start_sound()
        if self.panel:
            self._start_panel()

    def close(self):
        for process in reversed(self.processes):
            process.stop()
        self.processes = []
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def spawn(self, argv, env=None, cwd=None, log=None, stdout=None, pass_fds=()):
        """Starts a process that close() will end, with the desktop's environment."""
        process = Spawned(argv, env or self.env, cwd=cwd, log=log, stdout=stdout,
                          pass_fds=pass_fds)
        self.processes.append(process)
        return process

    def _failed(self, what, log):
        """An error for a helper that did not start, with its log's end: close() removes logs."""
        try:
            with open(self.path("logs", log), errors="replace") as f:
                tail = "".join(f.readlines()[-10:])
        except OSError:
            tail = ""
        return RuntimeError(f"{what} did not start; its output:\n{tail}")

    def _read_fd_line(self, fd, what, log, timeout=20):
        # The whole line before the pipe is closed: Xvfb writes the number and the
        # newline in two writes, and dies if the second one finds the pipe closed.
        data = b""
        deadline = time.monotonic() + timeout
        while not data.endswith(b"\n"):
            ready, _, _ = select.select([fd], [], [], max(0, deadline - time.monotonic()))
            chunk = os.read(fd, 4096) if ready else b""
            if not chunk:
                break
            data += chunk
        os.close(fd)
        line = data.decode().strip()
        if not data.endswith(b"\n") or not line:
            raise self._failed(what, log)
        return line

    def _start_bus(self):
        # A bare bus: nothing is activated, so nothing outlives the desktop.
        socket = self.path("runtime", "bus")
        config = self.path("bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG.format(socket=socket))
        r, w = os.pipe()
        self.spawn(["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile",
                    f"--print-address={w}"], log=self.path("logs", "dbus.log"),
                   pass_fds=(w,))
        os.close(w)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._read_fd_line(r, "dbus-daemon", "dbus.log")

    def _start_x(self):
        r, w = os.pipe()
        width, height = SCREEN_SIZE
        self.spawn(["Xvfb", "-displayfd", str(w), "-screen", "0", f"{width}x{height}x24",
                    "-nolisten", "tcp", "-noreset"],
                   log=self.path("logs", "xvfb.log"), pass_fds=(w,))
        os.close(w)
        self.display = ":" + self._read_fd_line(r, "Xvfb", "xvfb.log")
        self.env["DISPLAY"] = self.display

    def _start_window_manager(self):
        wm = self.spawn(["openbox", "--sm-disable"], log=self.path("logs", "openbox.log"))
        if not (poll(lambda: self.root_property("_NET_SUPPORTING_WM_CHECK") or wm.status() is not None,
                     20) and wm.status() is None):
            raise self._failed("openbox", "openbox.log")

    def _start_sound(self):
        socket = self.path("runtime", "pulse.sock")
        env = dict(self.env)
        del env["DISPLAY"]
        self.spawn(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                    "--use-pid-file=no",
                    "-L", f"module-native-protocol-unix socket={socket} auth-anonymous=1",
                    "-L", f"module-null-sink sink_name={SINK} norewinds=1"],
                   env=env, log=self.path("logs", "pulseaudio.log"))
        self.env["PULSE_SERVER"] = "unix:" + socket
        if not poll(lambda: self.run(["pactl", "info"], check=False) is not None, 20):
            raise self._failed("pulseaudio", "pulseaudio.log")
        self.run(["pactl", "set-default-sink", SINK])

    def _start_panel(self):
        config = self.path("tint2rc")
        with open(config, "w") as f:
            f.write(TINT2_CONFIG)
        self.spawn(["tint2", "-c", config], log=self.path("logs", "tint2.log"))
        docks = poll(lambda: [w for w in self.clients()
                              if "_NET_WM_WINDOW_TYPE_DOCK" in self.window_types(w)], 20)
        if not docks:
            raise self._failed("tint2 (a dock window)", "tint2.log")
        self.panel_window = docks[0]

    # -- running X tools

    def run(self, argv, check=True):
        """Runs a tool on the desktop; its output, or None if it failed and check is off."""
        done = subprocess.run(argv, env=self.env, capture_output=True, timeout=60)
        if done.returncode != 0:
            if check:
                raise RuntimeError(f"{' '.join(argv)} failed: "
                                   f"{done.stderr.decode(errors='replace').strip()}")
            return None
        return done.stdout.decode(errors="replace")

    def root_property(self, name):
        out = self.run(["xprop", "-root", name], check=False) or ""
        return _xprop_values(out)

    def property(self, wid, name):
        out = self.run(["xprop", "-id", str(wid), name], check=False) or ""
        return _xprop_values(out)

    def clients(self):
        """The windows the window manager manages, oldest first."""
        return [int(v, 16) for v in self.root_property("_NET_CLIENT_LIST")]

    def stacking(self):
        """Managed windows from bottom to top."""
        return [int(v, 16) for v in self.root_property("_NET_CLIENT_LIST_STACKING")]

    def name(self, wid):
        for prop in ("_NET_WM_NAME", "WM_NAME"):
            values = self.property(wid, prop)
            if values:
                return ", ".join(values).strip('"')
        return None

    def window_types(self, wid):
        return self.property(wid, "_NET_WM_WINDOW_TYPE")

    def window_state(self, wid):
        return self.property(wid, "_NET_WM_STATE")

    def frame_extents(self, wid):
        """(left, right, top, bottom) of the frame the window manager adds."""
        values = self.property(wid, "_NET_FRAME_EXTENTS")
        return tuple(int(v) for v in values) if values else None

    def window(self, wid):
        """Facts about a window, or None if it no longer exists."""
        out = self.run(["xwininfo", "-id", str(wid)], check=False)
        if out is None:
            return None
        info = {}
        for line in out.splitlines():
            key, sep, value = line.strip().partition(": ")
            if sep:
                info[key] = value.strip()
        return Window(wid, info)

    def frame(self, wid):
        """The window that the window manager put around a client, or None."""
        out = self.run(["xwininfo", "-tree", "-id", str(wid)], check=False) or ""
        for line in out.splitlines():
            if "Parent window id:" in line:
                parent = int(line.split("Parent window id:")[1].split()[0], 16)
                if "(the root window)" in line:
                    return None
                return self.window(parent)
        return None

    def clients_named(self, name):
        """Managed windows with this title that are on screen."""
        found = []
        for wid in self.clients():
            if self.name(wid) == name:
                window = self.window(wid)
                if window is not None and window.viewable:
                    found.append(window)
        return found

    def top_level_windows(self):
        """Ids of the root window's children (frames, override-redirect windows)."""
        out = self.run(["xwininfo", "-root", "-children"])
        ids = []
        for line in out.splitlines():
            word = line.strip().split(" ", 1)[0]
            if word.startswith("0x") and "(the root window)" not in line:
                ids.append(int(word, 16))
        return ids

    def popups(self):
        """Override-redirect windows on screen (tooltips, menus)."""
        found = []
        for wid in self.top_level_windows():
            window = self.window(wid)
            if window and window.viewable and window.override_redirect:
                found.append(window)
        return found

    # -- screen and input

    def screenshot(self):
        blob = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                              env=self.env, capture_output=True, check=True).stdout
        return Image.from_ppm(blob)

    def xdotool(self, *args):
        self.run(["xdotool", *[str(a) for a in args]])

    def pointer(self):
        out = self.run(["xdotool", "getmouselocation", "--shell"])
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"])

    def move_pointer(self, x, y):
        # xdotool's own --sync waits for ever when the pointer is already there.
        self.xdotool("mousemove", x, y)
        if not poll(lambda: self.pointer() == (x, y), 10, interval=0.01):
            raise RuntimeError(f"the pointer does not move to ({x}, {y})")

    def click(self, *points, delay=0.0):
        """Left clicks at each point in turn with XTEST events, `delay` s apart.

        One xdotool run, so that the delay is not stretched by starting tools.
        The pointer stays on the last point.
        """
        args = []
        for x, y in points:
            if args:
                args += ["sleep", delay]
            args += ["mousemove", x, y, "click", 1]
        self.xdotool(*args)

    def park_pointer(self):
        self.move_pointer(*PARK)

    def cursor(self):
        """The pointer's current cursor: (name, hash of its image); None if unreadable."""
        if self._cursor_reader is None:
            self._cursor_reader = _CursorReader.load()
        if not self._cursor_reader:
            return None
        return self._cursor_reader.read(self.display)

    def record(self, name="sink"):
        return Recording(self, self.path(f"{name}-{time.time_ns()}.raw"))


class _XFixesCursorImage(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_short), ("y", ctypes.c_short),
        ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
        ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
        ("cursor_serial", ctypes.c_ulong),
        ("pixels", ctypes.POINTER(ctypes.c_ulong)),
        ("atom", ctypes.c_ulong),
        ("name", ctypes.c_char_p),
    ]


class _CursorReader:
    """Reads the current cursor through the XFixes extension (libX11 and libXfixes)."""

    def __init__(self, x11, xfixes):
        self.x11 = x11
        self.xfixes = xfixes
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XFree.argtypes = [ctypes.c_void_p]
        xfixes.XFixesQueryVersion.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(ctypes.c_int)]
        xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_XFixesCursorImage)
        xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]

    @classmethod
    def load(cls):
        libraries = []
        for name, fallback in (("X11", "libX11.so.6"), ("Xfixes", "libXfixes.so.3")):
            try:
                libraries.append(ctypes.CDLL(ctypes.util.find_library(name) or fallback))
            except OSError:
                return False
        return cls(*libraries)

    def read(self, display):
        dpy = self.x11.XOpenDisplay(display.encode())
        if not dpy:
            return None
        try:
            major, minor = ctypes.c_int(5), ctypes.c_int(0)
            if not self.xfixes.XFixesQueryVersion(dpy, ctypes.byref(major), ctypes.byref(minor)):
                return None
            image = self.xfixes.XFixesGetCursorImage(dpy)
            if not image:
                return None
            try:
                c = image.contents
                pixels = tuple(c.pixels[i] & 0xFFFFFFFF for i in range(c.width * c.height))
                name = c.name.decode() if major.value >= 2 and c.name else ""
                return name, hash((c.width, c.height, c.xhot, c.yhot, pixels))
            finally:
                self.x11.XFree(image)
        finally:
            self.x11.XCloseDisplay(dpy)
