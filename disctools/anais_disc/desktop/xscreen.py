"""An X screen of its own for end-to-end tests: Xvfb and a bare session bus in a
sandbox, window facts from the X server, screenshots, real XTEST input and the current
cursor."""

import ctypes
import ctypes.util
import os
import re
import subprocess

from . import processes
from . import picture

# The bare session bus; it listens on $XDG_RUNTIME_DIR/bus.
BUS_CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "session-bus.conf")

SCREEN_SIZE = (1024, 768)
# Where the pointer rests between actions: outside every window of the tests.
PARK = (1010, 10)

TREE_LINE = re.compile(r'^\s*(0x[0-9a-f]+) "(.*)": \(')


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


class Screen(processes.Sandbox):
    """Xvfb at SCREEN_SIZE x 24 on a free display, without window manager, in a sandbox.

    With a session bus of its own: a program on an X display that finds no bus address
    has one autolaunched (dbus-launch, with Debian's dbus-x11), and that bus would
    outlive the screen.
    """

    needs = {
        "Xvfb": "xvfb",
        "dbus-daemon": "dbus-daemon",
        "xdotool": "xdotool",
        "xwininfo": "x11-utils",
        "xprop": "x11-utils",
        "import": "imagemagick",
        "convert": "imagemagick",
    }

    def __init__(self, prefix="anais-e2e-", size=SCREEN_SIZE):
        super().__init__(prefix)
        self.size = size
        self.display = None
        self._cursor_reader = None

    def start(self):
        super().start()
        self._start_bus()
        width, height = self.size
        self.display = ":" + self.start_daemon(
            lambda fd: ["Xvfb", "-displayfd", str(fd), "-screen", "0", f"{width}x{height}x24",
                        "-nolisten", "tcp", "-noreset"], "Xvfb", "xvfb.log")
        self.env["DISPLAY"] = self.display

    def _start_bus(self):
        # A bare bus: nothing is activated, so nothing outlives the screen.
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.start_daemon(
            lambda fd: ["dbus-daemon", f"--config-file={BUS_CONFIG}", "--nofork",
                        "--nopidfile", f"--print-address={fd}"], "dbus-daemon", "dbus.log")

    # -- window facts

    def root_property(self, name):
        out = self.run(["xprop", "-root", name], check=False) or ""
        return _xprop_values(out)

    def property(self, wid, name):
        out = self.run(["xprop", "-id", str(wid), name], check=False) or ""
        return _xprop_values(out)

    def window_types(self, wid):
        return self.property(wid, "_NET_WM_WINDOW_TYPE")

    def window_state(self, wid):
        return self.property(wid, "_NET_WM_STATE")

    def transient_for(self, wid):
        """The window that this one is transient for (WM_TRANSIENT_FOR), or None."""
        out = self.run(["xprop", "-id", str(wid), "WM_TRANSIENT_FOR"], check=False) or ""
        words = out.split("#", 1)[1].split() if "#" in out else []
        return int(words[0], 16) if words else None

    def window(self, wid):
        """Facts about a window, or None if it no longer exists."""
        out = self.run(["xwininfo", "-id", str(wid)], check=False)
        if out is None:
            return None
        return Window(wid, self._facts(out))

    def facts(self, wid):
        """Every 'key: value' line that xwininfo prints for the window."""
        return self._facts(self.run(["xwininfo", "-id", str(wid)]))

    @staticmethod
    def _facts(out):
        info = {}
        for line in out.splitlines():
            key, sep, value = line.strip().partition(": ")
            if sep:
                info[key] = value.strip()
        return info

    def frame(self, wid):
        """The window that a window manager put around a client, or None."""
        out = self.run(["xwininfo", "-tree", "-id", str(wid)], check=False) or ""
        for line in out.splitlines():
            if "Parent window id:" in line:
                parent = int(line.split("Parent window id:")[1].split()[0], 16)
                if "(the root window)" in line:
                    return None
                return self.window(parent)
        return None

    def top_level_windows(self):
        """Ids of the root window's children (frames, override-redirect windows)."""
        out = self.run(["xwininfo", "-root", "-children"])
        ids = []
        for line in out.splitlines():
            word = line.strip().split(" ", 1)[0]
            if word.startswith("0x") and "(the root window)" not in line:
                ids.append(int(word, 16))
        return ids

    def stacking(self):
        """The root window's children from bottom to top (xwininfo lists the top first)."""
        return list(reversed(self.top_level_windows()))

    def shown(self, wids):
        """The windows of these ids that are on screen."""
        windows = (self.window(wid) for wid in wids)
        return [w for w in windows if w is not None and w.viewable]

    def popups(self):
        """Override-redirect windows on screen (tooltips, menus)."""
        return [w for w in self.shown(self.top_level_windows()) if w.override_redirect]

    def tree(self):
        """(id, name) of every named window under the root, as xwininfo lists them."""
        out = self.run(["xwininfo", "-root", "-tree"])
        return [(int(m.group(1), 16), m.group(2))
                for m in map(TREE_LINE.match, out.splitlines()) if m]

    def shown_named(self, name):
        """Windows with this name (WM_NAME) that are on screen, at any depth."""
        return self.shown(wid for wid, title in self.tree() if title == name)

    # -- screen and input

    def screenshot(self):
        blob = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                              env=self.env, capture_output=True, check=True).stdout
        return picture.Image.from_ppm(blob)

    def xdotool(self, *args):
        self.run(["xdotool", *[str(a) for a in args]])

    def pointer(self):
        """The pointer's position, or None when xdotool cannot tell it."""
        # xdotool also reads the window under the pointer, which fails when that window
        # goes away meanwhile, as after a click on the exit button.
        out = self.run(["xdotool", "getmouselocation", "--shell"], check=False)
        if out is None:
            return None
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"])

    def move_pointer(self, x, y):
        # xdotool's own --sync waits for ever when the pointer is already there.
        self.xdotool("mousemove", x, y)
        if not processes.poll(lambda: self.pointer() == (x, y), 10, interval=0.01):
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
