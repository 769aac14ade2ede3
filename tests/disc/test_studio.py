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

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PROGRAMS = os.environ.get("ANAIS_DISC", "")
PAPERS = 300
NOBODY = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups")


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
    def test_an_english_conference_from_the_template_to_its_disc(self):
        studio.make_a_disc(self, Made.page, Made.folder, Made.root, PAPERS)


class RefusalTest(unittest.TestCase):
    def test_what_the_studio_refuses(self):
        for case, status in studio.refusals(Made.server).items():
            with self.subTest(case=case):
                self.assertEqual(status, 403)

    def test_its_own_requests_are_answered(self):
        self.assertEqual(studio.own_request(Made.server, "api/state")[0], 200)
