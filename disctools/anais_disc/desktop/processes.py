"""Processes of the test desktops: waiting, /proc, process groups and private sandboxes.

Everything a sandbox starts runs in a process group of its own and is ended with it
in close(), also when a test fails half way.
"""

import ctypes
import os
import resource
import select
import shutil
import signal
import subprocess
import tempfile
import time

# Variables of the caller's own session that must not leak into a sandbox.
FOREIGN_VARIABLES = (
    "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
    "PULSE_SERVER", "PULSE_SINK", "SESSION_MANAGER", "GDK_BACKEND",
    "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
)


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


def missing_packages(needs):
    """The Debian packages of the programs in `needs` (program: package) not on PATH."""
    return sorted({package for program, package in needs.items()
                   if shutil.which(program) is None})


# --- /proc -------------------------------------------------------------------

def pids():
    """The ids of the processes there are now."""
    return {int(entry) for entry in os.listdir("/proc") if entry.isdigit()}


def read_proc(pid, name):
    """The bytes of /proc/PID/NAME, or None when the process is gone or hidden."""
    try:
        with open(f"/proc/{pid}/{name}", "rb") as f:
            return f.read()
    except OSError:
        return None


def process_group(pid):
    """The process group of a live (non-zombie) process, or None."""
    stat = read_proc(pid, "stat")
    if not stat:
        return None
    fields = stat[stat.rindex(b")") + 2:].split()
    return None if fields[0] == b"Z" else int(fields[2])


def group_members(pgid):
    """Live processes of a process group."""
    return [pid for pid in pids() if process_group(pid) == pgid]


def processes_with(variable):
    """Processes whose environment holds the entry `variable` (bytes, b"NAME=value")."""
    return [pid for pid in pids()
            if variable in (read_proc(pid, "environ") or b"").split(b"\0")]


# --- processes of a sandbox --------------------------------------------------

def _child_setup():
    # If the test process is killed outright, its helpers must not outlive it;
    # and a process that a test ends with a crash signal leaves no core file behind.
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGKILL)
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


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
        return group_members(self.pid)

    def signal(self, number):
        if self.status() is None:
            os.kill(self.pid, number)

    def stop(self, grace=5.0):
        """Ends the whole group: SIGTERM, then SIGKILL after the grace time."""
        if self.popen.returncode is None:
            for number, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, grace)):
                if not group_members(self.pid):
                    break
                try:
                    os.killpg(self.pid, number)
                except ProcessLookupError:
                    break
                poll(lambda: not group_members(self.pid), wait, interval=0.05)
            self.popen.wait()
        return self.status()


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


class Sandbox(Started):
    """A temporary folder with a private HOME, an environment without the caller's
    session, and the processes started in it; close() ends them and removes the folder."""

    # The programs that start() needs, and the Debian packages that bring them.
    needs = {}

    def __init__(self, prefix="anais-e2e-"):
        self.prefix = prefix
        self.processes = []
        self.folder = None
        self.env = None

    def start(self):
        missing = missing_packages(self.needs)
        if missing:
            raise RuntimeError("missing Debian packages: " + " ".join(missing))
        self.folder = tempfile.mkdtemp(prefix=self.prefix)
        home = self.path("home")
        for folder in (home, self.path("runtime"), self.path("logs")):
            os.makedirs(folder, mode=0o700)
        self.env = {k: v for k, v in os.environ.items() if k not in FOREIGN_VARIABLES}
        self.env.update(
            HOME=home,
            XDG_CONFIG_HOME=os.path.join(home, ".config"),
            XDG_CACHE_HOME=os.path.join(home, ".cache"),
            XDG_DATA_HOME=os.path.join(home, ".local", "share"),
            XDG_RUNTIME_DIR=self.path("runtime"),
        )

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
        """Starts a process that close() will end, with the sandbox's environment."""
        process = Spawned(argv, env or self.env, cwd=cwd, log=log, stdout=stdout,
                          pass_fds=pass_fds)
        self.processes.append(process)
        return process

    def run(self, argv, check=True, timeout=60):
        """Runs a tool in the sandbox to its end; its output, or None if it failed and
        check is off."""
        done = subprocess.run(argv, env=self.env, capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=timeout)
        if done.returncode != 0:
            if check:
                raise RuntimeError(f"{' '.join(argv)} failed ({done.returncode}): "
                                   f"{done.stderr.decode(errors='replace').strip()[-800:]}")
            return None
        return done.stdout.decode(errors="replace")

    def failed(self, what, log):
        """An error for a helper that did not start, with its log's end: close() removes logs."""
        try:
            with open(self.path("logs", log), errors="replace") as f:
                tail = "".join(f.readlines()[-10:])
        except OSError:
            tail = ""
        return RuntimeError(f"{what} did not start; its output:\n{tail}")

    def start_daemon(self, argv_for, what, log):
        """Starts a daemon that writes one line to a descriptor once it is ready;
        argv_for(fd) gives its command line. Returns that line."""
        r, w = os.pipe()
        self.spawn(argv_for(w), log=self.path("logs", log), pass_fds=(w,))
        os.close(w)
        # The whole line before the pipe is closed: Xvfb writes the number and the
        # newline in two writes, and dies if the second one finds the pipe closed.
        data = b""
        deadline = time.monotonic() + 20
        while not data.endswith(b"\n"):
            ready, _, _ = select.select([r], [], [], max(0, deadline - time.monotonic()))
            chunk = os.read(r, 4096) if ready else b""
            if not chunk:
                break
            data += chunk
        os.close(r)
        line = data.decode().strip()
        if not data.endswith(b"\n") or not line:
            raise self.failed(what, log)
        return line
