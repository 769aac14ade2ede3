"""The menu on desktops other than one 1024 x 768 screen: two monitors with the primary
on the right, a device scale of 2 on a large screen and on one smaller than the window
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


class ScaledSmallScreenTest(OwnDesktopTest):
    """GDK_SCALE=2 on 1920 x 1080: 960 x 540 logical pixels, less than the window's 593
    rows. The bar, every button and the exit must still be reachable."""

    size = (1920, 1080)
    env = {"GDK_SCALE": str(SCALE)}

    def point(self, main, name):
        """A screen point (device pixels) inside the named button of the main window."""
        x, y = p.BUTTONS[name].rect.centre
        return main.x + SCALE * x, main.y + SCALE * y

    def page_check(self, viewer, page):
        # At (BAND_POINT - 2) logical pixels into the viewer, in device pixels.
        x, y = (SCALE * (c + p.BROWSER_OFFSET) for c in p.BAND_POINT)
        shot = self.desktop.screenshot()
        seen = shot.pixel(viewer.x + x, viewer.y + y)
        return Check(close_to(seen, colour(page.band), p.PAGE_TOLERANCE),
                     f"viewer at ({viewer.x}, {viewer.y}) for {page.file}: band pixel "
                     f"{hex_colour(seen)}, not {page.band}", shot)

    def test_every_button_is_on_screen_and_works(self):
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
                if check and where != (SCALE * p.VIEWER_IN_MAIN.x, SCALE * p.VIEWER_IN_MAIN.y):
                    return Check(False, f"the viewer lies at {where} on the main window "
                                 f"{main}, not at its place", check.shot)
                return check
            self.expect(poll(shown, p.STEP_TIMEOUT, interval=0.2), f"after a click on {name}")
            main = program.main_window()
        self.desktop.click(self.point(main, "sair_btn"))
        self.assertEqual(program.exit_status(), ("exited", 0))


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

    def test_on_wayland_without_x_a_dialog_says_why_and_the_browser_opens_the_pages(self):
        self.start_weston()
        log = self.sandbox.path("logs", "anais.log")
        program = self.sandbox.spawn([self.anais], cwd="/", log=log)

        def output():
            with open(log, errors="replace") as f:
                return f.read()
        self.assert_home_page_asked(output)
        self.assertIn("Xwayland", poll(lambda: "Xwayland" in output() and output(), p.STEP_TIMEOUT)
                      or output(), "nothing said on stderr")
        # The dialog holds the program until the reader closes it.
        self.assertIsNone(program.wait(1.0), f"the program ended without its dialog:\n{output()}")

    def test_without_any_display_stderr_says_why_and_the_browser_opens_the_pages(self):
        done = subprocess.run([self.anais], cwd="/", env=self.sandbox.env, capture_output=True,
                              timeout=p.START_TIMEOUT)
        err = done.stderr.decode(errors="replace")
        self.assertEqual(done.returncode, PAGES_IN_BROWSER, f"stderr: {err}")
        self.assertIn("Xwayland", err)
        self.assert_home_page_asked(lambda: err)


AUTORUN = os.path.join(p.HERE, "..", "..", "disctools", "anais_disc", "layout", "autorun.sh")


class AutorunTest(unittest.TestCase):
    """The disc's autorun.sh with a stand-in program that ends with a given status and a
    stand-in xdg-open that records its arguments."""

    def test_the_pages_open_in_the_browser_on_any_failure_to_start(self):
        sandbox = processes.Sandbox("anais-autorun-")
        sandbox.start()
        self.addCleanup(sandbox.close)
        tools = sandbox.path("bin")
        os.makedirs(tools)
        with open(os.path.join(tools, "xdg-open"), "w") as f:
            f.write('#!/bin/sh\nprintf "%s" "$1" > "$ANAIS_RECORD_FILE"\n')
        os.chmod(os.path.join(tools, "xdg-open"), 0o755)
        env = {"PATH": tools + ":/usr/bin:/bin", "HOME": sandbox.env["HOME"]}
        # status of the menu: whether the script opens the home page itself
        for status, falls_back in ((0, False), (PAGES_IN_BROWSER, False), (1, True), (2, True),
                                   (126, True), (127, True), (134, True)):
            with self.subTest(status=status):
                disc = sandbox.path(f"disc-{status}")
                os.makedirs(os.path.join(disc, "html"))
                shutil.copy(AUTORUN, disc)
                with open(os.path.join(disc, "anais"), "w") as f:
                    f.write(f"#!/bin/sh\nexit {status}\n")
                os.chmod(os.path.join(disc, "anais"), 0o755)
                record = os.path.join(disc, "opened")
                done = subprocess.run(["sh", os.path.join(disc, "autorun.sh")], env={**env, "ANAIS_RECORD_FILE": record},
                                      capture_output=True, timeout=p.STEP_TIMEOUT)
                self.assertEqual(done.returncode, status)
                opened = poll(lambda: os.path.exists(record), 2 if falls_back else 0.5)
                want = os.path.join(os.path.realpath(disc), "html", "index.htm")
                if falls_back:
                    self.assertTrue(opened, "the home page was not opened in the browser")
                    with open(record) as f:
                        self.assertEqual(f.read(), want)
                else:
                    self.assertFalse(opened, "the browser was asked although the menu needs no help")


if __name__ == "__main__":
    unittest.main(verbosity=2)
