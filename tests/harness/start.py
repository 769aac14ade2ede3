"""The private X server of the tests, for shell scripts: one Xvfb with its own session
bus, and by default openbox and a sound server on a null sink (desktop.Desktop).

    python3 -m harness.start [--bare | --silent] -- COMMAND [ARGUMENT...]
    python3 -m harness.start [--bare | --silent] --daemon

With a command: runs it in the desktop's environment (DISPLAY, DBUS_SESSION_BUS_ADDRESS,
PULSE_SERVER, a private HOME and XDG folders; the caller's own session left out), ends
everything when it ends, and exits with its status. With --daemon: starts the desktop
in the background and prints, once it accepts clients, shell lines that set that
environment and HARNESS_PID (`kill $HARNESS_PID` ends it) and HARNESS_FOLDER (its
temporary folder, removed at its end). --bare: only Xvfb and the bus. --silent: no
sound server (the programs find none). HARNESS_SCREEN=WIDTHxHEIGHT in the environment
gives the screen another size than 1024 x 768.
Needs the repository's tests/ folder on PYTHONPATH.
"""

import os
import shlex
import signal
import subprocess
import sys
import time

from anais_disc import desktop
from anais_disc.desktop import xscreen

USAGE = "usage: python3 -m harness.start [--bare | --silent] (--daemon | -- COMMAND [ARGUMENT...])"
ENDING_SIGNALS = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)


def screen_size():
    width, _, height = os.environ.get("HARNESS_SCREEN", "").partition("x")
    return (int(width), int(height)) if width.isdigit() and height.isdigit() else xscreen.SCREEN_SIZE


def make(kind):
    if kind == "--bare":
        return xscreen.Screen(prefix="anais-x-", size=screen_size())
    return desktop.Desktop(silent=kind == "--silent", prefix="anais-x-", size=screen_size())


def _end(number, frame):
    raise SystemExit(128 + number)


def shell_lines(sandbox):
    """sh lines that give a shell the sandbox's environment, and name the daemon."""
    lines = [f"unset {name}" for name in sorted(os.environ) if name not in sandbox.env]
    lines += [f"export {name}={shlex.quote(value)}" for name, value in sorted(sandbox.env.items())
              if os.environ.get(name) != value]
    lines += [f"HARNESS_PID={os.getpid()}", f"HARNESS_FOLDER={shlex.quote(sandbox.folder)}"]
    return "".join(line + "\n" for line in lines)


def run(sandbox, command):
    done = subprocess.run(command, env=sandbox.env)
    return 128 - done.returncode if done.returncode < 0 else done.returncode


def daemon(kind):
    """Forks the daemon; returns once it has printed its lines, or has failed."""
    r, w = os.pipe()
    if os.fork():
        os.close(w)
        with os.fdopen(r) as ready:
            lines = ready.read()
        sys.stdout.write(lines)
        return 0 if lines else 1
    os.close(r)
    os.setsid()
    null = os.open(os.devnull, os.O_RDWR)
    os.dup2(null, 0)
    os.dup2(null, 1)
    code = 1
    try:
        with make(kind) as sandbox:
            os.write(w, shell_lines(sandbox).encode())
            os.close(w)
            os.dup2(null, 2)
            # Until told to end, or until one of its processes has ended.
            while all(process.status() is None for process in sandbox.processes):
                time.sleep(1)
            code = 0
    except SystemExit as e:
        code = e.code
    except Exception as e:  # the caller reads why on its standard error
        print(f"harness.start: {e}", file=sys.stderr)
    os._exit(code)


def main(argv):
    kind = argv.pop(0) if argv[:1] in (["--bare"], ["--silent"]) else None
    for number in ENDING_SIGNALS:
        signal.signal(number, _end)
    if argv == ["--daemon"]:
        return daemon(kind)
    if len(argv) < 2 or argv[0] != "--":
        print(USAGE, file=sys.stderr)
        return 2
    try:
        with make(kind) as sandbox:
            return run(sandbox, argv[1:])
    except RuntimeError as e:
        print(f"harness.start: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
