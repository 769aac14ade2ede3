"""Times document links on the sample disc, run by tools/bench_document_link.sh.

On a private desktop of the test harness, clicks the Mesa 01 link of livros.htm
CLICKS times, each press and release sent through XTest from here, and polls /proc
until a process whose arguments name the document appears: the word processor's
start, requested by the program once its search of the launcher's places has come
back. Ends what the program started after each click. Prints one line per click and
the median; asserts nothing.

With --fallback the program runs where no place holds the word processor (a private
mount namespace covers them, as the end-to-end tests do; needs root), so every click
searches all the places to the end and then hands the document to the desktop's
application for its type: a stand-in registered in the run's HOME.

    ANAIS_DISC=DISC PYTHONPATH=tests:disctools python3 tools/bench/doclink_watch.py [--fallback] [CLICKS]
"""

import ctypes
import os
import statistics
import sys
import time

from anais_disc import desktop
from anais_disc.desktop import processes
from harness import documents
from harness import program as p

DOCUMENT = "html/Mesa 01.doc"
TIMEOUT = 60  # s, for one start
PAUSE = 1.0  # s, after the word processor's end, before the next click


class XTest:
    """A display connection that sends pointer events through XTest."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.x11.XSync(self.dpy, 0)

    def click(self):
        """Press and release of the left button; the time of the release reaching the server."""
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        self.x11.XSync(self.dpy, 0)
        return time.perf_counter()

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def wait_start(before, document, timeout):
    """The time at which a new process names the document in its arguments, or None.

    A new process is looked at again on every round: before its exec it still shows
    the program's own arguments.
    """
    deadline = time.perf_counter() + timeout
    while time.perf_counter() < deadline:
        for pid in processes.pids() - before:
            if document in documents.argv(pid):
                return time.perf_counter()
        time.sleep(0.0002)  # leaves the CPU to the program between rounds
    return None


def fallback_wrapper(desk, home):
    """The wrapper that hides the word processor, with a stand-in registered in home that
    starts and ends at once."""
    standin = desk.path("standin")
    with open(standin, "w") as f:
        f.write(f"#!{sys.executable}\n")
    os.chmod(standin, 0o755)
    documents.register_application(home, standin)
    return documents.hiding_word_processor()


def main():
    args = sys.argv[1:]
    fallback = "--fallback" in args
    args = [a for a in args if a != "--fallback"]
    clicks = int(args[0]) if args else 15
    with desktop.Desktop() as desk:
        disc = p.copy_disc(desk)
        home = disc + "-home"
        os.makedirs(home, mode=0o700)
        wrapper = fallback_wrapper(desk, home) if fallback else ()
        program = documents.HomedProgram(desk, disc, home, wrapper).start()
        xtest = XTest(desk.display)
        try:
            if not program.wait_ready():
                raise RuntimeError(f"the program did not start:\n{program.log_tail()}")
            viewers = program.viewers()
            program.click("secao3_btn")
            shown = program.wait_page(documents.PAGES["livros"], other_than=viewers[0])
            if not shown:
                raise RuntimeError(shown.detail)
            found = documents.wait_links(desk, shown.window, "livros")
            if not found.complete():
                raise RuntimeError(found.check().detail)
            x, y = found.point(documents.MESA_01)
            document = os.path.join(os.path.realpath(disc), DOCUMENT).encode()
            xtest.move(x, y)
            times = []
            for n in range(1, clicks + 1):
                time.sleep(PAUSE)
                before = processes.pids()
                sent = xtest.click()
                started = wait_start(before, document, TIMEOUT)
                if started is None:
                    print(f"click {n}: no start within {TIMEOUT} s")
                else:
                    times.append((started - sent) * 1000)
                    print(f"click {n}: {times[-1]:.1f} ms")
                documents.end_processes(documents.started_by(program))
        finally:
            xtest.close()
            documents.end_processes(documents.started_by(program))
            program.stop()
    what = "the desktop's application" if fallback else "word processor"
    if times:
        print(f"click -> {what}'s start requested: median {statistics.median(times):.1f} ms"
              f" (min {min(times):.1f}, max {max(times):.1f}) over {len(times)} of {clicks} clicks")


if __name__ == "__main__":
    main()
