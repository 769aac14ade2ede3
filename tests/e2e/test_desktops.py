"""The menu on desktops other than one 1024 x 768 screen: two monitors with the primary
on the right, a device scale of 2 on a large screen and on ones smaller than the window
(in logical pixels), a Wayland desktop without X and no desktop at all; and the disc's
autorun script when the menu does not start."""

import os
import shutil
import struct
import subprocess
import unittest

from anais_disc import desktop
from anais_disc.desktop import processes
from anais_disc.desktop.processes import poll
from harness import conference
from harness import program as p
from harness.pictures import Check, Image, close_to, colour, hex_colour


class OwnDesktopTest(p.DesktopTest):
    """A desktop of the class's size, with the class's monitors and environment."""

    size = (1024, 768)
    # (name, geometry as xrandr --setmonitor takes it, output); a name that begins with
    # "*" is the primary monitor.
    monitors = ()
    env = {}

    @classmethod
    def setUpClass(cls):
        cls.desktop = desktop.Desktop(size=cls.size).__enter__()
        cls.addClassCleanup(cls.desktop.close)
        for name, geometry, output in cls.monitors:
            cls.desktop.run(["xrandr", "--setmonitor", name, geometry, output])
        cls.desktop.env.update(cls.env)


class TwoMonitorsTest(OwnDesktopTest):
    """A 1366 x 768 screen left of a 1920 x 1080 primary one. Xvfb has one RandR output:
    the primary monitor has it, the left one none (GTK counts only monitors with an
    output; the program asks for the primary one alone)."""

    size = (1366 + 1920, 1080)
    monitors = (("left", "1366/361x768/203+0+0", "none"),
                ("*right", "1920/508x1080/286+1366+0", "screen"))
    PRIMARY = p.Rect(1366, 0, 1920, 1080)

    def test_the_menu_opens_centred_on_the_primary_monitor(self):
        program = self.start_program()
        main, viewer = program.wait_windows()
        primary, size = self.PRIMARY, p.MAIN_WINDOW
        self.assertEqual((main.x, main.y, main.width, main.height),
                         (primary.x + primary.width // 2 - size.width // 2,
                          primary.height // 2 - size.height // 2, size.width, size.height),
                         "the main window is not centred on the primary monitor")
        self.assertEqual((viewer.x - main.x, viewer.y - main.y), p.VIEWER_IN_MAIN[:2],
                         "the viewer is not at its place on the main window")
        program.click("sair_btn")
        self.assertEqual(program.exit_status(), ("exited", 0))


SCALE = 2


class SmallScreenTest(OwnDesktopTest):
    """A screen smaller than the window at the desktop's scale of 2: the program draws
    at the scale at which it fits, or at 1, and then keeps the bar, every button and the
    exit reachable."""

    env = {"GDK_SCALE": str(SCALE)}
    drawn = 1  # the scale the program draws at
    fits = False  # whether the main window fits the screen at that scale, and is centred

    def point(self, main, name):
        """A screen point (device pixels) inside the named button of the main window."""
        x, y = p.BUTTONS[name].rect.centre
        return main.x + self.drawn * x, main.y + self.drawn * y

    def page_check(self, viewer, page):
        # At (BAND_POINT - 2) logical pixels into the viewer, in device pixels.
        x, y = (self.drawn * (c + p.BROWSER_OFFSET) for c in p.BAND_POINT)
        shot = self.desktop.screenshot()
        seen = shot.pixel(viewer.x + x, viewer.y + y)
        return Check(close_to(seen, colour(page.band), p.PAGE_TOLERANCE),
                     f"viewer at ({viewer.x}, {viewer.y}) for {page.file}: band pixel "
                     f"{hex_colour(seen)}, not {page.band}", shot)

    def check_every_button(self):
        program = self.start_program(wait=False)
        program.wait_windows()
        width, height = self.size

        def off_screen():
            main = program.main_window()
            return [name for name in p.BUTTONS
                    if not (0 <= self.point(main, name)[0] < width
                            and 0 <= self.point(main, name)[1] < height)] if main else ["all"]
        # Where the window manager has placed it and the program has asked again.
        self.assertTrue(poll(lambda: not off_screen(), p.STEP_TIMEOUT),
                        f"buttons off the {width} x {height} screen: {off_screen()}; main window "
                        f"{program.main_window()}")
        main = program.main_window()
        self.assertEqual((main.width, main.height), (self.drawn * p.MAIN_WINDOW.width, self.drawn * p.MAIN_WINDOW.height))
        if self.fits:
            self.assertEqual((main.x, main.y), (width // 2 - p.MAIN_WINDOW.width // 2,
                                                height // 2 - p.MAIN_WINDOW.height // 2), "not centred")
        sections = [("secao2_btn", "apresentacao"), ("secao3_btn", "livros"),
                    ("secao4_btn", "ficha"), ("trabalhos2_btn", "zaplo"), ("secao1_btn", "index")]
        for name, page in sections:
            self.desktop.click(self.point(main, name))
            self.desktop.park_pointer()

            def shown():
                viewers = program.viewers()
                if len(viewers) != 1:
                    return Check(False, f"{len(viewers)} viewers on screen")
                v = viewers[0]
                check = self.page_check(v, p.PAGES[page])
                where = (v.x - main.x, v.y - main.y)
                if check and where != (self.drawn * p.VIEWER_IN_MAIN.x, self.drawn * p.VIEWER_IN_MAIN.y):
                    return Check(False, f"the viewer lies at {where} on the main window "
                                 f"{main}, not at its place", check.shot)
                return check
            self.expect(poll(shown, p.STEP_TIMEOUT, interval=0.2), f"after a click on {name}")
            main = program.main_window()
        self.desktop.click(self.point(main, "sair_btn"))
        self.assertEqual(program.exit_status(), ("exited", 0))


class ScaledSmallScreenTest(SmallScreenTest):
    """1366 x 768 at 200 %: 683 x 384 logical pixels, too small for the window at scale 2;
    whole and centred at scale 1, drawn from the pictures' own size."""

    size = (1366, 768)
    fits = True

    def test_drawn_whole_at_scale_1_and_every_button_works(self):
        self.check_every_button()

    def test_the_pictures_are_drawn_at_their_own_size(self):
        self.desktop.park_pointer()
        program = self.start_program(wait=False)
        main, _ = program.wait_windows()
        button = p.BUTTONS["secao3_btn"]
        self.expect(poll(lambda: p.compare_picture(self.desktop.screenshot(), (main.x + button.rect.x,
                                                                              main.y + button.rect.y),
                                                   p.picture(button.up), "secao3_btn at scale 1"),
                         p.STEP_TIMEOUT, interval=0.2))


class TinyScreenTest(SmallScreenTest):
    """1024 x 480 at 200 %: too small for the window even at scale 1 (593 rows)."""

    size = (1024, 480)

    def test_every_button_is_on_screen_and_works(self):
        self.check_every_button()


def enlarged(path, how):
    """The picture at twice its size, enlarged with ImageMagick's filter `how`: Point as the
    program enlarges a picture that has none made at twice the size, Triangle (bilinear)
    as smoothly as most toolkits do."""
    blob = subprocess.run(["convert", path, "-filter", how, "-resize", "200%",
                           "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    return Image.from_ppm(blob)


def sharpness(pixel, area):
    """The mean squared step between neighbouring pixels over `area` (grey levels): an
    edge drawn over fewer pixels, as at twice the density, gives more."""
    def grey(x, y):
        return sum(pixel(x, y)) / 3
    steps = [(grey(x, y) - grey(x + 1, y)) ** 2 + (grey(x, y) - grey(x, y + 1)) ** 2
             for x, y in area.points()]
    return sum(steps) / len(steps)


class ScaledLargeScreenTest(OwnDesktopTest):
    """GDK_SCALE=2 on 2560 x 1600: the window at twice the size, drawn from the pictures
    made at twice the size."""

    size = (2560, 1600)
    env = {"GDK_SCALE": str(SCALE)}
    LABELLED = "secao3_btn"

    def test_the_labels_are_drawn_from_the_pictures_made_at_twice_the_size(self):
        self.desktop.park_pointer()
        program = self.start_program(wait=False)
        program.wait_windows()
        button = p.BUTTONS[self.LABELLED]
        drawn_2x = p.picture(button.up.replace(".", "@2x."))
        single = os.path.join(p.PICTURES, button.up)
        blocky, soft = enlarged(single, "Point"), enlarged(single, "Triangle")
        whole = p.Rect(0, 0, drawn_2x.width, drawn_2x.height)
        self.assertEqual((blocky.width, blocky.height), whole[2:])

        def origin():
            main = program.main_window()
            return main.x + SCALE * button.rect.x, main.y + SCALE * button.rect.y

        def shows_2x():
            return p.compare_picture(self.desktop.screenshot(), origin(), drawn_2x,
                                     f"{self.LABELLED} at scale {SCALE}")
        self.expect(poll(shows_2x, p.STEP_TIMEOUT, interval=0.2))
        # What the screen would show without the 2x picture is far from it.
        apart = [xy for xy in whole.points() if not close_to(
            blocky.pixel(*xy), drawn_2x.pixel(*xy), p.PICTURE_TOLERANCE)]
        self.assertGreater(len(apart), whole.width * whole.height // 10)

        # The label's edges: as sharp on the screen as in the 2x drawing, and far sharper
        # than in the 1x picture enlarged smoothly.
        shot, (ox, oy) = self.desktop.screenshot(), origin()
        inside = p.Rect(0, 0, drawn_2x.width - 1, drawn_2x.height - 1)
        seen = sharpness(lambda x, y: shot.pixel(ox + x, oy + y), inside)
        want, smooth = sharpness(drawn_2x.pixel, inside), sharpness(soft.pixel, inside)
        figures = (f"sharpness on the screen {seen:.0f}, 2x drawing {want:.0f}, "
                   f"1x enlarged {smooth:.0f}")
        self.assertGreater(seen, 0.9 * want, figures)
        self.assertLess(smooth, 0.7 * want, figures)


def icon_bitmaps(path):
    """{(width, height): [0xAARRGGBB, ...] top row first} of the icon file's 32-bit
    bitmap images (its PNG image left out), with the mask's transparency."""
    with open(path, "rb") as f:
        data = f.read()
    images = {}
    for i in range(struct.unpack_from("<H", data, 4)[0]):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        image = data[offset:offset + size]
        if image.startswith(b"\x89PNG"):
            continue
        _, w, h2, _, bits = struct.unpack_from("<IiiHH", image, 0)
        h = h2 // 2
        assert bits == 32, f"{path}: a {bits}-bit image"
        colour = image[40:40 + 4 * w * h]
        stride = (w + 31) // 32 * 4
        mask = image[40 + 4 * w * h:]
        pixels = []
        for y in range(h - 1, -1, -1):
            for x in range(w):
                b, g, r, a = colour[4 * (y * w + x):4 * (y * w + x) + 4]
                if mask[y * stride + x // 8] & (0x80 >> (x % 8)):
                    a = 0
                pixels.append(a << 24 | r << 16 | g << 8 | b)
        images[(w, h)] = pixels
    return images


class WindowIconTest(p.DesktopTest):
    def test_the_window_icon_holds_the_icons_pictures(self):
        program = self.start_program(wait=False)
        main, _ = program.wait_windows()
        out = self.desktop.run(["xprop", "-id", str(main.id), "-f", "_NET_WM_ICON", "32c",
                                "_NET_WM_ICON"])
        values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
        shown = {}
        while values:
            w, h = values[:2]
            shown[(w, h)] = values[2:2 + w * h]
            values = values[2 + w * h:]
        want = icon_bitmaps(os.path.join(p.PICTURES, "anais.ico"))
        self.assertEqual(sorted(shown), sorted(want), "the sizes of the window icon")
        for size, pixels in want.items():
            # Where a pixel is transparent its colour does not matter.
            wrong = [i for i, (a, b) in enumerate(zip(shown[size], pixels))
                     if a != b and (a >> 24 or b >> 24)]
            self.assertFalse(wrong, f"{len(wrong)} pixels of the {size[0]}-pixel icon differ "
                             f"from anais.ico's; first at {wrong[:1]}")


STANDIN_BROWSER = """[Desktop Entry]
Type=Application
Name=Stand-in browser
Exec="{program}" %u
MimeType=text/html;
"""
PAGES_IN_BROWSER = 3  # the program's status once it has handed the pages to the browser


def register_browser(home, program):
    """Makes program the desktop's application for HTML pages in that HOME."""
    applications = os.path.join(home, ".local", "share", "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, "anais-browser.desktop"), "w") as f:
        f.write(STANDIN_BROWSER.format(program=program))
    os.makedirs(os.path.join(home, ".config"), exist_ok=True)
    with open(os.path.join(home, ".config", "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\ntext/html=anais-browser.desktop\n")


def recorded(path):
    """The arguments the stand-in recorded, or None before it has run."""
    try:
        with open(path, "rb") as f:
            return f.read().split(b"\0")[:-1]
    except OSError:
        return None


class WithoutXTest(unittest.TestCase):
    """No X display: on a headless Weston (no Xwayland), and with no display at all. The
    stand-in browser must be asked for the home page, and the reader told why."""

    def setUp(self):
        self.sandbox = processes.Sandbox("anais-nox-")
        self.sandbox.needs = {"weston": "weston"}
        self.sandbox.start()
        self.addCleanup(self.sandbox.close)
        tool = p.built_program("ANAIS_TEST_TOOLS", "the test tools", "record_args",
                               "the target record_args")
        register_browser(self.sandbox.env["HOME"], tool)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            self.sandbox.env.pop(name, None)
        self.record = self.sandbox.path("browser-args")
        self.sandbox.env["ANAIS_RECORD_FILE"] = self.record
        self.anais = os.path.join(p.disc_folder(), "anais")

    def start_weston(self):
        socket = "wayland-anais"
        log = self.sandbox.path("logs", "weston.log")
        weston = self.sandbox.spawn(["weston", "--backend=headless-backend.so", f"--socket={socket}",
                                     "--idle-time=0"], log=log)
        path = os.path.join(self.sandbox.env["XDG_RUNTIME_DIR"], socket)
        if not poll(lambda: os.path.exists(path) or weston.status() is not None, p.START_TIMEOUT) \
                or weston.status() is not None:
            self.fail(f"weston did not start: {open(log, errors='replace').read()[-2000:]}")
        self.sandbox.env["WAYLAND_DISPLAY"] = socket

    def assert_home_page_asked(self, log):
        args = poll(lambda: recorded(self.record), p.START_TIMEOUT)
        self.assertIsNotNone(args, f"the browser was not asked; output:\n{log()}")
        # GIO gives a program that takes addresses a local file's path.
        page = os.path.join(os.path.realpath(p.disc_folder()), "html", "index.htm")
        self.assertEqual(args[1:], [page.encode()], "the browser was asked for another page")

    def english_disc(self):
        """A copy of the disc with an English conference's look."""
        disc = p.copy_disc(self.sandbox)
        conf = conference.write_settings(self.sandbox.path("english"), {"language": "en"})
        made = conference.make_artwork(conf, os.path.join(disc, "look"))
        self.assertEqual(made.returncode, 0, made.stderr)
        return disc

    def test_on_wayland_without_x_a_dialog_says_why_and_the_browser_opens_the_pages(self):
        self.start_weston()
        log = self.sandbox.path("logs", "anais.log")
        program = self.sandbox.spawn([self.anais], cwd="/", log=log)

        def output():
            with open(log, errors="replace") as f:
                return f.read()
        self.assert_home_page_asked(output)
        told = poll(lambda: "Xwayland" in output() and output(), p.STEP_TIMEOUT) or output()
        self.assertIn("este ambiente Wayland não oferece: o Xwayland não está em execução", told)
        # The dialog holds the program until the reader closes it.
        self.assertIsNone(program.wait(1.0), f"the program ended without its dialog:\n{output()}")

    def test_the_reader_is_told_in_the_discs_language_and_in_plain_words(self):
        english = os.path.join(self.english_disc(), "anais")
        # DISPLAY, WAYLAND_DISPLAY: the cause told
        cases = [({}, "and it was not started from a desktop: no display was named."),
                 ({"DISPLAY": ":987"}, "and the display it was given cannot be opened: :987"),
                 ({"WAYLAND_DISPLAY": "wayland-none"}, "which this Wayland desktop does not offer: Xwayland")]
        for env, cause in cases:
            with self.subTest(env=env):
                done = subprocess.run([english], cwd="/", env={**self.sandbox.env, **env}, capture_output=True,
                                      timeout=p.START_TIMEOUT)
                err = done.stderr.decode(errors="replace")
                self.assertEqual(done.returncode, PAGES_IN_BROWSER, f"stderr: {err}")
                self.assertTrue(err.startswith("anais: The menu of this disc needs an X11 display"), err)
                self.assertIn(cause, err)
                self.assertTrue(err.endswith("\n\nThe disc's pages have been opened in the web browser.\n"), err)
        # No browser to ask: the page to open by hand, and no words of the system's.
        nothing = self.sandbox.path("no-applications")
        env = {**self.sandbox.env, **{name: nothing for name in ("HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                                                                 "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS")}}
        done = subprocess.run([english], cwd="/", env=env, capture_output=True, timeout=p.START_TIMEOUT)
        err = done.stderr.decode(errors="replace")
        self.assertEqual(done.returncode, 1, f"stderr: {err}")
        page = os.path.join(os.path.dirname(english), "html", "index.htm")
        self.assertTrue(err.endswith("\n\nThe disc's pages could not be opened in the web browser either; "
                                     f"open this file in a browser:\n{page}\n"), err)

    def test_without_any_display_stderr_says_why_and_the_browser_opens_the_pages(self):
        done = subprocess.run([self.anais], cwd="/", env=self.sandbox.env, capture_output=True,
                              timeout=p.START_TIMEOUT)
        err = done.stderr.decode(errors="replace")
        self.assertEqual(done.returncode, PAGES_IN_BROWSER, f"stderr: {err}")
        self.assertIn("Xwayland", err)
        self.assert_home_page_asked(lambda: err)


AUTORUN = os.path.join(p.HERE, "..", "..", "disctools", "anais_disc", "layout", "autorun.sh")


class AutorunTest(unittest.TestCase):
    """The disc's autorun.sh with stand-ins: programs for each processor that end with a
    given status, uname, and xdg-open and xmessage that record their arguments. (A
    library missing for the loader: tests/portability, in a root without GTK 3.)"""

    PROGRAM = """#!/bin/sh
echo run >>"$0.runs"
exit {status}
"""

    def setUp(self):
        self.sandbox = processes.Sandbox("anais-autorun-")
        self.sandbox.start()
        self.addCleanup(self.sandbox.close)
        self.tools = self.sandbox.path("bin")
        os.makedirs(self.tools)
        for name, line in (("xdg-open", 'printf "%s" "$1" > "$ANAIS_RECORD_FILE"'),
                           ("xmessage", 'printf "%s" "$2" > "$ANAIS_RECORD_FILE.told"'),
                           ("uname", 'echo "$ANAIS_MACHINE"')):
            self.write(os.path.join(self.tools, name), f"#!/bin/sh\n{line}\n")
        self.cases = 0

    def write(self, path, text, mode=0o755):
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, mode)

    def run_disc(self, machine, programs):
        """autorun.sh on `machine` beside programs {name: (status, mode)}:
        its status, the page the browser was asked for and the text the reader was shown."""
        self.cases += 1
        disc = self.sandbox.path(f"disc-{self.cases}")
        os.makedirs(os.path.join(disc, "html"))
        shutil.copy(AUTORUN, disc)
        for name, (status, mode) in programs.items():
            self.write(os.path.join(disc, name), self.PROGRAM.format(status=status), mode)
        record = os.path.join(disc, "opened")
        # The dialogs the script tries before xmessage are not on a test machine's PATH.
        env = {"PATH": self.tools + ":/usr/bin:/bin", "HOME": self.sandbox.env["HOME"],
               "ANAIS_RECORD_FILE": record, "ANAIS_MACHINE": machine}
        done = subprocess.run(["sh", os.path.join(disc, "autorun.sh")], env=env, capture_output=True,
                              timeout=p.STEP_TIMEOUT)
        opened = poll(lambda: os.path.exists(record) and open(record).read(), 2) or None
        told = open(record + ".told").read() if os.path.exists(record + ".told") else None
        runs = {name: os.path.exists(os.path.join(disc, name + ".runs")) for name in programs}
        return done.returncode, opened, told, runs, os.path.join(os.path.realpath(disc), "html", "index.htm")

    def test_the_program_of_the_processor_starts_and_the_pages_open_when_it_cannot(self):
        ok = 0o755
        # machine, programs, status, the program that ran, the start of the text told
        cases = [("x86_64", {"anais": (0, ok), "anais-aarch64": (0, ok)}, 0, "anais", None),
                 ("aarch64", {"anais": (0, ok), "anais-aarch64": (PAGES_IN_BROWSER, ok)},
                  PAGES_IN_BROWSER, "anais-aarch64", None),
                 ("x86_64", {"anais": (134, ok)}, 134, "anais",
                  "O menu deste disco não pôde ser iniciado ou terminou por uma falha (estado 134)."),
                 ("x86_64", {"anais": (0, 0o644)}, 126, None,
                  "O menu deste disco não pôde ser executado: esta cópia do disco perdeu a permissão"),
                 ("aarch64", {"anais": (0, ok)}, 1, None,
                  "O menu deste disco não tem programa para o processador deste computador (aarch64)"),
                 ("armv7l", {"anais": (0, ok)}, 1, None,
                  "O menu deste disco não tem programa para o processador deste computador (armv7l)")]
        for machine, programs, status, ran, told_start in cases:
            with self.subTest(machine=machine, programs=programs):
                got, opened, told, runs, home = self.run_disc(machine, programs)
                self.assertEqual(got, status)
                self.assertEqual([name for name, did in runs.items() if did], [ran] if ran else [])
                if told_start is None:
                    self.assertIsNone(opened, "the browser was asked although the menu needs no help")
                    self.assertIsNone(told)
                else:
                    self.assertEqual(opened, home, "the home page was not opened in the browser")
                    self.assertTrue(told and told.startswith(told_start), told)
                    self.assertTrue(told.endswith("As páginas do disco foram abertas no navegador de internet."))


if __name__ == "__main__":
    unittest.main(verbosity=2)
