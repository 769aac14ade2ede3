"""A private X desktop for end-to-end tests.

The X screen of xscreen.py with openbox, a bare session bus, the sound server of
sound.py and, on request, a tint2 panel, all under a temporary HOME; what the window
manager knows of the windows, and recordings of what the sink plays. Everything
started here is ended in close(), also when a test fails half way.
"""

import os
import time

import processes
import sound
import xscreen

HERE = os.path.dirname(os.path.abspath(__file__))
# Also read by tools/bench_desktop.sh. It listens on $XDG_RUNTIME_DIR/bus.
BUS_CONFIG = os.path.join(HERE, "session-bus.conf")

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


class Desktop(xscreen.Screen):
    """Xvfb + openbox + session bus + PulseAudio (+ tint2) under a private HOME."""

    def __init__(self, panel=False, size=xscreen.SCREEN_SIZE):
        super().__init__(size=size)
        self.panel = panel
        self.panel_window = None

    @property
    def needs(self):
        extra = {"openbox": "openbox", "dbus-daemon": "dbus-daemon"}
        if self.panel:
            extra["tint2"] = "tint2"
        return {**xscreen.Screen.needs, **sound.needs, **extra}

    def start(self):
        super().start()
        self._start_bus()
        self._start_window_manager()
        sound.start_server(self)
        if self.panel:
            self._start_panel()

    def _start_bus(self):
        # A bare bus: nothing is activated, so nothing outlives the desktop.
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.start_daemon(
            lambda fd: ["dbus-daemon", f"--config-file={BUS_CONFIG}", "--nofork",
                        "--nopidfile", f"--print-address={fd}"], "dbus-daemon", "dbus.log")

    def _start_window_manager(self):
        wm = self.spawn(["openbox", "--sm-disable"], log=self.path("logs", "openbox.log"))
        if not (processes.poll(lambda: self.root_property("_NET_SUPPORTING_WM_CHECK")
                               or wm.status() is not None, 20) and wm.status() is None):
            raise self.failed("openbox", "openbox.log")

    def _start_panel(self):
        config = self.path("tint2rc")
        with open(config, "w") as f:
            f.write(TINT2_CONFIG)
        self.spawn(["tint2", "-c", config], log=self.path("logs", "tint2.log"))
        docks = processes.poll(lambda: [w for w in self.clients()
                                        if "_NET_WM_WINDOW_TYPE_DOCK" in self.window_types(w)],
                               20)
        if not docks:
            raise self.failed("tint2 (a dock window)", "tint2.log")
        self.panel_window = docks[0]

    # -- what the window manager knows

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

    def frame_extents(self, wid):
        """(left, right, top, bottom) of the frame the window manager adds."""
        values = self.property(wid, "_NET_FRAME_EXTENTS")
        return tuple(int(v) for v in values) if values else None

    def clients_named(self, name):
        """Managed windows with this title that are on screen."""
        return self.shown(wid for wid in self.clients() if self.name(wid) == name)

    def record(self, name="sink"):
        return sound.Recording(self, self.path(f"{name}-{time.time_ns()}.raw"))
