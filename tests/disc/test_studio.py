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


class StudioTest(unittest.TestCase):
    """One organiser's session: the server as the unprivileged user, the page in Chromium."""

    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(os.path.join(PROGRAMS, "anais")):
            raise unittest.SkipTest("no disc programs: ANAIS_DISC names the build's disc folder")
        cls.root = tempfile.mkdtemp(prefix="anais-studio-", dir="/tmp")
        cls.addClassCleanup(shutil.rmtree, cls.root, ignore_errors=True)
        cls.folder = os.path.join(cls.root, "conference")
        os.makedirs(cls.folder)
        subprocess.run(["chown", "-R", "65534:65534", cls.root], check=True)
        env = {"PATH": "/usr/bin:/bin", "HOME": cls.root, "LANG": "C.UTF-8",
               "PYTHONPATH": os.path.join(SOURCE, "disctools")}
        cls.server = studio.Server(studio_command(cls.folder), env)
        cls.addClassCleanup(cls.server.close)
        cls.page = studio.Page(cls.server.address, cls.root)
        cls.addClassCleanup(cls.page.close)

    def test_an_english_conference_from_the_template_to_its_disc(self):
        studio.make_a_disc(self, self.page, self.folder, self.root, PAPERS)

    def test_what_the_studio_refuses(self):
        for case, status in studio.refusals(self.server).items():
            with self.subTest(case=case):
                self.assertEqual(status, 403)

    def test_its_own_requests_are_answered(self):
        self.assertEqual(studio.own_request(self.server, "api/state")[0], 200)


class LibraryTest(unittest.TestCase):
    def test_a_missing_library_is_told_with_the_command_that_installs_it(self):
        # Without the site module, Python finds none of the libraries installed beside it.
        done = subprocess.run([sys.executable, "-S", "-m", "anais_disc", "--studio", "--no-browser"],
                              env={"PATH": "/usr/bin:/bin", "PYTHONPATH": os.path.join(SOURCE, "disctools")},
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout, "")
        self.assertIn("lacks pillow, pycdlib. Install them with", done.stderr)
        self.assertIn("-m pip install pillow pycdlib", done.stderr)
        self.assertIn("sudo apt install python3-pil python3-pycdlib", done.stderr)
        self.assertNotIn("Traceback", done.stderr)
