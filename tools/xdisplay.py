"""Starting a private X server (Xvfb) on a display number that no other server holds.

Two servers that start on one number at the same moment both remove and make its
sockets, and the one that stays may be left unreachable; so our servers start one at a
time, each on a number that no lock file, socket file or abstract socket holds (an X
server of another mount namespace, with a /tmp of its own, still holds its abstract
socket here, and clients try that socket first)."""
import fcntl
import os
import select

FIRST, LAST = 100, 999  # above the numbers that servers choosing for themselves take
ABSTRACT = "@/tmp/.X11-unix/X"
START_LOCK = "/tmp/.anais-x-start.lock"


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
    # Read-only, so that a lock file another user made serves as well.
    with os.fdopen(os.open(START_LOCK, os.O_RDONLY | os.O_CREAT, 0o644)) as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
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
            # It ended: a server of another kind took the number meanwhile.
    return None
