"""The desktop's panel (tint2) and the program's taskbar watcher, as the tests see them."""

import os

from anais_disc.desktop import processes

HIDDEN = ("IsUnMapped", "IsUnviewable")


def state(desktop):
    """The panel window's map state, or "destroyed"."""
    window = desktop.window(desktop.panel_window)
    return window.map_state if window else "destroyed"


def watchers(desktop, disc):
    """Live processes of the disc's taskbar watcher on this desktop."""
    helper = os.path.realpath(os.path.join(disc, "anais-watcher"))
    return [pid for pid in processes.processes_with(f"DISPLAY={desktop.display}".encode())
            if processes.process_group(pid) is not None and exe(pid) == helper]


def exe(pid):
    """The path of a process's executable, or None when it is gone."""
    try:
        return os.readlink(f"/proc/{pid}/exe")
    except OSError:
        return None
