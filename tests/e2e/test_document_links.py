"""Document links, clicked with real input events: the word processor opens the document.

Each run of the program gets a HOME of its own, so that LibreOffice starts on a new
profile, and everything the program started is ended by its process group afterwards.
"""

import contextlib
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

import processes
import program as p
import xscreen
from pictures import Check, close_to, colour
from processes import poll

# LibreOffice's first start on a new profile, with other desktops busy beside it.
WRITER_TIMEOUT = 120
# How long nothing must happen where nothing is expected: no process, no dialog.
QUIET = 5
WORD_PROCESSOR = "soffice"
# The launcher's places, searched in this order, and the message when none holds it.
WORD_PLACES = ("/usr/lib/libreoffice/program/", "/usr/lib64/libreoffice/program/", "/opt/", "/usr/")
WORD_NEEDED = "Para visualizar este arquivo é necessário o Aplicativo Word!"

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

DISC = "disc"
# A place of the launcher, served with an endless tree by slow_tree.py.
SLOW_PLACE = "/opt"
SLOW_TREE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "slow_tree.py")
# An application registered for Word documents: the stand-in that records its arguments.
STANDIN_ENTRY = """[Desktop Entry]
Type=Application
Name=Stand-in
Exec="{program}" %f
MimeType=application/msword;
"""
# A disc mounted under its label, with marks that an address encodes.
LABELLED_DISC = "IV CBET 2003 – edição #1"
# A disc folder whose own path holds the parameter's name.
ARQ_DISC = "disc arq=1"

# The disc folder's name, the section button, then each click: the page clicked on, the
# link, the page shown after it; and the document that the last click opens, relative to
# the disc folder.
DOCUMENT_LINKS = (
    ("blanks in the name", DISC, "trabalhos_btn", [("livros", MESA_01, "livros")],
     "html/Mesa 01.doc"),
    ("blanks and accents", DISC, "trabalhos_btn", [("livros", EDUCACAO, "livros")],
     "html/Educação a distância no sertão.doc"),
    ("a page in a subfolder", DISC, "trabalhos2_btn", [("zaplo", RELATO, "sessao")],
     "html/mesas/Relato da Mesa.doc"),
    ("a link inside a frame", DISC, "trabalhos2_btn",
     [("zaplo", TO_SESSOES, "sessoes"), ("sessoes", PAINEL_INCLUSAO, "sessoes")],
     "html/Painel Inclusão Digital.doc"),
    ("blanks, accents and # in the disc folder", LABELLED_DISC, "trabalhos_btn",
     [("livros", MESA_01, "livros")], "html/Mesa 01.doc"),
    ("accents, in zaplo.htm", DISC, "trabalhos2_btn", [("zaplo", POSTER_12, "zaplo")],
     "html/Pôster 12.doc"),
    ("a document in a subfolder of the page's folder", DISC, "trabalhos2_btn",
     [("zaplo", DEBATE_FINAL, "zaplo")], "html/mesas/Debate final.doc"),
    ("arq= in the disc folder", ARQ_DISC, "trabalhos_btn", [("livros", MESA_01, "livros")],
     "html/Mesa 01.doc"),
)
# The disc folder's name, the section button, then the clicks.
PAGE_LINKS = (
    ("livros.htm to zaplo.htm", DISC, "trabalhos_btn", [("livros", TO_ZAPLO, "zaplo")]),
    ("zaplo.htm to a page in a subfolder", DISC, "trabalhos2_btn", [("zaplo", TO_SESSAO, "sessao")]),
    ("zaplo.htm to the page with a frame", DISC, "trabalhos2_btn",
     [("zaplo", TO_SESSOES, "sessoes")]),
    ("livros.htm to zaplo.htm, arq= in the disc folder", ARQ_DISC, "trabalhos_btn",
     [("livros", TO_ZAPLO, "zaplo")]),
)
# The titles of the program's own windows: the main window and the viewer.
PROGRAM_WINDOWS = ("fPrinc", "html_form")
# How the message dialog is closed, click after click.
CLOSINGS = ("Return key", "OK button")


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


def record_tool():
    """The stand-in program that records its arguments (tests/tools/record_args.cpp)."""
    return p.built_program("ANAIS_TEST_TOOLS", "the test tools", "record_args",
                           "the target record_args")


def register_application(home, program):
    """Makes program the desktop's application for Word documents in that HOME: a .desktop
    file and mimeapps.list, where the HomedProgram's XDG folders point."""
    applications = os.path.join(home, ".local", "share", "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, "anais-standin.desktop"), "w") as f:
        f.write(STANDIN_ENTRY.format(program=program))
    os.makedirs(os.path.join(home, ".config"), exist_ok=True)
    with open(os.path.join(home, ".config", "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\napplication/msword=anais-standin.desktop\n")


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

# Run as `python3 -c HIDE [--slow PYTHON SCRIPT FOLDER LOG] FOLDER... -- PROGRAM [ARGS]`:
# in a mount namespace of its own, serves slow_tree.py over FOLDER when asked (before the
# folders are covered, since its Python may lie in one of them), covers each FOLDER with
# an empty tmpfs, then runs the program; without a program, only tells by its exit status
# whether that can be done here.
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
if command:
    os.execv(command[0], command)
"""


class CannotHide(Exception):
    pass


def hiding_word_processor(first_place_missing=False, slow=None):
    """A wrapper that runs the program where no place of the launcher holds soffice.

    With first_place_missing the launcher's first place does not exist at all; slow,
    (PYTHON, SCRIPT, FOLDER, LOG), serves an endless tree over FOLDER. Raises CannotHide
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
    options = ["--slow", *slow] if slow else []
    return [sys.executable, "-c", HIDE, *options, *hide, "--"]


def word_processor_folders(extra):
    """Folders under the launcher's places (and `extra`) that hold a file named soffice."""
    found = set()
    for place in (*WORD_PLACES, extra):
        for folder, _, files in os.walk(place):
            if any(name.lower() == WORD_PROCESSOR for name in files):
                found.add(folder)
    return sorted(found)


# --- the reference dialog ---------------------------------------------------------------

# A GTK message dialog with one OK button, the title and the text given, centred: what
# the message must look like on this desktop, pixel for pixel.
REFERENCE_DIALOG = r"""
import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
dialog = Gtk.MessageDialog(modal=True, message_type=Gtk.MessageType.OTHER,
                           buttons=Gtk.ButtonsType.OK, text=sys.argv[2])
dialog.set_title(sys.argv[1])
dialog.set_position(Gtk.WindowPosition.CENTER)
dialog.set_keep_above(True)
dialog.run()
"""


def python_with(probe):
    """A Python that runs the probe without an error: this one or Debian's, or None."""
    for python in dict.fromkeys((sys.executable, "/usr/bin/python3")):
        if subprocess.run([python, "-c", probe], capture_output=True).returncode == 0:
            return python
    return None


def gtk_python():
    """A Python that can show GTK 3 windows (python3-gi, gir1.2-gtk-3.0), or None."""
    return python_with("import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk")


def client_pixels(shot, window):
    return [shot.pixel(x, y) for y in range(window.y, window.y + window.height)
            for x in range(window.x, window.x + window.width)]


def same_look(shot, window, reference):
    """Whether a window shows the reference's pixels (reference: size and pixels)."""
    size, pixels = reference
    if (window.width, window.height) != size:
        return Check(False, f"window 0x{window.id:x} is {window.width} x {window.height}, "
                     f"the reference dialog {size[0]} x {size[1]}", shot)
    wrong = sum(not close_to(a, b, p.PICTURE_TOLERANCE)
                for a, b in zip(client_pixels(shot, window), pixels))
    return Check(wrong == 0, f"window 0x{window.id:x}: {wrong} pixels differ from the "
                 f"reference dialog", shot)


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
        page = {"trabalhos_btn": "livros", "trabalhos2_btn": "zaplo"}[button]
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

    def hiding_word_processor(self, first_place_missing=False, slow=None):
        """hiding_word_processor() for this test, which it skips where that cannot be done."""
        try:
            return hiding_word_processor(first_place_missing, slow)
        except CannotHide as e:
            self.skipTest(str(e))


class DocumentLinksTest(HomedTest):
    def test_document_link_opens_the_document_in_the_word_processor(self):
        for case, name, button, clicks, document in DOCUMENT_LINKS:
            with self.subTest(case=case), self.homed(name=name) as program:
                viewer, _ = self.follow(program, button, clicks, opens=True)
                path = os.path.join(os.path.realpath(program.disc), document)
                title = f"{os.path.basename(document)} - LibreOffice Writer"
                windows = poll(lambda: self.desktop.clients_named(title), WRITER_TIMEOUT)
                self.assertTrue(windows, f"no window '{title}' after {WRITER_TIMEOUT} s; "
                                f"windows: {[self.desktop.name(w) for w in self.desktop.clients()]}"
                                f"; started: {[argv(pid) for pid in started_by(program)]}")
                writers = named(started_by(program), "soffice.bin")
                self.assertEqual(len(writers), 1, f"soffice.bin processes: "
                                 f"{[argv(pid) for pid in writers]}")
                self.assertEqual(argv(writers[0])[1:2], [path.encode()],
                                 f"the word processor's arguments: {argv(writers[0])}")
                self.assertTrue(os.path.isfile(path), f"{path} is not the disc's document")
                page = PAGES[clicks[-1][2]]
                self.check_in_front(program, windows[0], viewer, page)
                self.expect(program.wait_page(page),
                            "the viewer, back in the menu after the word processor's window:")
                end_processes(started_by(program))
                self.assertEqual(started_by(program), [], "the word processor outlives its end")

    def check_in_front(self, program, writer, viewer, page):
        """The word processor's window above both menu windows, showing the document at its
        centre, not the page; back in the menu, the viewer above the main window again."""
        main = program.main_window()
        stacking = self.desktop.stacking()
        self.assertGreater(stacking.index(writer.id),
                           max(stacking.index(main.id), stacking.index(viewer.id)),
                           "_NET_CLIENT_LIST_STACKING puts a menu window above the word processor")
        centre = p.Rect(writer.x + writer.width // 2 - 20, writer.y + writer.height // 2 - 20,
                        40, 40)
        page_colours = [colour(c) for c in (page.band, page.background)]

        def document_at_centre():
            shot = self.desktop.screenshot()
            seen = [shot.pixel(x, y) for x, y in centre.points(step=4)]
            page_like = sum(any(close_to(px, c, p.PAGE_TOLERANCE) for c in page_colours)
                            for px in seen)
            return Check(page_like == 0, f"{page_like} of {len(seen)} points at the centre "
                           f"of {writer} show the page's colours", shot)
        self.expect(poll(document_at_centre, p.STEP_TIMEOUT),
                    "the word processor's window, at its centre:")
        # The word processor covers the screen: the reader comes back through the
        # desktop, as a click in its taskbar asks the window manager.
        self.desktop.xdotool("windowactivate", main.id)

        def menu_in_front():
            stacking = self.desktop.stacking()
            order = [stacking.index(w.id) for w in (writer, main, viewer)]
            return Check(order == sorted(order), f"bottom to top: {stacking}, the word "
                           f"processor 0x{writer.id:x}, the main window 0x{main.id:x}, the "
                           f"viewer 0x{viewer.id:x}")
        self.expect(poll(menu_in_front, p.STEP_TIMEOUT),
                    "back in the menu, the viewer is not above the main window:")

    def test_link_without_arq_starts_nothing(self):
        for case, name, button, clicks in PAGE_LINKS:
            with self.subTest(case=case), self.homed(name=name) as program:
                self.follow(program, button, clicks)
                started = poll(lambda: started_by(program), QUIET)
                self.assertEqual([argv(pid) for pid in started], [],
                                 "processes started by the link")
                others = [self.desktop.name(w) for w in self.desktop.clients()
                          if self.desktop.name(w) not in PROGRAM_WINDOWS]
                self.assertEqual(others, [], "windows opened by the link")

    def test_a_page_script_cannot_pose_as_a_navigation(self):
        # The navigation reports travel on a channel of the program's own script world; a
        # page that posts a made-up document address on a channel of that name reaches nothing.
        forged = ("<script>try { window.webkit.messageHandlers.anaisNavigation.postMessage("
                  "location.href.replace('index.htm', 'livros.htm?arq=Mesa%2001.doc')); }"
                  " catch (e) {}</script>")

        def forge(disc):
            index = os.path.join(disc, "html", "index.htm")
            with open(index, encoding="utf-8") as f:
                page = f.read()
            with open(index, "w", encoding="utf-8") as f:
                f.write(page.replace("</body>", forged + "</body>"))

        with self.homed(prepare=forge) as program:
            started = poll(lambda: started_by(program), QUIET)
            self.assertEqual([argv(pid) for pid in started], [], "processes started by the page")

    def test_without_word_processor_the_message_shows_once_per_click(self):
        with self.homed(wrapper=self.hiding_word_processor()) as program:
            reference = self.reference_dialog(program)
            if reference is None:
                with self.subTest(check="the dialog's text"):
                    self.skipTest("no Python with GTK 3 (python3-gi, gir1.2-gtk-3.0) to show "
                                  "the reference dialog: the text is not compared")
            viewer, _ = self.follow(program, "trabalhos_btn", [])
            links = self.expect(wait_links(self.desktop, viewer, "livros").check()).links
            for closing in CLOSINGS:
                with self.subTest(closing=closing):
                    self.desktop.click(links.point(MESA_01))
                    self.desktop.park_pointer()
                    dialogs = poll(program.dialogs, p.STEP_TIMEOUT)
                    self.assertEqual(len(dialogs), 1,
                                     f"dialogs titled '{program.title}': {dialogs}")
                    self.check_message(dialogs[0], reference)
                    self.close_message(program, dialogs[0], closing)
                    self.assertEqual(poll(program.dialogs, QUIET), [],
                                     "a second dialog after one click")
                    self.expect(p.page_check(self.desktop.screenshot(), viewer, PAGES["livros"]),
                                "the viewer after the dialog:")
                    self.assertEqual([argv(pid) for pid in started_by(program)], [],
                                     "processes started without a word processor")

    def test_the_program_ends_while_the_message_shows(self):
        endings = (("Exit button", lambda program: program.click("sair_btn")),
                   ("main window closed", lambda program: self.desktop.xdotool(
                       "windowactivate", "--sync", program.main_window().id, "key", "alt+F4")))
        for ending, end in endings:
            with self.subTest(ending=ending), self.homed(wrapper=self.hiding_word_processor()) as program:
                _, point = self.follow(program, "trabalhos_btn", [("livros", MESA_01, "livros")])
                self.assertTrue(poll(program.dialogs, p.STEP_TIMEOUT), "no message")
                # The menu works while it shows; the same link again adds no second one.
                self.desktop.click(point)
                self.desktop.park_pointer()
                more = poll(lambda: len(program.dialogs()) > 1, QUIET)
                self.assertFalse(more, f"a second message over the first: {program.dialogs()}")
                end(program)
                self.assertEqual(program.exit_status(), ("exited", 0),
                                 f"the program does not end on the {ending} while the message shows")

    def test_without_word_processor_the_desktops_application_opens_it(self):
        standin = record_tool()
        register = lambda home: register_application(home, standin)  # noqa: E731
        with self.homed(wrapper=self.hiding_word_processor(), prepare_home=register) as program:
            self.follow(program, "trabalhos_btn", [("livros", MESA_01, "livros")])
            started = poll(program.started, p.STEP_TIMEOUT)
            path = os.path.join(os.path.realpath(program.disc), "html", "Mesa 01.doc")
            self.assertEqual(started, [standin.encode(), path.encode()],
                             "the arguments of the application registered for the type")
            self.assertEqual(poll(program.dialogs, QUIET), [], "a message although it opened")

    def test_a_program_left_in_the_current_folder_never_runs(self):
        standin = record_tool()

        def plant(disc):
            for relative in ("soffice", os.path.join("bin", "soffice")):
                os.makedirs(os.path.dirname(os.path.join(disc, relative)), exist_ok=True)
                shutil.copy(standin, os.path.join(disc, relative))

        wrapper = self.hiding_word_processor(first_place_missing=True)
        with self.homed(wrapper=wrapper, prepare=plant) as program:
            self.follow(program, "trabalhos_btn", [("livros", MESA_01, "livros")])
            dialogs = poll(program.dialogs, p.STEP_TIMEOUT)
            self.assertIsNone(program.started(), "a program from the current folder ran")
            self.assertEqual(len(dialogs), 1, f"dialogs titled '{program.title}': {dialogs}")

    def test_exit_ends_the_program_while_the_search_runs(self):
        python = python_with("import fusepy")
        if python is None:
            self.skipTest("no Python with fusepy (python3-fusepy) to serve an endless tree")
        log = self.desktop.path(f"slow-tree-{time.time_ns()}.log")
        wrapper = self.hiding_word_processor(slow=(python, SLOW_TREE, SLOW_PLACE, log))
        with self.homed(wrapper=wrapper) as program:
            viewer, _ = self.follow(program, "trabalhos_btn", [("livros", MESA_01, "livros")])
            reads = lambda: (read_file(log) or b"").count(b"\n")  # noqa: E731
            self.assertTrue(poll(lambda: reads() > 3, p.STEP_TIMEOUT),
                            f"the search does not reach the tree served on {SLOW_PLACE}")
            first = reads()
            # The windows go on working while it runs.
            program.click("trabalhos2_btn")
            self.expect(program.wait_page(PAGES["zaplo"], other_than=viewer),
                        "a section during the search:")
            self.assertGreater(reads(), first, "the search stopped")
            program.click("sair_btn")
            self.assertEqual(program.exit_status(), ("exited", 0),
                             "the program does not end while the search runs")

    def check_message(self, dialog, reference):
        """Centred on the screen, up to the frame that the window manager adds above it;
        the message and its OK button as the reference shows them."""
        left, right, top, bottom = self.desktop.frame_extents(dialog.id) or (0, 0, 0, 0)
        cx, cy = dialog.x + dialog.width / 2, dialog.y + dialog.height / 2
        sx, sy = xscreen.SCREEN_SIZE[0] / 2, xscreen.SCREEN_SIZE[1] / 2
        self.assertLessEqual(abs(cx - sx), max(left, right) + 1,
                             f"{dialog} is not centred across the screen")
        self.assertLessEqual(abs(cy - sy), max(top, bottom) + 1,
                             f"{dialog} is not centred down the screen")
        if reference:
            self.expect(poll(lambda: same_look(self.desktop.screenshot(), dialog, reference),
                             p.STEP_TIMEOUT),
                        f"the message '{WORD_NEEDED}' with one OK button:")

    def close_message(self, program, dialog, closing):
        if closing == "Return key":
            self.desktop.xdotool("key", "Return")
        else:
            self.desktop.click((dialog.x + dialog.width // 2, dialog.y + dialog.height - 12))
            self.desktop.park_pointer()
        self.assertTrue(poll(lambda: not program.dialogs(), p.STEP_TIMEOUT),
                        f"the dialog stays after the {closing}")

    def reference_dialog(self, program):
        """The size and pixels of the message as GTK shows it here; None without a GTK Python."""
        python = gtk_python()
        if python is None:
            return None
        shown = self.desktop.spawn([python, "-c", REFERENCE_DIALOG, program.title, WORD_NEEDED],
                                   env=program.env, log=self.desktop.path("logs", "reference.log"))
        self.addCleanup(shown.stop)
        dialogs = poll(program.dialogs, p.STEP_TIMEOUT)
        self.assertEqual(len(dialogs), 1, f"the reference dialog: {dialogs}")
        window = dialogs[0]
        # Painted when two screenshots in a row agree.
        last = []

        def settled():
            pixels = client_pixels(self.desktop.screenshot(), window)
            same = pixels == last
            last[:] = pixels
            return same
        poll(settled, p.STEP_TIMEOUT, interval=0.3)
        self.desktop.xdotool("key", "Return")
        self.assertIsNotNone(shown.wait(p.STEP_TIMEOUT), "the reference dialog does not close")
        self.assertTrue(poll(lambda: not program.dialogs(), p.STEP_TIMEOUT))
        return (window.width, window.height), last


if __name__ == "__main__":
    unittest.main(verbosity=2)
