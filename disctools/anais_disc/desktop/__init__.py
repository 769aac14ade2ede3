"""A private X desktop for end-to-end tests, benchmarks and the preview sheet.

The X screen of xscreen.py (with its session bus) with openbox, the sound server of
sound.py unless asked for silence, and on request a tint2 panel, all under a temporary
HOME; what the window manager knows of the windows, and recordings of what the sink
plays. Everything started here is ended in close(), also when a test fails half way.
"""

import time

from . import processes, sound, xscreen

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
    """Xvfb + session bus + openbox + PulseAudio (+ tint2) under a private HOME.

    A silent one has no sound server: its programs find none and start none.
    """

    def __init__(self, panel=False, silent=False, prefix="anais-e2e-", size=xscreen.SCREEN_SIZE):
        super().__init__(prefix, size=size)
        self.panel = panel
        self.silent = silent
        self.panel_window = None

    @property
    def needs(self):
        extra = {"openbox": "openbox"}
        if self.panel:
            extra["tint2"] = "tint2"
        return {**xscreen.Screen.needs, **({} if self.silent else sound.needs), **extra}

    def start(self):
        super().start()
        self._start_window_manager()
        if self.silent:
            self.env.update(sound.SILENT)
        else:
            sound.start_server(self)
        if self.panel:
            self._start_panel()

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

    def role(self, wid):
        values = self.property(wid, "WM_WINDOW_ROLE")
        return values[0].strip('"') if values else None

    def clients_with_role(self, role):
        """Managed windows of this role (WM_WINDOW_ROLE) that are on screen."""
        return self.shown(wid for wid in self.clients() if self.role(wid) == role)

    def record(self, name="sink"):
        return sound.Recording(self, self.path(f"{name}-{time.time_ns()}.raw"))
