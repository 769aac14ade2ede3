"""make_disc, the disc maker that needs only Python, with the built program as
its ready executables (a stand-in for the Windows one): the content's names checked
before anything else, the settings' faults told, the image's root as a reader on Windows
sees it, and the extracted image running with the conference's look from its look folder."""

import os
import shutil
import subprocess
import tempfile
import unittest

from anais_disc import settings
from anais_disc.layout import names, root
from harness import conference as c
import test_make_disc as workshop
from anais_disc.desktop.processes import poll
from harness import pictures as pic
from harness import program as p

PROGRAM = "Workshop on Open Learning.exe"
READER_PAGE = "Open in a browser.htm"


class Made:
    folder = programs = conf = content = image = extracted = done = None


def make_disc(conf, content, image, *options):
    return subprocess.run([*c.MAKE_DISC, "--programs", Made.programs, *options,
                           conf, content, image], capture_output=True, text=True, timeout=300)


def write_script(path, body):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(f"#!/bin/sh\n{body}\n")
    os.chmod(path, 0o755)


def setUpModule():
    Made.folder = tempfile.mkdtemp(prefix="anais-disc-maker-")
    unittest.addModuleCleanup(shutil.rmtree, Made.folder, ignore_errors=True)
    Made.programs = os.path.join(Made.folder, "bin")
    os.makedirs(Made.programs)
    for name in ("anais", "anais-watcher"):
        shutil.copy2(os.path.join(p.disc_folder(), name), Made.programs)
    for name in ("anais.exe", "anais-watcher.exe"):
        with open(os.path.join(Made.programs, name), "wb") as f:
            f.write(b"MZ a stand-in")
    Made.conf = c.write_settings(os.path.join(Made.folder, "conference"), workshop.SETTINGS,
                                 logo=workshop.LOGO)
    Made.content = workshop.write_content(os.path.join(Made.folder, "content"),
                                          dict(workshop.CONTENT, **{"html/livros.htm": workshop.LIVROS_GOOD}))
    Made.image = os.path.join(Made.folder, "out", "workshop.iso")
    os.makedirs(os.path.dirname(Made.image))
    Made.done = make_disc(Made.conf, Made.content, Made.image)
    if Made.done.returncode != 0:
        raise AssertionError(f"make_disc failed:\n{Made.done.stdout}{Made.done.stderr}")
    Made.extracted = os.path.join(Made.folder, "extracted")
    subprocess.run(["xorriso", "-osirrox", "on", "-indev", Made.image, "-extract", "/",
                    Made.extracted], check=True, capture_output=True, timeout=300)


JOLIET_ROOT = """
import sys, pycdlib
iso = pycdlib.PyCdlib()
iso.open(sys.argv[1])
for child in iso.list_children(joliet_path="/"):
    if not (child.is_dot() or child.is_dotdot()):
        print(child.file_flags & 1, child.file_identifier().decode("utf-16-be"))
"""


def joliet_root(image):
    """{name: hidden} of the image's root as Windows reads it."""
    done = subprocess.run([c.PYTHON, "-c", JOLIET_ROOT, image], capture_output=True, text=True,
                          check=True, timeout=60)
    return {line[2:]: line[0] == "1" for line in done.stdout.splitlines()}


class FaultTest(unittest.TestCase):
    def copy_content(self, extra=(), without=()):
        folder = tempfile.mkdtemp(dir=Made.folder)
        content = os.path.join(folder, "content")
        shutil.copytree(Made.content, content)
        for name in without:
            os.remove(os.path.join(content, name))
        for name in extra:
            with open(os.path.join(content, name), "w") as f:
                f.write("x")
        return folder, content

    def test_names_the_image_cannot_hold_are_refused_first_naming_the_contents_paths(self):
        long_name = "A" * 90 + ".pdf"
        folder, content = self.copy_content(extra=["html/Ethics?.pdf", f"html/{long_name}", "autorun.inf"])
        done = make_disc(Made.conf, content, os.path.join(folder, "out.iso"))
        self.assertEqual(done.returncode, 1, done.stdout)
        for path, why in (("html/Ethics?.pdf", "cannot hold"), (f"html/{long_name}", "94 characters"),
                          ("autorun.inf", "start-up files")):
            with self.subTest(path=path):
                self.assertIn(f"{os.path.join(content, path)}: ", done.stderr)
                self.assertIn(why, done.stderr)
        self.assertNotIn("== Disc folder", done.stdout, "work began before the names were checked")
        self.assertEqual(sorted(os.listdir(folder)), ["content"])

    def test_a_root_name_the_settings_give_the_disc_is_refused_in_the_content(self):
        for name in (PROGRAM, READER_PAGE.upper()):
            with self.subTest(name=name):
                folder, content = self.copy_content(extra=[name])
                done = make_disc(Made.conf, content, os.path.join(folder, "out.iso"))
                self.assertEqual(done.returncode, 1, done.stdout)
                self.assertIn(f"{os.path.join(content, name)}: the disc's root takes this name", done.stderr)

    def test_settings_in_latin_1_get_a_message(self):
        with open(Made.conf, "rb") as f:
            text = f.read().decode("utf-8")
        conf = os.path.join(tempfile.mkdtemp(dir=Made.folder), "latin1.toml")
        with open(conf, "wb") as f:
            f.write((text + '\n# Inscrição\n').encode("latin-1", errors="replace"))
        done = make_disc(conf, Made.content, os.path.join(Made.folder, "latin1.iso"))
        self.assertEqual(done.returncode, 1)
        self.assertIn("is not UTF-8 text: save the file as UTF-8", done.stderr)
        self.assertNotIn("Traceback", done.stderr)

    def test_a_conferences_settings_with_the_sample_content_need_the_flag(self):
        sample = os.path.join(c.ROOT, "disc", "content")
        image = os.path.join(Made.folder, "mixed.iso")
        refused = make_disc(Made.conf, sample, image)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("is the sample disc's content", refused.stderr)
        self.assertFalse(os.path.exists(image))
        allowed = make_disc(Made.conf, sample, image, "--sample-content")
        self.assertEqual(allowed.returncode, 0, allowed.stderr)

    def test_a_missing_click_sound_is_reported(self):
        folder, content = self.copy_content(without=["sons/Fx0003.wav"])
        done = make_disc(Made.conf, content, os.path.join(folder, "out.iso"))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(f"no click sound {os.path.join(content, 'sons', 'Fx0003.wav')}", done.stdout)


class ProgramNameTest(unittest.TestCase):
    def test_the_program_name_fits_the_image_whatever_the_title(self):
        # A title of 70 accented letters: 140 bytes in UTF-8, and one with forbidden characters.
        for title, want in (("Ação" * 17 + "Ação.", None), ('Anais: "IV" CBET?', "Anais IV CBET.exe")):
            with self.subTest(title=title):
                folder = tempfile.mkdtemp(dir=Made.folder)
                name = root.program_name(settings.load(c.write_settings(folder, {"header.title": title})))
                self.assertIsNone(names.name_fault(name), name)
                self.assertTrue(name.endswith(".exe"))
                if want:
                    self.assertEqual(name, want)


class ImageTest(unittest.TestCase):
    def test_the_root_shows_the_program_the_pages_and_the_reader_page_only(self):
        listing = joliet_root(Made.image)
        self.assertEqual(sorted(n for n, hidden in listing.items() if not hidden),
                         sorted([PROGRAM, "html", READER_PAGE]))
        self.assertEqual(sorted(n for n, hidden in listing.items() if hidden),
                         ["anais", "anais-watcher", "anais-watcher.exe", "anais.ico", "autorun.inf", "autorun.sh",
                          "look", "sons"])

    def test_autorun_inf_names_the_program_label_and_action_from_the_settings(self):
        with open(os.path.join(Made.extracted, "autorun.inf"), "rb") as f:
            text = f.read().decode("utf-16")
        self.assertEqual(text.split("\r\n"), ["[autorun]", f"open={PROGRAM}", "icon=anais.ico",
                                              "label=Workshop on Open Learning",
                                              "action=Open Workshop on Open Learning", ""])

    def test_the_reader_page_leads_to_the_home_page(self):
        with open(os.path.join(Made.extracted, READER_PAGE), encoding="utf-8") as f:
            self.assertIn('href="html/index.htm"', f.read())

    def test_the_look_folder_holds_the_conferences_messages(self):
        with open(os.path.join(Made.extracted, "look", "messages.txt"), encoding="utf-8") as f:
            text = f.read()
        self.assertIn(f"WordNeeded = {workshop.ENGLISH_MESSAGE}", text)
        self.assertIn("LibreOfficeNeeded = To view this file, the LibreOffice word processor is needed!", text)

    def test_autorun_sh_tells_the_reader_in_the_settings_language(self):
        disc = tempfile.mkdtemp(dir=Made.folder)
        with open(os.path.join(Made.extracted, "autorun.sh"), encoding="utf-8") as f:
            script = f.read()
        # The script up to its dialog, which prints the text instead; no browser opens.
        with open(os.path.join(disc, "autorun.sh"), "w", encoding="utf-8") as f:
            f.write(script[:script.index("if command -v zenity")] + 'printf "%s" "$text"\n')
        write_script(os.path.join(disc, "bin", "xdg-open"), "exit 0")
        # A menu that cannot be run, and one that ends in a fault.
        cases = [(126, "The menu of this disc could not be run: this copy of the disc lost its programs'"),
                 (5, "The menu of this disc could not start or ended in a fault (status 5).")]
        for status, want in cases:
            with self.subTest(status):
                write_script(os.path.join(disc, "anais"), f"exit {status}")
                done = subprocess.run(["sh", os.path.join(disc, "autorun.sh")], capture_output=True, text=True,
                                      timeout=60, env={"PATH": os.path.join(disc, "bin") + ":/usr/bin:/bin"})
                self.assertTrue(done.stdout.startswith(want), done.stdout + done.stderr)

    def test_the_linux_programs_keep_their_run_bit(self):
        for name in ("anais", "anais-watcher", "autorun.sh"):
            self.assertTrue(os.access(os.path.join(Made.extracted, name), os.X_OK), name)


class PreviewTest(unittest.TestCase):
    def test_the_preview_makes_a_sheet_of_the_new_look_and_no_image(self):
        folder = tempfile.mkdtemp(dir=Made.folder)
        sheet = os.path.join(folder, "sheet.png")
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        done = subprocess.run([*c.MAKE_DISC, "--programs", Made.programs, "--preview", "--sheet", sheet,
                               Made.conf, Made.content], capture_output=True, text=True, timeout=300, env=env)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(os.listdir(folder), ["sheet.png"])
        shot = pic.decode_picture(sheet)
        self.assertGreater(shot.width, p.MAIN_WINDOW.width)


# A page beside the disc folder that opens its home page in a frame, follows the home
# page's first document link there and writes down where the frame went.
FOLLOWER = """<!DOCTYPE html>
<html><body><iframe id="f" src="disc/html/index.htm"></iframe><p id="went">none</p>
<script>
var frame = document.getElementById("f"), loads = 0;
frame.onload = function () {
    if (++loads === 1)
        frame.contentDocument.querySelector('a[href*="arq="]').click();
    else
        document.getElementById("went").textContent = frame.contentWindow.location.href;
};
</script></body></html>
"""


class BrowserTest(unittest.TestCase):
    def test_a_document_link_in_a_browser_opens_the_document(self):
        chromium = shutil.which("chromium")
        if chromium is None:
            self.skipTest("no Chromium (Debian's chromium) to follow the link")
        folder = tempfile.mkdtemp(dir=Made.folder)
        content = os.path.join(folder, "content")
        shutil.copytree(Made.content, content)
        # A document the browser shows itself, so that the frame's address tells.
        with open(os.path.join(content, "html", "talks", "slides", "Deck Notes.txt"), "w") as f:
            f.write("notes")
        index = os.path.join(content, "html", "index.htm")
        with open(index, encoding="utf-8") as f:
            page = f.read()
        with open(index, "w", encoding="utf-8") as f:
            f.write(page.replace("arq=slides/Deck.odt", "arq=slides/Deck+Notes.txt"))
        done = make_disc(Made.conf, content, os.path.join(folder, "out.iso"),
                         "--folder", os.path.join(folder, "disc"))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(folder, "follow.htm"), "w") as f:
            f.write(FOLLOWER)
        shown = subprocess.run(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--allow-file-access-from-files",
             f"--user-data-dir={os.path.join(folder, 'profile')}", "--virtual-time-budget=10000",
             "--dump-dom", "file://" + os.path.join(folder, "follow.htm")],
            capture_output=True, text=True, timeout=120)
        want = "file://" + os.path.join(folder, "disc", "html", "talks", "slides", "Deck%20Notes.txt")
        self.assertIn(f'<p id="went">{want}</p>', shown.stdout, shown.stderr[-2000:])


class ScreenTest(p.DesktopTest):
    def test_the_extracted_disc_shows_the_look_from_its_look_folder(self):
        program = self.run_program(p.Program(self.desktop, disc=Made.extracted), wait=False)
        main, _ = program.wait_windows()
        background = pic.decode_picture(os.path.join(Made.extracted, "look", "pictures", p.BACKGROUND))
        self.expect(poll(lambda: p.compare_picture(self.desktop.screenshot(), (main.x, main.y),
                                                     background, "header", workshop.HEADER),
                           p.STEP_TIMEOUT))
        program.click("sair_btn")
        self.assertEqual(program.exit_status(), ("exited", 0), program.log_tail())


if __name__ == "__main__":
    unittest.main(verbosity=2)
