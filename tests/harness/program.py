"""The program under test: where it lies, what it must show, how to drive it.

Shared by the Linux end-to-end tests and the Wine tests (tests/wine/wine_session.py),
which run anais.exe the same way. Values are for a 1024 x 768 screen. Button
rectangles are in the main window's client coordinates; everything else is in screen
coordinates.
"""

import collections
import html
import os
import re
import shutil
import time
import unittest

from anais_disc import desktop, toml
# How the program's windows are found whatever the conference's title: their X window
# role on Linux, their window class on Windows.
from anais_disc.artwork.main_window import MAIN_ROLE, VIEWER_ROLE  # noqa: F401 (the tests' names)
from anais_disc.desktop.processes import poll
from anais_disc.desktop.xscreen import SCREEN_SIZE
from harness import pictures
from harness.pictures import Check, close_to, hex_colour

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURES = os.path.normpath(os.path.join(HERE, "..", "..", "resources", "pictures"))
SAMPLE_SETTINGS = os.path.normpath(os.path.join(HERE, "..", "..", "disc", "conference.toml"))

# Deadlines for waiting; generous, since ctest may run several desktops at once.
START_TIMEOUT = 60
STEP_TIMEOUT = 30
EXIT_TIMEOUT = 30

PICTURE_TOLERANCE = 12  # per channel, between the screen and a decoded picture
PAGE_TOLERANCE = 12


class Rect(collections.namedtuple("Rect", "x y width height")):
    def points(self, step=1, margin=0):
        for y in range(self.y + margin, self.y + self.height - margin, step):
            for x in range(self.x + margin, self.x + self.width - margin, step):
                yield x, y

    def contains(self, x, y):
        return self.x <= x < self.x + self.width and self.y <= y < self.y + self.height

    @property
    def centre(self):
        return self.x + self.width // 2, self.y + self.height // 2


LayoutObject = collections.namedtuple("LayoutObject", "name cls properties")


def layout_objects(artwork, layout):
    """[LayoutObject] of a layout of an artwork folder (make_artwork's), the
    form first, then its controls in the layout's order; values are integers or texts
    (picture paths without their pictures/)."""
    found = []
    with open(os.path.join(artwork, "layouts", layout), encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if words[:1] == ["object"]:
                found.append(LayoutObject(words[1].rstrip(":"), words[-1], {}))
            elif found and len(words) >= 3 and words[1] == "=":
                value = line.split("=", 1)[1].strip()
                found[-1].properties[words[0]] = (
                    value.strip("'").removeprefix("pictures/") if value.startswith("'") else
                    int(value) if value.lstrip("-").isdigit() else value)
    return found


ARTWORK = os.path.dirname(PICTURES)
_MAIN = layout_objects(ARTWORK, "princ.layout")[0].properties
_VIEWER, _BROWSER = (o.properties for o in layout_objects(ARTWORK, "html_frm.layout"))
# Centred by the program, each half rounded down on its own.
MAIN_WINDOW = Rect(SCREEN_SIZE[0] // 2 - _MAIN["ClientWidth"] // 2,
                   SCREEN_SIZE[1] // 2 - _MAIN["ClientHeight"] // 2,
                   _MAIN["ClientWidth"], _MAIN["ClientHeight"])
VIEWER_IN_MAIN = Rect(_VIEWER["PageAreaLeft"], _VIEWER["PageAreaTop"],
                      _VIEWER["ClientWidth"], _VIEWER["ClientHeight"])
VIEWER = Rect(MAIN_WINDOW.x + VIEWER_IN_MAIN.x, MAIN_WINDOW.y + VIEWER_IN_MAIN.y,
              VIEWER_IN_MAIN.width, VIEWER_IN_MAIN.height)

Button = collections.namedtuple("Button", "rect up over")


def layout_buttons(artwork):
    """{name: Button} of the main window's buttons in the layout of an artwork folder,
    in the layout's order; not the sound switch, which lies outside the window."""
    return {o.name: Button(Rect(*(o.properties[k] for k in ("Left", "Top", "Width", "Height"))),
                           o.properties["PictureUp"], o.properties["PictureOver"])
            for o in layout_objects(artwork, "princ.layout")
            if o.cls == "TImage3StateButton" and "PictureOver" in o.properties}


# The sample disc's buttons, by their names in the layout.
BUTTONS = layout_buttons(ARTWORK)
BAR_BUTTONS = ("secao1_btn", "secao2_btn", "secao3_btn", "secao4_btn", "sair_btn")
BACKGROUND = "fundo.jpg"
EXIT_HINT = "Encerrar a Apresentação"

Page = collections.namedtuple("Page", "file band background")
PAGES = {
    "index": Page("index.htm", "#C0392B", "#FFF4D6"),
    "apresentacao": Page("apresentacao.htm", "#1F6FB2", "#E3F1FF"),
    "livros": Page("livros.htm", "#2E8B3E", "#E8F8E0"),
    "ficha": Page("ficha.htm", "#B03A78", "#FBE3EC"),
    "zaplo": Page("zaplo.htm", "#6B3FA0", "#EDE4FB"),
}
HOME = PAGES["index"]


def page_title(page, disc=None):
    """The title of a page of a disc (by default the one under test), as its file has it:
    the page viewer's window is named so."""
    path = os.path.join(disc or os.environ["ANAIS_DISC"], "html", page.file)
    with open(path, encoding="utf-8") as f:
        found = re.search(r"<title>(.*?)</title>", f.read(), re.S | re.I)
    return html.unescape(found.group(1).strip()) if found else ""

# The browser sits at (-2, -2) in the viewer: page point (x, y) shows at viewer (x - 2, y - 2).
BROWSER_OFFSET = _BROWSER["Left"]
BAND_POINT = (100, 24)  # page coordinates, inside every page's 48 px band
BAND_HEIGHT = 48
# The pages keep their content in a 652 px column; right of it there is only background.
# A page taller than the viewer has its vertical scroll bar from column 714 on.
FREE_AREA = Rect(660, 60, 52, 330)  # page coordinates


def conference_title(settings=SAMPLE_SETTINGS):
    """The title in a settings file: both windows of its menu carry it."""
    with open(settings, "rb") as f:
        return toml.load(f)["header"]["title"]


def picture(name):
    return pictures.decode_picture(os.path.join(PICTURES, name))


def built_program(variable, folder_holds, name, targets):
    """The path of the built program `name` in the folder that the environment variable
    names (ctest sets it)."""
    folder = os.environ.get(variable)
    if not folder:
        raise AssertionError(f"{variable} is not set: it names the folder that holds "
                             f"{folder_holds} (ctest sets it)")
    path = os.path.join(folder, name)
    if not os.access(path, os.X_OK):
        raise AssertionError(f"no program at {path}: build {targets} first")
    return path


def disc_folder():
    return os.path.dirname(built_program("ANAIS_DISC", "the disc with the built program",
                                         "anais", "the targets anais and disc_folder"))


def copy_disc(sandbox, without=(), sound=None):
    """A copy of the disc folder in the sandbox's temporary folder.

    `without` lists relative paths left out; `sound` replaces sons/Fx0003.wav.
    """
    target = sandbox.path(f"disc-{len(os.listdir(sandbox.folder))}")
    shutil.copytree(disc_folder(), target, symlinks=True)
    for relative in without:
        path = os.path.join(target, relative)
        if os.path.isdir(path):
            shutil.rmtree(path)
        else:
            os.remove(path)
    if sound:
        shutil.copyfile(sound, os.path.join(target, "sons", "Fx0003.wav"))
    return target


# --- what the screen must show -------------------------------------------------

def compare_picture(shot, origin, image, what, area=None):
    """Compares the screen at `origin` with a decoded picture, over `area` (picture coordinates)."""
    area = area or Rect(0, 0, image.width, image.height)
    ox, oy = origin
    wrong = []
    for x, y in area.points():
        seen, want = shot.pixel(ox + x, oy + y), image.pixel(x, y)
        if not close_to(seen, want, PICTURE_TOLERANCE):
            wrong.append((x, y, seen, want))
    if not wrong:
        return Check(True, f"{what} as expected", shot)
    x, y, seen, want = wrong[0]
    return Check(False, f"{what}: {len(wrong)} of {area.width * area.height} pixels differ; "
                 f"first at ({x}, {y}) (screen ({ox + x}, {oy + y})): "
                 f"{hex_colour(seen)} instead of {hex_colour(want)}", shot)


def viewer_pixel(shot, viewer, page_x, page_y):
    """The screen pixel that shows page point (page_x, page_y) of the viewer's page."""
    return shot.pixel(viewer.x + page_x + BROWSER_OFFSET, viewer.y + page_y + BROWSER_OFFSET)


def page_check(shot, viewer, page):
    """Whether the viewer shows `page`: its band colour and its background."""
    band = viewer_pixel(shot, viewer, *BAND_POINT)
    free = [viewer_pixel(shot, viewer, x, y) for x, y in FREE_AREA.points(step=5)]
    want = pictures.colour(page.background)
    share = sum(close_to(px, want, PAGE_TOLERANCE) for px in free) / len(free)
    ok = close_to(band, pictures.colour(page.band), PAGE_TOLERANCE) and share >= 0.95
    return Check(ok, f"viewer 0x{viewer.id:x} at ({viewer.x}, {viewer.y}) for {page.file}: band "
                 f"pixel {hex_colour(band)} (expected {page.band}), {share:.0%} of the page's "
                 f"free area is {page.background}", shot)


# --- running it -------------------------------------------------------------------

class ProgramEnded(AssertionError):
    pass


class Program:
    """One run of the program under test, from its disc folder as its current directory
    unless `cwd` names another.

    As it is, the Linux build on a desktop.Desktop; wine_session.WineProgram says how
    anais.exe is started under Wine and how its windows are found.
    """

    start_timeout = START_TIMEOUT
    exit_timeout = EXIT_TIMEOUT
    # Between looks for the windows at the start.
    interval = 0.1

    def __init__(self, screen, disc=None, cwd=None):
        self.screen = screen
        self.disc = disc or disc_folder()
        self.cwd = cwd or self.disc
        self.process = None
        self.log = screen.path("logs", f"anais-{time.time_ns()}.log")

    def start(self):
        self.process = self.screen.spawn([os.path.join(self.disc, "anais")], cwd=self.cwd,
                                         log=self.log)
        return self

    def windows_named(self, title):
        """The program's windows with this title that are on screen (its message boxes)."""
        return self.screen.clients_named(title)

    def windows_of(self, role):
        """The program's windows of this role (MAIN_ROLE, VIEWER_ROLE) on screen."""
        return self.screen.clients_with_role(role)

    def title(self, window):
        return self.screen.name(window.id)

    def stop(self):
        if self.process:
            self.process.stop()

    def log_tail(self, lines=15):
        try:
            with open(self.log, errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except OSError:
            return ""

    def _alive(self):
        status = self.process.status()
        if status is not None:
            raise ProgramEnded(f"the program ended ({status[0]} {status[1]}) while a test waited; "
                               f"its output:\n{self.log_tail()}")

    def main_window(self):
        found = self.windows_of(MAIN_ROLE)
        return found[0] if len(found) == 1 else None

    def viewers(self):
        return self.windows_of(VIEWER_ROLE)

    def wait_windows(self):
        """Waits for the main window and one viewer on screen; returns both."""
        def probe():
            self._alive()
            main, viewers = self.main_window(), self.viewers()
            return (main, viewers[0]) if main and len(viewers) == 1 else None
        found = poll(probe, self.start_timeout, interval=self.interval)
        if not found:
            raise AssertionError(f"no main window ({MAIN_ROLE}) with one viewer ({VIEWER_ROLE}) on screen "
                                 f"after {self.start_timeout} s; windows: {self.screen.tree()}\n"
                                 f"program output:\n{self.log_tail()}")
        return found

    def wait_page(self, page, timeout=STEP_TIMEOUT, other_than=None):
        """Waits until one viewer (not the window `other_than`) shows `page`.

        Returns the check; its `window` is the viewer.
        """
        def probe():
            self._alive()
            viewers = self.viewers()
            if len(viewers) != 1 or (other_than and viewers[0].id == other_than.id):
                names = ", ".join(f"0x{v.id:x}" for v in viewers) or "none"
                return Check(False, f"viewers on screen: {names}"
                             + (f" (waiting for one other than 0x{other_than.id:x})"
                                if other_than else ""))
            check = page_check(self.screen.screenshot(), viewers[0], page)
            check.window = viewers[0]
            return check
        return poll(probe, timeout, interval=0.15)

    def wait_ready(self):
        """Waits for both windows and the home page painted in the viewer."""
        self.wait_windows()
        return self.wait_page(HOME, timeout=self.start_timeout)

    def button_point(self, name, at=None):
        """A screen point inside a button (its centre unless `at` gives client coordinates)."""
        main = self.main_window()
        origin = (main.x, main.y) if main else (MAIN_WINDOW.x, MAIN_WINDOW.y)
        x, y = at or BUTTONS[name].rect.centre
        return origin[0] + x, origin[1] + y

    def click(self, *names, delay=0.0):
        """Clicks the named buttons in turn, `delay` s apart, and parks the pointer."""
        self.screen.click(*[self.button_point(n) for n in names], delay=delay)
        self.screen.park_pointer()

    def exit_status(self):
        """Waits for the process to end; its status, or None at the deadline."""
        return self.process.wait(self.exit_timeout)


def background_check(shot, main, step=9):
    """The main window (at main.x, main.y) shows the background picture wherever no
    control and no viewer covers it, at every step-th point."""
    background = picture(BACKGROUND)
    covered = [VIEWER_IN_MAIN] + [b.rect for b in BUTTONS.values()]
    wrong = []
    for x, y in Rect(0, 0, MAIN_WINDOW.width, MAIN_WINDOW.height).points(step=step):
        if any(r.contains(x, y) for r in covered):
            continue
        seen, want = shot.pixel(main.x + x, main.y + y), background.pixel(x, y)
        if not close_to(seen, want, PICTURE_TOLERANCE):
            wrong.append(f"({x}, {y}): {hex_colour(seen)} not {hex_colour(want)}")
    return Check(not wrong, f"{len(wrong)} background points differ from "
                 f"{BACKGROUND}: {', '.join(wrong[:5])}", shot)


def up_picture_check(shot, main, name):
    """The button of that name shows its up picture in the main window at main.x, main.y."""
    button = BUTTONS[name]
    origin = (main.x + button.rect.x, main.y + button.rect.y)
    return compare_picture(shot, origin, picture(button.up), f"{name} showing {button.up}")


def focus_check(shot, main, name):
    """The focus frame of button `name`: a white line on its edge, a dark one inside it."""
    r = BUTTONS[name].rect
    edge = ([(x, y) for x in range(r.x, r.x + r.width, 3) for y in (r.y, r.y + r.height - 1)]
            + [(x, y) for y in range(r.y, r.y + r.height, 3) for x in (r.x, r.x + r.width - 1)])
    wrong = []
    for x, y in edge:
        seen = shot.pixel(main.x + x, main.y + y)
        if not close_to(seen, (255, 255, 255), 40):
            wrong.append((x, y, seen))
    inner = shot.pixel(main.x + r.x + 1, main.y + r.y + r.height // 2)
    ok = not wrong and close_to(inner, (0, 0, 0), 60)
    return Check(ok, f"focus frame on {name}: {len(wrong)} edge points not white "
                 f"(first {wrong[:1]}), inner line {inner}", shot)


def no_focus_check(shot, main):
    """No button shows a focus frame: each shows its up picture (the pointer away)."""
    for name in BUTTONS:
        check = up_picture_check(shot, main, name)
        if not check:
            return check
    return Check(True, "no focus frame", shot)


class ProgramTest(unittest.TestCase):
    """Tests that start the program; each run ends with its test."""

    def setUp(self):
        self.programs = []

    def run_program(self, program, wait):
        """Starts the program; with wait, waits for its windows and its home page."""
        program.start()
        self.programs.append(program)
        self.addCleanup(program.stop)
        if wait:
            self.expect(program.wait_ready())
        return program

    def expect(self, check, message=""):
        """Fails with what was seen, the screenshot's path and the programs' output."""
        if check:
            return check
        text = [message, check.detail] if message else [check.detail]
        if check.shot is not None:
            text.append(f"screenshot: {check.shot.save(self.id().rsplit('.', 1)[-1])}")
        for program in self.programs:
            tail = program.log_tail()
            if tail:
                text.append(f"program output:\n{tail}")
        self.fail("\n".join(text))


class DesktopTest(ProgramTest):
    """A test class with its own desktop; programs started by a test end with it."""

    panel = False

    @classmethod
    def setUpClass(cls):
        cls.desktop = desktop.Desktop(panel=cls.panel).__enter__()
        cls.addClassCleanup(cls.desktop.close)

    def setUp(self):
        super().setUp()
        self.addCleanup(self.desktop.park_pointer)

    def start_program(self, disc=None, wait=True, cwd=None):
        return self.run_program(Program(self.desktop, disc=disc, cwd=cwd), wait)
