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
WORD_PLACES = ("/usr/lib/libreoffice/program/", "/opt/", "/usr/")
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
    "zaplo": ("#512F7A", "#6B3FA0", 7, 3),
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
TO_ZAPLO = ("line", -1)      # livros.htm: "Comunicações e pôsteres"
TO_SESSAO = ("line", -2)     # zaplo.htm: mesas/sessao.htm, without arq
TO_SESSOES = ("line", -1)    # zaplo.htm: sessoes.htm, the page with a frame

DISC = "disc"
# A disc mounted under its label, with marks that an address encodes.
LABELLED_DISC = "IV CBET 2003 – edição #1"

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
)
PAGE_LINKS = (
    ("livros.htm to zaplo.htm", "trabalhos_btn", [("livros", TO_ZAPLO, "zaplo")]),
    ("zaplo.htm to a page in a subfolder", "trabalhos2_btn", [("zaplo", TO_SESSAO, "sessao")]),
    ("zaplo.htm to the page with a frame", "trabalhos2_btn", [("zaplo", TO_SESSOES, "sessoes")]),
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

# Run as `python3 -c HIDE FOLDER... -- PROGRAM [ARGS]`: covers each folder with an empty
# tmpfs in a mount namespace of its own, then runs the program; without a program, only
# tells by its exit status whether that can be done here.
HIDE = r"""
import ctypes, os, sys
libc = ctypes.CDLL(None, use_errno=True)
CLONE_NEWNS, MS_REC, MS_PRIVATE = 0x20000, 0x4000, 0x40000
split = sys.argv.index("--") if "--" in sys.argv else len(sys.argv)
folders, command = sys.argv[1:split], sys.argv[split + 1:]
def must(result, what):
    if result != 0:
        sys.exit(f"{what}: {os.strerror(ctypes.get_errno())}")
must(libc.unshare(CLONE_NEWNS), "unshare")
must(libc.mount(b"none", b"/", None, MS_REC | MS_PRIVATE, None), "private mounts")
for folder in folders:
    must(libc.mount(b"none", folder.encode(), b"tmpfs", 0, None), "tmpfs on " + folder)
if command:
    os.execv(command[0], command)
"""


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


def gtk_python():
    """A Python that can show GTK 3 windows (python3-gi, gir1.2-gtk-3.0), or None."""
    probe = "import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk"
    for python in dict.fromkeys((sys.executable, "/usr/bin/python3")):
        if subprocess.run([python, "-c", probe], capture_output=True).returncode == 0:
            return python
    return None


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
                        XDG_DATA_HOME=os.path.join(home, ".local", "share"))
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


class DocumentLinksTest(p.DesktopTest):
    @contextlib.contextmanager
    def homed(self, wrapper=(), name=DISC, prepare=None):
        """A run of the program with a HOME and a copy of the disc of its own.

        prepare, when given, may change the copy of the disc before the program starts.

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
        program = HomedProgram(self.desktop, disc, home, wrapper).start()
        self.programs.append(program)
        try:
            self.expect(program.wait_ready())
            yield program
        finally:
            end_processes(started_by(program))
            program.stop()
            self.programs.remove(program)

    def follow(self, program, button, clicks):
        """Opens a section and clicks the links in turn; returns the viewer and the last point."""
        home = program.viewers()[0]
        program.click(button)
        page = {"trabalhos_btn": "livros", "trabalhos2_btn": "zaplo"}[button]
        viewer = self.expect(program.wait_page(PAGES[page], other_than=home),
                             f"after a click on {button}:").window
        point = None
        for on, link, shown in clicks:
            self.assertEqual(on, page)
            point = self.expect(wait_links(self.desktop, viewer, on).check()).links.point(link)
            self.desktop.click(point)
            self.desktop.park_pointer()
            check = self.expect(program.wait_page(PAGES[shown]),
                                f"after a click on {link} of {on} at {point}:")
            self.assertEqual(check.window.id, viewer.id, "a link replaced the viewer window")
            page = shown
        return viewer, point

    def test_document_link_opens_the_document_in_the_word_processor(self):
        for case, name, button, clicks, document in DOCUMENT_LINKS:
            with self.subTest(case=case), self.homed(name=name) as program:
                viewer, _ = self.follow(program, button, clicks)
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
                self.expect(p.page_check(self.desktop.screenshot(), viewer,
                                         PAGES[clicks[-1][2]]),
                            "the viewer after the word processor's window appeared:")
                end_processes(started_by(program))
                self.assertEqual(started_by(program), [], "the word processor outlives its end")

    def test_link_without_arq_starts_nothing(self):
        for case, button, clicks in PAGE_LINKS:
            with self.subTest(case=case), self.homed() as program:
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

    def hiding_word_processor(self):
        """A wrapper that runs the program where no place of the launcher holds soffice.

        Skips the test where that cannot be done.
        """
        if os.geteuid() != 0:
            self.skipTest("hiding the word processor needs root, for a private mount namespace")
        hide = word_processor_folders(p.disc_folder())
        probe = subprocess.run([sys.executable, "-c", HIDE, *hide], capture_output=True)
        if probe.returncode != 0:
            self.skipTest(f"cannot cover {hide} in a private mount namespace: "
                          f"{probe.stderr.decode(errors='replace').strip()}")
        return [sys.executable, "-c", HIDE, *hide, "--"]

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
