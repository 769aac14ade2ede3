"""tools/make_disc.sh on a test conference of its own: English labels and messages, other
colours, a logo that is not square, pages and documents in subfolders. With a broken and
a case-mismatched link it stops at the check; mended, it makes an image whose extracted
tree runs under Xvfb and shows the conference's artwork from its look folder, and the
kit's maker makes the same tree from the same content and executables; each image is
made afresh.

The build is kept in $ANAIS_MAKE_DISC_BUILD (ctest sets it) so that a second run
compiles nothing; without it, in a temporary folder. The Windows executable is left out."""

import os
import shutil
import subprocess
import tempfile
import unittest

from anais_disc.desktop import sound
from anais_disc.desktop.processes import poll
from harness import conference as c
from harness import pictures as pic
from harness import program as p

MAKE_DISC = os.path.join(c.ROOT, "tools", "make_disc.sh")
RUN_TIMEOUT = 1500

SETTINGS = {
    "name": "WORKSHOP_2025",
    "language": "en",
    "footer": "Workshop on Open Learning 2025  ·  Proceedings",
    "header.kicker": "PROCEEDINGS  ·  WOL 2025",
    "header.title": "Workshop on Open Learning",
    "header.place": "Lisbon  ·  3 to 5 June 2025",
    "header.theme": "Open tools for open schools",
    "colours.header": ["#1B4D2E", "#2E7D4F"],
    "colours.accent": "#E05A2B",
    "colours.bar": "#6B1F3A",
    "colours.highlight": "#7FD1E8",
    "colours.highlight_text": "#0B2A33",
    "colours.background": "#F4EFE6",
    "section": c.sections(("Home", "index.htm"), ("About", "apresentacao.htm"),
                          ("Papers", "livros.htm"), ("Credits", "ficha.htm")),
    "labels.exit": "Exit",
    "labels.more": "More",
    "hints.exit": "Leave the disc",
    "hints.sound_off": "Sound off",
    "hints.sound_on": "Sound on",
}
# Twice as wide as high: scaled into the 96 x 96 emblem square at (20, 16), it fills
# rows 40 to 87 and leaves the header's gradient above and below.
LOGO_COLOUR = (230, 30, 200)
LOGO = c.png(200, 100, lambda x, y: LOGO_COLOUR + (255,))
LOGO_POINT, ABOVE_LOGO = (68, 64), (68, 24)
BAR_POINT, HEADER_POINT = (650, 170), (785, 2)
# Above the bar's buttons, which show pictures of their own.
HEADER = p.Rect(0, 0, p.MAIN_WINDOW.width, 140)

# What the disc holds beside the content: the programs and their taskbar watchers, the Linux
# autorun file, the drive's icon and the page for readers without the program.
OWN = {"anais", "anais-watcher", "anais-aarch64", "anais-aarch64-watcher", "autorun.sh", "anais.ico",
       "Open in a browser.htm"}
ENGLISH_MESSAGE = "To view this file, the Word application is needed!"
PORTUGUESE_MESSAGE = "Para visualizar este arquivo é necessário o Aplicativo Word!"


def page(title, body=""):
    return (f'<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>{title}</title></head>\n'
            f'<body style="background: #FFFFFF">\n<h1>{title}</h1>\n{body}</body></html>\n')


LIVROS_GOOD = page("Papers", '<p><a href="papers/notes.htm">Notes</a></p>\n'
                   '<p><a href="livros.htm?arq=papers/Paper%20One.odt">Paper One</a></p>\n')
# Line 5: a page that is not there; line 6: a letter case that only Windows forgives.
LIVROS_BROKEN = page("Papers", '<p><a href="missing.htm">Missing</a></p>\n'
                     '<p><a href="papers/Notes.htm">Notes</a></p>\n')
CONTENT = {
    "html/index.htm": page("Home", '<p><a href="talks/session.htm?arq=slides/Deck.odt">Deck</a></p>\n'),
    "html/apresentacao.htm": page("About"),
    "html/livros.htm": LIVROS_BROKEN,
    "html/ficha.htm": page("Credits"),
    "html/zaplo.htm": page("More", '<p><a href="http://example.org/wol">The workshop</a></p>\n'),
    "html/papers/notes.htm": page("Notes", '<p><a href="../livros.htm">Back</a></p>\n'),
    "html/papers/Paper One.odt": "paper one",
    "html/talks/session.htm": page("Session"),
    "html/talks/slides/Deck.odt": "deck",
    "html/old.htm": page("Old"),
}


def write_content(folder, files):
    for name, text in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    os.makedirs(os.path.join(folder, "sons"), exist_ok=True)
    sound.write_tone(os.path.join(folder, "sons", "Fx0003.wav"), 0.15)
    return folder


def tree(folder):
    """{relative path: bytes} of every file below a folder."""
    found = {}
    for base, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


def modes(folder):
    """{relative path: mode} of everything below a folder."""
    return {os.path.relpath(os.path.join(base, name), folder): os.lstat(os.path.join(base, name)).st_mode
            for base, dirs, files in os.walk(folder) for name in dirs + files}


def extract(image, folder):
    subprocess.run(["xorriso", "-osirrox", "on", "-indev", image, "-extract", "/", folder],
                   check=True, capture_output=True, timeout=300)
    return folder


class Made:
    """The conference, its runs of the command and the image, made once for the module."""
    folder = build = conf = content = image = extracted = None
    broken = broken_out = mended = None


def make_disc(content, image):
    env = dict(os.environ, ANAIS_BUILD_DIR=Made.build, ANAIS_WINDOWS="no")
    return subprocess.run([MAKE_DISC, Made.conf, content, image], capture_output=True,
                          text=True, timeout=RUN_TIMEOUT, env=env)


def setUpModule():
    Made.folder = tempfile.mkdtemp(prefix="anais-make-disc-")
    unittest.addModuleCleanup(shutil.rmtree, Made.folder, ignore_errors=True)
    Made.build = os.environ.get("ANAIS_MAKE_DISC_BUILD") or os.path.join(Made.folder, "build")
    Made.conf = c.write_settings(os.path.join(Made.folder, "conference"), SETTINGS, logo=LOGO)
    Made.content = write_content(os.path.join(Made.folder, "content"), CONTENT)
    Made.image = os.path.join(Made.folder, "out", "workshop.iso")
    os.makedirs(os.path.dirname(Made.image))
    Made.broken = make_disc(Made.content, Made.image)
    Made.broken_out = sorted(os.listdir(os.path.dirname(Made.image)))
    write_content(Made.content, {"html/livros.htm": LIVROS_GOOD})
    Made.mended = make_disc(Made.content, Made.image)
    if Made.mended.returncode != 0:
        raise AssertionError(f"make_disc.sh failed on the mended conference:\n"
                             f"{Made.mended.stdout}{Made.mended.stderr}")
    Made.extracted = extract(Made.image, os.path.join(Made.folder, "extracted"))


def generated(name):
    return os.path.join(Made.extracted, "look", "pictures", name)


class CheckTest(unittest.TestCase):
    def test_the_check_stops_it_naming_both_links_and_no_image_is_written(self):
        done = Made.broken
        self.assertNotEqual(done.returncode, 0, done.stdout)
        self.assertIn('html/livros.htm:5: href="missing.htm": no file', done.stderr)
        self.assertIn('html/livros.htm:6: href="papers/Notes.htm": the letter case differs '
                      "from the disc's 'html/papers/notes.htm'", done.stderr)
        self.assertIn("no image written", done.stderr)
        self.assertEqual(Made.broken_out, [])


class ImageTest(unittest.TestCase):
    def test_it_says_where_the_image_and_the_preview_are(self):
        preview = Made.image[:-len(".iso")] + "-preview.png"
        self.assertIn(f"Disc image: {Made.image} (volume WORKSHOP_2025", Made.mended.stdout)
        self.assertIn(f"Preview sheet: {preview}", Made.mended.stdout)
        shot = pic.decode_picture(preview)
        self.assertGreater(shot.width, p.MAIN_WINDOW.width)

    def test_the_image_holds_the_content_the_program_and_the_look_only(self):
        files = tree(Made.extracted)
        want = tree(Made.content)
        look = {n for n in files if n.startswith("look" + os.sep)}
        self.assertIn(os.path.join("look", "messages.txt"), look)
        self.assertEqual(set(files), set(want) | OWN | look)
        # The pages with a document link get the script that lets a browser follow it.
        scripted = sorted(n for n in want if files[n] != want[n])
        self.assertEqual(scripted, [os.path.join("html", "index.htm"), os.path.join("html", "livros.htm")])
        sample = tree(os.path.join(c.ROOT, "disc", "content"))
        self.assertEqual([n for n in sample if files.get(n) == sample[n]], [],
                         "files of the sample disc on the image")

    def test_the_program_speaks_english(self):
        with open(os.path.join(Made.extracted, "look", "messages.txt"), encoding="utf-8") as f:
            messages = f.read()
        self.assertIn(ENGLISH_MESSAGE, messages)
        self.assertNotIn(PORTUGUESE_MESSAGE, messages)

    def test_the_kits_maker_makes_the_same_tree_from_the_same_executables(self):
        image = os.path.join(Made.folder, "kit", "workshop.iso")
        os.makedirs(os.path.dirname(image))
        done = subprocess.run([*c.MAKE_DISC, "--programs", os.path.join(Made.build, "bin"),
                               Made.conf, Made.content, image], capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        kit = extract(image, os.path.join(Made.folder, "kit", "extracted"))
        self.assertEqual(modes(kit), modes(Made.extracted))
        files = tree(Made.extracted)
        self.assertEqual([n for n, data in tree(kit).items() if files[n] != data], [], "files that differ")


class ScreenTest(p.DesktopTest):
    def test_the_main_window_shows_the_conferences_artwork(self):
        program = self.run_program(p.Program(self.desktop, disc=Made.extracted), wait=False)
        main, _ = program.wait_windows()
        origin = (main.x, main.y)
        background = pic.decode_picture(generated(p.BACKGROUND))
        self.expect(poll(lambda: p.compare_picture(self.desktop.screenshot(), origin, background,
                                                     "header", HEADER),
                           p.STEP_TIMEOUT))
        shot = self.desktop.screenshot()

        def at(point):
            return shot.pixel(main.x + point[0], main.y + point[1])
        colours = c.changed(c.sample(), SETTINGS)["colours"]
        for what, point, want in (("bar", BAR_POINT, colours["bar"]),
                                  ("header", HEADER_POINT, colours["header"][0]),
                                  ("logo", LOGO_POINT, pic.hex_colour(LOGO_COLOUR))):
            with self.subTest(what=what):
                self.assertTrue(pic.close_to(at(point), pic.colour(want), p.PICTURE_TOLERANCE),
                                f"{pic.hex_colour(at(point))} at {point}, not {want}")
        self.assertFalse(pic.close_to(at(ABOVE_LOGO), LOGO_COLOUR, 60),
                         "the logo lost its proportions: it reaches above its rows")
        for name, button in p.layout_buttons(os.path.join(Made.extracted, "look")).items():
            with self.subTest(button=name):
                self.expect(p.compare_picture(shot, (main.x + button.rect.x, main.y + button.rect.y),
                                              pic.decode_picture(generated(button.up)), name))
                if button.up != button.over:
                    sample = pic.decode_picture(os.path.join(c.RESOURCES, "pictures", button.up))
                    self.assertNotEqual(pic.decode_picture(generated(button.up)).data, sample.data)


class DiscFolderTest(unittest.TestCase):
    def test_the_image_is_made_afresh(self):
        content = os.path.join(Made.folder, "content-2")
        shutil.copytree(Made.content, content)
        os.remove(os.path.join(content, "html", "old.htm"))
        image = os.path.join(Made.folder, "out", "second.iso")
        shutil.copy(Made.image, image)
        done = make_disc(content, image)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        files = tree(extract(image, os.path.join(Made.folder, "second")))
        self.assertNotIn(os.path.join("html", "old.htm"), files)
        self.assertEqual(set(files) - set(tree(Made.extracted)), set())


if __name__ == "__main__":
    unittest.main(verbosity=2)
