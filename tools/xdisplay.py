"""Starting a private X server (Xvfb) on a display number that no other server holds.

Xvfb's own choice (-displayfd alone) looks only at the lock files in this /tmp. An X
server of another mount namespace, with a /tmp of its own, still holds its abstract
socket here, and clients try that socket first: they would reach the other server."""
import os
import select

FIRST, LAST = 100, 999  # above the numbers that servers choosing for themselves take
ABSTRACT = "@/tmp/.X11-unix/X"


def abstract_sockets():
    try:
        with open("/proc/net/unix") as f:
            return {line.split()[-1] for line in f if ABSTRACT in line}
    except OSError:
        return set()


def free_displays():
    held = abstract_sockets()
    for n in range(FIRST, LAST + 1):
        if (f"{ABSTRACT}{n}" not in held and not os.path.exists(f"/tmp/.X{n}-lock")
                and not os.path.exists(f"/tmp/.X11-unix/X{n}")):
            yield n


def start_server(spawn, args, timeout=20):
    """Starts Xvfb with `args` on a free display; spawn(argv, fd) starts it with the write
    end `fd` of a pipe left open. The display (":N"), or None when a server neither said it
    was ready nor ended within `timeout` seconds."""
    for number in free_displays():
        r, w = os.pipe()
        spawn(["Xvfb", f":{number}", "-displayfd", str(w), *args], w)
        os.close(w)
        ready, _, _ = select.select([r], [], [], timeout)
        line = os.read(r, 64).decode().strip() if ready else None
        os.close(r)
        if line is None:
            return None
        if line:
            return f":{number}"
        # It ended: a server started at the same moment took the number.
    return None
