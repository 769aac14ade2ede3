"""A preview sheet of a disc folder: the real program run in a virtual X server, its main
window shown with each section's page in the viewer, and once with the pointer over the
exit button, side by side in one PNG.

    make_disc --preview --sheet OUTPUT.png conference.toml CONTENT_FOLDER

The settings file is the one the disc folder was laid out with: it says where the
buttons are. The virtual X server is the package's silent desktop: Xvfb with its own
session bus, and openbox. Needs Debian's xvfb, dbus-daemon, openbox, xdotool, x11-utils,
imagemagick and python3-pil.
"""
import logging
import os
import subprocess
import time

from PIL import Image, ImageDraw, ImageFont

from .. import desktop, settings
from ..artwork import main_window, pictures
from ..artwork.main_window import MAIN_ROLE, VIEWER_ROLE
from ..places import FONTS

SCREEN = (1024, 768)
WINDOW = main_window.WINDOW_SIZE
ORIGIN = ((SCREEN[0] - WINDOW[0]) // 2, (SCREEN[1] - WINDOW[1]) // 2)  # centred by the program
START_TIMEOUT = 60
SETTLE_TIMEOUT = 20
SCALE = 0.5
COLUMNS = 3
CAPTION = 22
FONT = FONTS / "DejaVuSans.ttf"

log = logging.getLogger(__name__)


class PreviewError(Exception):
    pass


class Session:
    """The program on a silent desktop of its own."""

    def __init__(self, disc):
        self.disc = disc
        self.desktop = desktop.Desktop(silent=True, prefix="anais-preview-")
        self.program = None

    def start(self):
        self.desktop.start()
        self.program = self.desktop.spawn([os.path.join(self.disc, "anais")], cwd=self.disc,
                                          log=self.desktop.path("logs", "anais.log"))
        if not self.wait(lambda: self.desktop.clients_with_role(MAIN_ROLE)
                         and self.desktop.clients_with_role(VIEWER_ROLE), START_TIMEOUT):
            raise PreviewError(f"the program's main window and page viewer did not appear within "
                               f"{START_TIMEOUT} s; its output: {self.log_tail() or 'none'}")

    def wait(self, probe, timeout):
        """The probe's first true result, or None at the deadline."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            status = self.program.status()
            if status is not None:
                raise PreviewError(f"the program ended ({status[0]} {status[1]}); "
                                   f"its output:\n{self.log_tail()}")
            result = probe()
            if result:
                return result
            time.sleep(0.2)
        return None

    def log_tail(self):
        with open(self.desktop.path("logs", "anais.log"), errors="replace") as f:
            return "".join(f.readlines()[-15:]).strip()

    def shot(self):
        screen = self.desktop.screenshot()
        img = Image.frombytes("RGB", (screen.width, screen.height), screen.data)
        return img.crop((ORIGIN[0], ORIGIN[1], ORIGIN[0] + WINDOW[0], ORIGIN[1] + WINDOW[1]))

    def settled(self):
        """The main window once it has stayed the same for a moment (the page painted);
        a page that keeps moving is taken as it is at the deadline."""
        deadline = time.monotonic() + SETTLE_TIMEOUT
        time.sleep(0.5)
        previous, now = None, self.shot()
        while time.monotonic() < deadline and (previous is None or
                                               now.tobytes() != previous.tobytes()):
            time.sleep(0.3)
            previous, now = now, self.shot()
        return now

    def point(self, button):
        r = button.rect
        self.desktop.move_pointer(ORIGIN[0] + r.left + r.width // 2, ORIGIN[1] + r.top + r.height // 2)

    def click(self, button):
        self.point(button)
        self.desktop.xdotool("click", "1")
        # Off the window, so that no button shows its over picture.
        self.desktop.move_pointer(0, SCREEN[1] - 1)

    def close(self):
        self.desktop.close()


def views(session, buttons):
    """(caption, picture) for each section, then for the exit button under the pointer."""
    found = []
    for b in sorted(buttons, key=lambda b: (b.rect.top, b.rect.left)):
        if b.page:
            session.click(b)
            found.append((f"{b.label} \u2192 html/{b.page}", session.settled()))
    exit_button = next(b for b in buttons if b.name == "sair_btn")
    session.point(exit_button)
    found.append((f"the pointer over {exit_button.label}", session.settled()))
    return found


def buttons_of(conf):
    conference = settings.load(conf)
    _, bar = pictures.bar(conference)
    return main_window.controls(conference, bar)


def sheet(found):
    w, h = round(WINDOW[0] * SCALE), round(WINDOW[1] * SCALE)
    rows = (len(found) + COLUMNS - 1) // COLUMNS
    gap = 8
    out = Image.new("RGB", (COLUMNS * (w + gap) + gap, rows * (h + CAPTION + gap) + gap), "white")
    draw = ImageDraw.Draw(out)
    font = ImageFont.truetype(str(FONT), 13)
    for i, (caption, picture) in enumerate(found):
        x = gap + (i % COLUMNS) * (w + gap)
        y = gap + (i // COLUMNS) * (h + CAPTION + gap)
        draw.text((x, y + 3), caption, font=font, fill=(40, 40, 40))
        out.paste(picture.resize((w, h), Image.LANCZOS), (x, y + CAPTION))
    return out


def make(conf, disc, output):
    """The preview sheet of the disc folder `disc`, laid out from the settings at `conf`,
    written to `output`; PreviewError when the program does not show its pages."""
    try:
        buttons = buttons_of(conf)
    except (settings.SettingsError, pictures.ArtworkError) as e:
        raise PreviewError(str(e)) from e
    if not os.access(os.path.join(disc, "anais"), os.X_OK):
        raise PreviewError(f"no program '{os.path.join(disc, 'anais')}'")
    session = Session(os.path.abspath(disc))
    try:
        session.start()
        session.settled()
        picture = sheet(views(session, buttons))
    except RuntimeError as e:
        raise PreviewError(str(e)) from e
    except subprocess.TimeoutExpired as e:
        raise PreviewError(f"{e.cmd[0]} did not answer within {e.timeout} s") from e
    finally:
        session.close()
    picture.save(output)
    log.info("Preview sheet: %s", output)
