"""Document links of the sample disc's pages, as the screen shows them, and the programs
that a click on one starts: the word processor, hidden where asked, or a stand-in.
Shared by the document-link tests and their benchmark (tools/bench/doclink_watch.py).
"""

import contextlib
import os
import shutil
import signal
import subprocess
import sys

from anais_disc.desktop import processes
from anais_disc.desktop.processes import poll
from harness import program as p
from harness.pictures import Check, close_to, colour

WORD_PROCESSOR = "soffice"
# The launcher's places, searched in this order.
WORD_PLACES = ("/usr/lib/libreoffice/program/", "/usr/lib64/libreoffice/program/", "/opt/", "/usr/")

# Pages that no section opens, reached through links.
PAGES = dict(p.PAGES,
             sessoes=p.Page("sessoes.htm", "#D35400", "#FDEBD0"),
             sessao=p.Page("mesas/sessao.htm", "#117A8B", "#E0F4F6"))
# A page's link colour, and the colour of the bar left of each item of its list of
# works (in sessoes.htm, the list inside its frame); with the number of lines in the
# link colour (headings and links) and of items that the page shows.
INK = {
    "livros": ("#1E5E2A", "#2E8B3E", 9, 7),
    "zaplo": ("#512F7A", "#6B3FA0", 8, 4),
    "sessoes": ("#9A3D00", "#D35400", 7, 2),
}
INK_TOLERANCE = 12
# The part of the page that holds its text, in page coordinates: below the band, left of
# the free area.
TEXT_AREA = p.Rect(0, 50, 660, 355)

# A link on a page: ("item", n) is the n-th item of its list of works, ("line", n) the
# n-th line in the link colour, counted from the end when negative.
MESA_01 = ("item", 0)
EDUCACAO = ("item", 2)
RELATO = ("item", 2)
PAINEL_INCLUSAO = ("item", 0)
POSTER_12 = ("item", 0)
DEBATE_FINAL = ("item", 3)   # zaplo.htm: mesas/Debate final.doc, from zaplo.htm's folder
TO_ZAPLO = ("line", -1)      # livros.htm: "Comunicações e pôsteres"
TO_SESSAO = ("line", -2)     # zaplo.htm: mesas/sessao.htm, without arq
TO_SESSOES = ("line", -1)    # zaplo.htm: sessoes.htm, the page with a frame

# An application registered for documents of some types, for a stand-in.
STANDIN_ENTRY = """[Desktop Entry]
Type=Application
Name=Stand-in
Exec="{program}" %f
MimeType={types};
"""
WORD_TYPE = "application/msword"
PDF_TYPE = "application/pdf"


# --- links on the screen ------------------------------------------------------------

class Line:
    """A line of text in the link colour: its rows and columns on the screen."""

    def __init__(self, top, left, right):
        self.top = self.bottom = top
        self.left, self.right = left, right
        self.item = False

    @property
    def point(self):
        return min(self.left + 8, self.right), (self.top + self.bottom) // 2

    def __repr__(self):
        return (f"<line {self.left}..{self.right} x {self.top}..{self.bottom}"
                f"{' item' if self.item else ''}>")


def _matches(row, x, rgb):
    return close_to(row[3 * x:3 * x + 3], rgb, INK_TOLERANCE)


def ink_lines(shot, viewer, page):
    """The lines in the page's link colour, each marked when a list bar stands left of it."""
    ink, bar = (colour(c) for c in INK[page][:2])
    x0 = max(viewer.x, viewer.x + TEXT_AREA.x + p.BROWSER_OFFSET)
    y0 = viewer.y + TEXT_AREA.y + p.BROWSER_OFFSET
    x1 = min(x0 + TEXT_AREA.width, shot.width)
    y1 = min(y0 + TEXT_AREA.height, viewer.y + viewer.height)
    lines = []
    for y in range(y0, y1):
        row = shot.data[3 * y * shot.width:3 * (y + 1) * shot.width]
        xs = [x for x in range(x0, x1) if _matches(row, x, ink)]
        if not xs:
            continue
        # Accents stand a row or two above their letters.
        if lines and y - lines[-1].bottom <= 3:
            line = lines[-1]
            line.bottom, line.left, line.right = y, min(line.left, xs[0]), max(line.right, xs[-1])
        else:
            line = Line(y, xs[0], xs[-1])
            lines.append(line)
        # The bar is 3 px wide; a frame's border beside it is 1 px.
        line.item = line.item or any(
            all(_matches(row, x + i, bar) for i in range(3))
            for x in range(max(x0, xs[0] - 20), xs[0] - 3))
    return lines


class Links:
    """A page's lines in the link colour, as found on a screenshot."""

    def __init__(self, shot, viewer, page):
        self.page = page
        self.lines = ink_lines(shot, viewer, page)
        self.items = [line for line in self.lines if line.item]
        self.shot = shot

    def complete(self):
        _, _, lines, items = INK[self.page]
        return len(self.lines) == lines and len(self.items) == items

    def point(self, link):
        kind, n = link
        return (self.items if kind == "item" else self.lines)[n].point

    def check(self):
        """A check that holds these links, true when the page shows all it should."""
        _, _, lines, items = INK[self.page]
        check = Check(self.complete(),
                      f"{PAGES[self.page].file}: {len(self.lines)} lines in the link colour "
                      f"(expected {lines}), {len(self.items)} of them list items (expected "
                      f"{items}): {self.lines}", self.shot)
        check.links = self
        return check


def wait_links(desktop, viewer, page):
    """The page's links once all of them are painted (a frame's may come later)."""
    found = []

    def probe():
        found[:] = [Links(desktop.screenshot(), viewer, page)]
        return found[0].complete()
    poll(probe, p.STEP_TIMEOUT, interval=0.2)
    return found[0]


def read_file(path):
    """A file's bytes, or None when it cannot be read (yet)."""
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def register_application(home, program, types=(WORD_TYPE,)):
    """Makes program the desktop's default application for those types in that HOME: a
    .desktop file and mimeapps.list, where the HomedProgram's XDG folders point."""
    applications = os.path.join(home, ".local", "share", "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, "anais-standin.desktop"), "w") as f:
        f.write(STANDIN_ENTRY.format(program=program, types=";".join(types)))
    os.makedirs(os.path.join(home, ".config"), exist_ok=True)
    with open(os.path.join(home, ".config", "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\n" + "".join(f"{t}=anais-standin.desktop\n" for t in types))


# --- processes ------------------------------------------------------------------------

def argv(pid):
    """A process's arguments as bytes, exactly as it was started with them."""
    return (processes.read_proc(pid, "cmdline") or b"").split(b"\0")[:-1]


def started_by(program):
    """Live processes that hold the program's HOME but lie outside its process group.

    The program starts its word processor in a session of its own; its browser's
    processes stay in its group.
    """
    return [pid for pid in processes.processes_with(b"HOME=" + program.home.encode())
            if processes.process_group(pid) not in (None, program.process.pid)]


def end_processes(pids):
    """Ends the process groups of the given processes: SIGTERM, then SIGKILL."""
    groups = {g for g in map(processes.process_group, pids) if g is not None}
    for number in (signal.SIGTERM, signal.SIGKILL):
        for group in groups:
            try:
                os.killpg(group, number)
            except ProcessLookupError:
                pass
        if poll(lambda: all(processes.process_group(pid) is None for pid in pids), 10,
                interval=0.05):
            return


def named(pids, name):
    return [pid for pid in pids if os.path.basename((argv(pid) or [b""])[0]) == name.encode()]


# --- hiding the word processor ------------------------------------------------------------

# Run as `python3 -c HIDE [--slow PYTHON SCRIPT FOLDER LOG] [--dangling] FOLDER... --
# PROGRAM [ARGS]`: in a mount namespace of its own, serves slow_tree.py over FOLDER when
# asked (before the folders are covered, since its Python may lie in one of them), covers
# each FOLDER with an empty tmpfs (holding only a dangling link named soffice, with
# --dangling, as a removed LibreOffice leaves /usr/bin/soffice), then runs the program;
# without a program, only tells by its exit status whether that can be done here.
HIDE = r"""
import ctypes, os, subprocess, sys, time
libc = ctypes.CDLL(None, use_errno=True)
CLONE_NEWNS, MS_REC, MS_PRIVATE = 0x20000, 0x4000, 0x40000
args = sys.argv[1:]
split = args.index("--") if "--" in args else len(args)
folders, command = args[:split], args[split + 1:]
slow = None
if folders[:1] == ["--slow"]:
    slow, folders = folders[1:5], folders[5:]
dangling = folders[:1] == ["--dangling"]
folders = folders[1:] if dangling else folders
def must(result, what):
    if result != 0:
        sys.exit(f"{what}: {os.strerror(ctypes.get_errno())}")
must(libc.unshare(CLONE_NEWNS), "unshare")
must(libc.mount(b"none", b"/", None, MS_REC | MS_PRIVATE, None), "private mounts")
if slow:
    python, script, tree, log = slow
    subprocess.Popen([python, script, tree, log])
    deadline = time.monotonic() + 20
    while sorted(os.listdir(tree)) != ["a", "b"]:
        if time.monotonic() > deadline:
            sys.exit("the slow tree is not served on " + tree)
        time.sleep(0.05)
for folder in folders:
    must(libc.mount(b"none", folder.encode(), b"tmpfs", 0, None), "tmpfs on " + folder)
    if dangling:
        os.symlink(os.path.join(folder, "removed", "soffice"), os.path.join(folder, "soffice"))
if command:
    os.execv(command[0], command)
"""


class CannotHide(Exception):
    pass


def hiding_word_processor(first_place_missing=False, slow=None, dangling=False):
    """A wrapper that runs the program where no place of the launcher holds soffice.

    With first_place_missing the launcher's first place does not exist at all; slow,
    (PYTHON, SCRIPT, FOLDER, LOG), serves an endless tree over FOLDER; with dangling, each
    folder that held soffice holds a dangling link of that name. Raises CannotHide
    where that cannot be done.
    """
    if os.geteuid() != 0:
        raise CannotHide("hiding the word processor needs root, for a private mount namespace")
    hide = word_processor_folders(p.disc_folder())
    if first_place_missing:
        first = os.path.normpath(WORD_PLACES[0])
        hide = sorted({os.path.dirname(first) if os.path.normpath(f) == first else f
                       for f in hide})
    probe = subprocess.run([sys.executable, "-c", HIDE, *hide], capture_output=True)
    if probe.returncode != 0:
        raise CannotHide(f"cannot cover {hide} in a private mount namespace: "
                         f"{probe.stderr.decode(errors='replace').strip()}")
    options = (["--slow", *slow] if slow else []) + (["--dangling"] if dangling else [])
    return [sys.executable, "-c", HIDE, *options, *hide, "--"]


def word_processor_folders(extra):
    """Folders under the launcher's places (and `extra`) that hold a file named soffice."""
    found = set()
    for place in (*WORD_PLACES, extra):
        for folder, _, files in os.walk(place):
            if any(name.lower() == WORD_PROCESSOR for name in files):
                found.add(folder)
    return sorted(found)


# --- the program with a HOME of its own ----------------------------------------------------

class HomedProgram(p.Program):
    """The program with a HOME of its own, started directly or through a wrapper."""

    def __init__(self, desktop, disc, home, wrapper=()):
        super().__init__(desktop, disc=disc)
        self.home = home
        self.wrapper = list(wrapper)
        self.env = dict(desktop.env, HOME=home,
                        XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"),
                        XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                        ANAIS_RECORD_FILE=os.path.join(home, "started"))
        self.record = self.env["ANAIS_RECORD_FILE"]
        self.title = os.path.splitext(os.path.basename(self.executable))[0]

    @property
    def executable(self):
        return os.path.join(self.disc, "anais")

    def start(self):
        self.process = self.screen.spawn(self.wrapper + [self.executable], env=self.env,
                                         cwd=self.disc, log=self.log)
        return self

    def dialogs(self):
        """The message dialogs on screen: windows with the program's title."""
        return self.screen.clients_named(self.title)

    def started(self):
        """The arguments of the stand-in that the program started, once it has written
        them; None while it has not."""
        text = read_file(self.record)
        return text.split(b"\0")[:-1] if text and text.endswith(b"\0") else None


# The disc copy's folder name where a test gives none.
DISC = "disc"
# How long nothing must happen where nothing is expected: no process, no dialog.
QUIET = 5


def record_tool():
    """The stand-in program that records its arguments (tests/tools/record_args.cpp)."""
    return p.built_program("ANAIS_TEST_TOOLS", "the test tools", "record_args",
                           "the target record_args")


class HomedTest(p.DesktopTest):
    """Runs of the program each with a HOME and a copy of the disc of its own."""

    @contextlib.contextmanager
    def homed(self, wrapper=(), name=DISC, prepare=None, prepare_home=None):
        """A run of the program with a HOME and a copy of the disc of its own.

        prepare and prepare_home, when given, may change the copy of the disc and the HOME
        before the program starts.

        The word processor leaves lock files beside the documents it opens, so each run
        has its own. What the program started is ended with the block, and then the program.
        """
        run = self.desktop.path(f"run-{len(os.listdir(self.desktop.folder))}")
        disc = os.path.join(run, name)
        shutil.copytree(p.disc_folder(), disc, symlinks=True)
        if prepare is not None:
            prepare(disc)
        home = os.path.join(run, "home")
        os.makedirs(home, mode=0o700)
        if prepare_home is not None:
            prepare_home(home)
        program = HomedProgram(self.desktop, disc, home, wrapper).start()
        self.programs.append(program)
        try:
            self.expect(program.wait_ready())
            yield program
        finally:
            end_processes(started_by(program))
            program.stop()
            self.programs.remove(program)

    def follow(self, program, button, clicks, opens=False):
        """Opens a section and clicks the links in turn; returns the viewer and the last point.

        Each click must show its page in the viewer, but the last one when it opens a
        document: the word processor's window then covers the viewer.
        """
        home = program.viewers()[0]
        program.click(button)
        page = {"secao3_btn": "livros", "trabalhos2_btn": "zaplo"}[button]
        viewer = self.expect(program.wait_page(PAGES[page], other_than=home),
                             f"after a click on {button}:").window
        point = None
        for n, (on, link, shown) in enumerate(clicks, 1):
            self.assertEqual(on, page)
            point = self.expect(wait_links(self.desktop, viewer, on).check()).links.point(link)
            self.desktop.click(point)
            self.desktop.park_pointer()
            if opens and n == len(clicks):
                break
            check = self.expect(program.wait_page(PAGES[shown]),
                                f"after a click on {link} of {on} at {point}:")
            self.assertEqual(check.window.id, viewer.id, "a link replaced the viewer window")
            page = shown
        return viewer, point

    def hiding_word_processor(self, first_place_missing=False, slow=None, dangling=False):
        """hiding_word_processor() for this test, which it skips where that cannot be done."""
        try:
            return hiding_word_processor(first_place_missing, slow, dangling)
        except CannotHide as e:
            self.skipTest(str(e))
