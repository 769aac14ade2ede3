"""The desktop's panel (tint2) and the program's taskbar watcher, as the tests see them."""

import os

HIDDEN = ("IsUnMapped", "IsUnviewable")


def state(desktop):
    """The panel window's map state, or "destroyed"."""
    window = desktop.window(desktop.panel_window)
    return window.map_state if window else "destroyed"


def watchers(desktop, disc):
    """Live processes of the disc's taskbar watcher on this desktop."""
    helper = os.path.realpath(os.path.join(disc, "anais-watcher"))
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.readlink(f"/proc/{entry}/exe") != helper:
                continue
            with open(f"/proc/{entry}/stat", "rb") as f:
                process_state = f.read().rsplit(b")", 1)[1].split()[0]
            with open(f"/proc/{entry}/environ", "rb") as f:
                environ = f.read().split(b"\0")
        except OSError:
            continue
        if process_state != b"Z" and f"DISPLAY={desktop.display}".encode() in environ:
            found.append(int(entry))
    return found
