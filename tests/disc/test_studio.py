"""The disc studio as an organiser meets it: started as an unprivileged user on an empty
folder, its page in a real browser (Chromium, headless): a new English conference from
the starter templates, a 300-row export of a submission system imported as it comes, a
colour changed and seen in the menu's preview, a bar button under the pointer, a section
added, the checks, the disc image made and checked; and the requests it refuses."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from harness import studio

from anais_disc import settings, toml
from anais_disc.checks import links

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PROGRAMS = os.environ.get("ANAIS_DISC", "")
PAPERS = 300
NOBODY = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups")
# A point of the bar left of its first button.
BAR_POINT = (10, 150)
NEW_BAR = "#7A1F5C"


def studio_command(folder):
    return [*NOBODY, sys.executable, "-m", "anais_disc", "--studio", "--no-browser", "--port", "0",
            "--programs", PROGRAMS, folder]


class Made:
    server = page = folder = None


def setUpModule():
    if not os.path.isfile(os.path.join(PROGRAMS, "anais")):
        raise unittest.SkipTest("no disc programs: ANAIS_DISC names the build's disc folder")
    Made.root = tempfile.mkdtemp(prefix="anais-studio-", dir="/tmp")
    unittest.addModuleCleanup(shutil.rmtree, Made.root, ignore_errors=True)
    Made.folder = os.path.join(Made.root, "conference")
    os.makedirs(Made.folder)
    subprocess.run(["chown", "-R", "65534:65534", Made.root], check=True)
    env = {"PATH": "/usr/bin:/bin", "HOME": Made.root, "LANG": "C.UTF-8",
           "PYTHONPATH": os.path.join(SOURCE, "disctools")}
    Made.server = studio.Server(studio_command(Made.folder), env)
    unittest.addModuleCleanup(Made.server.close)
    Made.page = studio.Page(Made.server.address, Made.root)
    unittest.addModuleCleanup(Made.page.close)


class StudioTest(unittest.TestCase):
    """One organiser's session, step by step, in order."""

    def test_an_english_conference_from_the_template_to_its_disc(self):
        page = Made.page
        page.new_conference("en")
        conf = os.path.join(Made.folder, "conference.toml")
        self.assertEqual(settings.load(conf).language, "en")

        # The organiser copies the documents into the content folder and drops the export.
        export = os.path.join(Made.root, "export.csv")
        rows = studio.write_export(export, os.path.join(Made.folder, "content"), PAPERS)
        self.assertEqual(page.import_table(export), f"{PAPERS} papers ready, {PAPERS} rows, 0 faults")
        self.assertIn("Columns not used: Decision", page.find("#table-status").text)
        self.assertIn("papers/example-1.pdf", page.find("#table-status").text)  # no row names it

        page.set_colour("colours.bar", NEW_BAR)
        self.assertEqual(page.preview_pixel(*BAR_POINT), tuple(int(NEW_BAR[i:i + 2], 16) for i in (1, 3, 5)))
        with open(conf, encoding="utf-8") as f:
            text = f.read()
        self.assertIn(f'bar = "{NEW_BAR}"                   # the bar of buttons', text)
        self.assertEqual(page.hover("secao1_btn"), 1.0)

        page.add_section()
        with open(conf, "rb") as f:
            data = toml.load(f)
        self.assertEqual([s["page"] for s in data["section"]],
                         ["index.htm", "presentation.htm", "papers.htm", "credits.htm", "section5.htm"])
        self.assertIn("secao5_btn", page.buttons())

        found = page.checks()
        self.assertEqual([text for level, text in found if level == "error"], [])

        result = page.build("iso")
        image = os.path.join(Made.folder, "build", "PROCEEDINGS_2025.iso")
        self.assertIn(f"Made: {image}", result)
        extracted = os.path.join(Made.root, "extracted")
        subprocess.run(["xorriso", "-osirrox", "on", "-indev", image, "-extract", "/", extracted],
                       check=True, capture_output=True, timeout=120)
        self.assertEqual(links.check(settings.load(conf), extracted), 0)
        with open(os.path.join(extracted, "html", "papers.htm"), encoding="utf-8") as f:
            listed = f.read()
        self.assertEqual(listed.count('<li id="p'), PAPERS)
        for row in (rows[0], rows[-1]):
            self.assertIn(row["title"].replace("&", "&amp;"), listed)


class RefusalTest(unittest.TestCase):
    def test_what_the_studio_refuses(self):
        for case, status in studio.refusals(Made.server).items():
            with self.subTest(case=case):
                self.assertEqual(status, 403)

    def test_its_own_requests_are_answered(self):
        self.assertEqual(studio.own_request(Made.server, "api/state")[0], 200)
