#!/usr/bin/python3
"""A preview sheet of a disc folder: the real program run in a virtual X server, its main
window shown with each section's page in the viewer, and once with the pointer over the
exit button, side by side in one PNG.

    tools/preview_disc.py [conference.toml] DISC_FOLDER OUTPUT.png

The settings file (by default the sample disc's) is the one the disc's program was made
with: it says where the buttons are.

Needs Debian's xvfb, openbox, xdotool, x11-utils, imagemagick and python3-pil.
"""
import io
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageDraw, ImageFont

from artwork import main_window, pictures, settings
from artwork.main_window import WINDOW_WIDTH

SCREEN = (1024, 768)
WINDOW = (WINDOW_WIDTH, 593)
ORIGIN = ((SCREEN[0] - WINDOW[0]) // 2, (SCREEN[1] - WINDOW[1]) // 2)  # centred by the program
START_TIMEOUT = 60
SETTLE_TIMEOUT = 20
SCALE = 0.5
COLUMNS = 3
CAPTION = 22
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
NEEDED = ("Xvfb", "openbox", "xdotool", "xprop", "import")


class PreviewError(Exception):
    pass


def read_line(fd, timeout):
    """The line a daemon writes to fd once it is ready ("" if none came), read whole
    before the pipe is closed: Xvfb writes the newline apart, and dies if it finds the
    pipe closed."""
    data, deadline = b"", time.monotonic() + timeout
    while not data.endswith(b"\n"):
        ready, _, _ = select.select([fd], [], [], max(0, deadline - time.monotonic()))
        chunk = os.read(fd, 64) if ready else b""
        if not chunk:
            break
        data += chunk
    os.close(fd)
    return data.decode().strip() if data.endswith(b"\n") else ""


class Session:
    """Xvfb, a window manager and the program, each in its own process group."""

    def __init__(self, disc):
        self.disc = disc
        self.folder = tempfile.mkdtemp(prefix="anais-preview-")
        self.processes = []
        self.program = None
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.folder,
                    "XDG_CACHE_HOME": os.path.join(self.folder, "cache"),
                    "XDG_CONFIG_HOME": os.path.join(self.folder, "config"),
                    "XDG_RUNTIME_DIR": self.folder,
                    # No sound for the clicks: the preview is silent.
                    "PULSE_SERVER": "unix:/nonexistent", "CANBERRA_DRIVER": "null"}

    def spawn(self, argv, **kwargs):
        log = open(os.path.join(self.folder, os.path.basename(argv[0]) + ".log"), "wb")
        process = subprocess.Popen(argv, env=self.env, stdout=log, stderr=log,
                                   start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def start(self):
        r, w = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(w), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                    "-nolisten", "tcp"], pass_fds=(w,))
        os.close(w)
        number = read_line(r, START_TIMEOUT)
        if not number:
            raise PreviewError(f"the virtual X server did not start: {self.log_tail('Xvfb')}")
        display = ":" + number
        self.env["DISPLAY"] = display
        self.spawn(["openbox", "--sm-disable"])
        if not self.wait(self.window_manager_ready, START_TIMEOUT):
            raise PreviewError(f"the window manager did not start on {display} within "
                               f"{START_TIMEOUT} s; its output: {self.log_tail('openbox') or 'none'}")
        self.program = self.spawn([os.path.join(self.disc, "anais")], cwd=self.disc)
        if not self.wait(lambda: self.find("fPrinc") and self.find("html_form"), START_TIMEOUT):
            raise PreviewError(f"the program's main window and page viewer did not appear within "
                               f"{START_TIMEOUT} s; its output: {self.log_tail('anais') or 'none'}")

    def wait(self, probe, timeout):
        """The probe's first true result, or None at the deadline."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.program is not None and self.program.poll() is not None:
                raise PreviewError(f"the program ended with status {self.program.returncode}; "
                                   f"its output:\n{self.log_tail('anais')}")
            result = probe()
            if result:
                return result
            time.sleep(0.2)
        return None

    def log_tail(self, name):
        with open(os.path.join(self.folder, name + ".log"), errors="replace") as f:
            return "".join(f.readlines()[-15:]).strip()

    def run(self, *argv, check=True):
        done = subprocess.run(argv, env=self.env, capture_output=True, timeout=30)
        if done.returncode != 0:
            if check:
                raise PreviewError(f"{argv[0]} failed: {done.stderr.decode(errors='replace')}")
            return None
        return done.stdout

    def window_manager_ready(self):
        out = self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
        return out is not None and b"window id" in out

    def find(self, name):
        return self.run("xdotool", "search", "--onlyvisible", "--name", f"^{name}$", check=False)

    def shot(self):
        data = self.run("import", "-window", "root", "png:-")
        with Image.open(io.BytesIO(data)) as img:
            window = img.convert("RGB").crop((ORIGIN[0], ORIGIN[1], ORIGIN[0] + WINDOW[0],
                                              ORIGIN[1] + WINDOW[1]))
        return window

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

    def point(self, button, x=None, y=None):
        r = button.rect
        cx = r.left + r.width // 2 if x is None else x
        cy = r.top + r.height // 2 if y is None else y
        self.run("xdotool", "mousemove", str(ORIGIN[0] + cx), str(ORIGIN[1] + cy))

    def click(self, button):
        self.point(button)
        self.run("xdotool", "click", "1")
        # Off the window, so that no button shows its over picture.
        self.run("xdotool", "mousemove", "0", str(SCREEN[1] - 1))

    def close(self):
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGTERM)
                process.wait(5)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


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
    font = ImageFont.truetype(FONT, 13)
    for i, (caption, picture) in enumerate(found):
        x = gap + (i % COLUMNS) * (w + gap)
        y = gap + (i // COLUMNS) * (h + CAPTION + gap)
        draw.text((x, y + 3), caption, font=font, fill=(40, 40, 40))
        out.paste(picture.resize((w, h), Image.LANCZOS), (x, y + CAPTION))
    return out


def main(argv):
    if len(argv) not in (2, 3):
        print("usage: preview_disc.py [conference.toml] DISC_FOLDER OUTPUT.png", file=sys.stderr)
        return 2
    *conf, disc, output = argv
    try:
        buttons = buttons_of(conf[0] if conf else os.path.join(
            os.path.dirname(os.path.abspath(__file__)), "..", "disc", "conference.toml"))
    except (settings.SettingsError, pictures.ArtworkError) as e:
        print(f"preview_disc.py: {e}", file=sys.stderr)
        return 1
    missing = [p for p in NEEDED if shutil.which(p) is None]
    if missing:
        print(f"preview_disc.py: missing programs: {', '.join(missing)} "
              "(tools/install_packages.sh preview installs them)", file=sys.stderr)
        return 1
    if not os.access(os.path.join(disc, "anais"), os.X_OK):
        print(f"preview_disc.py: no program '{os.path.join(disc, 'anais')}'", file=sys.stderr)
        return 1
    session = Session(os.path.abspath(disc))
    try:
        session.start()
        session.settled()
        picture = sheet(views(session, buttons))
    except PreviewError as e:
        print(f"preview_disc.py: {e}", file=sys.stderr)
        return 1
    except subprocess.TimeoutExpired as e:
        print(f"preview_disc.py: {e.cmd[0]} did not answer within {e.timeout} s", file=sys.stderr)
        return 1
    finally:
        session.close()
    picture.save(output)
    print(f"Preview sheet: {output}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
