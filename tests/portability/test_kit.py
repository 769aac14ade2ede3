"""The kit (tools/make_kit.sh, named by ANAIS_KIT) on a Debian 12 root with Python and the
kit's libraries (python3-pil, python3-pycdlib) but no compiler: an unprivileged user
unpacks it and makes the English workshop's disc; the extracted disc's program, run in
the root on the test's X server, shows the workshop's look, and so does its Windows
executable under Wine; the disc tells its reader in English. The same kit makes the same disc
on Debian 11's Python 3.9, which reads TOML with the tomli the kit carries. The same user runs
the kit's disc studio in the root, driven from this machine's Chromium to a 300-paper disc;
the kit's preview sheet is made without a checkout. The roots are made from the portability
test's roots (ANAIS_ROOTS).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import test_portability as roots
from anais_disc.desktop.processes import poll
from harness import pictures as pic
from harness import program as p
from harness import wine_session as w

from harness import conference as c
from harness import studio

sys.path.insert(0, os.path.join(roots.SOURCE, "tests", "disc"))
import test_make_disc as workshop  # noqa: E402

KIT = os.environ.get("ANAIS_KIT", "")
RELEASE = "bookworm"
KIT_PACKAGES = ("python3", "python3-pil", "python3-pycdlib")
# Debian 11 has neither tomli (the kit carries it) nor pycdlib: an organiser installs that
# with pip; the test copies in the pure Python package of this machine's python3-pycdlib.
OLD_RELEASE = "bullseye"
OLD_KIT_PACKAGES = ("python3", "python3-pil")
PYCDLIB = "/usr/lib/python3/dist-packages/pycdlib"
# An unprivileged user of every Debian root.
NOBODY = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups")
ENGLISH_TEXTS = ("LibreOfficeNeeded = To view this file, the LibreOffice word processor is needed!",
                 "EngineMissing = The pages of this disc will open in the web browser",
                 "WaylandWithoutX = The menu of this disc needs an X11 display, which this Wayland desktop")


def expect_look(test, screen, main, disc):
    """The main window at main shows the header and the buttons of the disc's look folder."""
    look = os.path.join(disc, "look")
    background = pic.decode_picture(os.path.join(look, "pictures", p.BACKGROUND))
    test.expect(poll(lambda: p.compare_picture(screen.screenshot(), (main.x, main.y), background,
                                               "header", workshop.HEADER), p.STEP_TIMEOUT))
    shot = screen.screenshot()
    for name, button in p.layout_buttons(look).items():
        with test.subTest(button=name):
            test.expect(p.compare_picture(shot, (main.x + button.rect.x, main.y + button.rect.y),
                                          pic.decode_picture(os.path.join(look, "pictures", button.up)), name))


def workshop_program():
    return workshop.SETTINGS["header.title"] + ".exe"


def kit_root(release=RELEASE):
    return roots.root_path(release, "kit")


class Made:
    folder = extracted = old_extracted = None


def run_in_root(command, env, release=RELEASE):
    """A shell command in the release's kit root, as an unprivileged user."""
    return subprocess.run(["unshare", "--mount", "--fork", "sh", "-c", roots.IN_ROOT, "in-root", kit_root(release),
                           *NOBODY, "sh", "-c", command], env=env, capture_output=True, text=True, timeout=600)


def make_old_root():
    """Debian 11's kit root, with pycdlib copied in as pip would put it."""
    failure = roots.make_chain(roots.root_steps(OLD_RELEASE, "gtk") +
                               [["--from", roots.root_path(OLD_RELEASE, "gtk"), kit_root(OLD_RELEASE),
                                 *OLD_KIT_PACKAGES]])
    if failure:
        raise AssertionError(f"the Debian 11 kit root could not be made: {failure}")
    target = os.path.join(kit_root(OLD_RELEASE), "usr", "lib", "python3", "dist-packages", "pycdlib")
    if not os.path.isdir(target):
        shutil.copytree(PYCDLIB, target, ignore=shutil.ignore_patterns("__pycache__"))


def make_disc_in_root(release, env, conf, content):
    """The kit unpacked in a folder of the release's own and the workshop's disc made and extracted there."""
    folder = os.path.join(Made.folder, release)
    os.mkdir(folder)
    os.chown(folder, 65534, 65534)
    done = run_in_root(f'cd {folder} && tar -xzf ../kit.tar.gz && python3 --version && '
                       f'anais-kit/make_disc {conf} {content} out.iso', env, release)
    if done.returncode != 0:
        raise AssertionError(f"the kit's make_disc failed in the {release} root:\n{done.stdout}{done.stderr}")
    extracted = os.path.join(folder, "extracted")
    subprocess.run(["xorriso", "-osirrox", "on", "-indev", os.path.join(folder, "out.iso"), "-extract", "/",
                    extracted], check=True, capture_output=True, timeout=300)
    return done.stdout.splitlines()[0], extracted


def setUpModule():
    if not KIT:
        raise unittest.SkipTest("no kit: ANAIS_KIT names the archive tools/make_kit.sh makes")
    reason = roots.cannot_make_roots()
    if reason:
        raise unittest.SkipTest(f"no Debian roots: {reason}")
    started = time.monotonic()
    failure = roots.make_chain(roots.root_steps(RELEASE, "gtk") +
                               [["--from", roots.root_path(RELEASE, "gtk"), kit_root(), *KIT_PACKAGES]])
    if failure:
        raise AssertionError(f"the kit's root could not be made: {failure}")
    make_old_root()
    root_ready = time.monotonic()
    # Below /tmp, which the root shares; the unprivileged user owns it.
    Made.folder = tempfile.mkdtemp(prefix="anais-kit-", dir="/tmp")
    unittest.addModuleCleanup(shutil.rmtree, Made.folder, ignore_errors=True)
    shutil.copy(KIT, os.path.join(Made.folder, "kit.tar.gz"))
    conf = c.write_settings(os.path.join(Made.folder, "conference"), workshop.SETTINGS, logo=workshop.LOGO)
    content = workshop.write_content(os.path.join(Made.folder, "content"),
                                     dict(workshop.CONTENT, **{"html/livros.htm": workshop.LIVROS_GOOD}))
    subprocess.run(["chown", "-R", "65534:65534", Made.folder], check=True)
    env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": Made.folder, "LANG": "C.UTF-8"}
    python, Made.extracted = make_disc_in_root(RELEASE, env, conf, content)
    made = time.monotonic()
    Made.old_python, Made.old_extracted = make_disc_in_root(OLD_RELEASE, env, conf, content)
    print(f"\nkit roots ready in {root_ready - started:.0f} s ({roots.root_size(kit_root())} MiB); "
          f"disc made from the kit in {made - root_ready:.1f} s ({python}); "
          f"on Debian 11 in {time.monotonic() - made:.1f} s ({Made.old_python})", file=sys.stderr)


class KitRootTest(unittest.TestCase):
    def test_the_root_has_no_compiler(self):
        for name in ("cc", "gcc", "c++", "g++", "clang"):
            self.assertFalse(os.path.exists(os.path.join(kit_root(), "usr", "bin", name)), name)

    def test_the_disc_tells_its_reader_in_english(self):
        with open(os.path.join(Made.extracted, "look", "messages.txt"), encoding="utf-8") as f:
            messages = f.read()
        for text in ENGLISH_TEXTS:
            self.assertIn(text, messages)
        with open(os.path.join(Made.extracted, "autorun.sh"), encoding="utf-8") as f:
            script = f.read()
        self.assertIn("The menu of this disc could not start", script)
        self.assertIn("The menu of this disc has no program for this computer", script)
        self.assertNotIn("O menu deste disco", script)

    def test_the_disc_holds_the_programs_for_both_processors(self):
        for name in roots.EXECUTABLES:
            self.assertTrue(os.access(os.path.join(Made.extracted, name), os.X_OK), name)


class OldPythonTest(unittest.TestCase):
    """The disc made with Debian 11's Python 3.9, which has no tomllib."""

    def test_it_ran_on_python_3_9(self):
        self.assertTrue(Made.old_python.startswith("Python 3.9."), Made.old_python)

    def test_it_is_the_same_disc(self):
        files, old = workshop.tree(Made.extracted), workshop.tree(Made.old_extracted)
        self.assertEqual(sorted(old), sorted(files))
        # Debian 11's Pillow and FreeType draw and measure the labels their own way: other
        # pixels, buttons a pixel or two wider or narrower.
        own = (os.path.join("look", "pictures", ""), os.path.join("look", "layouts", "princ.layout"))
        differ = [n for n in files if not n.startswith(own) and files[n] != old[n]]
        self.assertEqual(differ, [])


class KitDiscTest(roots.RootRuns, p.DesktopTest):
    """The extracted disc's program in the kit's root, which has GTK 3 but no WebKitGTK."""

    def setUp(self):
        super().setUp()
        self.disc = Made.extracted

    def test_the_main_window_shows_the_workshops_look(self):
        program = self.run_in(RELEASE, "kit", ["sh", "-c", 'cd "$0" && exec ./anais', self.disc])
        main, _ = program.wait_windows()
        # The message about the missing component, which lies above the window, read and closed.
        self.assertTrue(poll(lambda: self.desktop.clients_named("anais"), p.START_TIMEOUT), program.log_tail())
        self.desktop.xdotool("key", "Return")
        self.assertTrue(poll(lambda: not self.desktop.clients_named("anais"), p.STEP_TIMEOUT))
        expect_look(self, self.desktop, main, self.disc)
        self.end(program)


class KitWineTest(p.ProgramTest):
    """The Windows executable of the same disc under Wine."""

    @classmethod
    def setUpClass(cls):
        w.require_wine()
        cls.session = w.Session().__enter__()
        cls.addClassCleanup(cls.session.close)
        cls.screen = cls.session.screen
        cls.disc = cls.session.path("disc")
        shutil.copytree(Made.extracted, cls.disc)
        # The harness starts anais.exe; the disc names it after the conference.
        shutil.copy(os.path.join(cls.disc, workshop_program()), os.path.join(cls.disc, "anais.exe"))

    def test_the_main_window_shows_the_workshops_look(self):
        program = self.run_program(w.WineProgram(self.session, self.disc), wait=False)
        main, _ = program.wait_windows()
        expect_look(self, self.screen, main, self.disc)
        program.click("sair_btn")
        self.assertEqual(program.exit_status(), ("exited", 0), program.log_tail())


class KitStudioTest(unittest.TestCase):
    """The kit's studio in each kit root (Python 3.11, and Debian 11's 3.9 with the kit's
    tomli), as the unprivileged user: its page in this machine's Chromium, which reaches
    the root's 127.0.0.1."""

    def test_a_new_conference_to_its_disc(self):
        for release in (RELEASE, OLD_RELEASE):
            with self.subTest(release=release):
                self.studio_session(release)

    def studio_session(self, release):
        scratch = tempfile.mkdtemp(prefix=f"studio-{release}-", dir=Made.folder)
        folder = os.path.join(scratch, "conference")
        os.makedirs(folder)
        subprocess.run(["chown", "-R", "65534:65534", scratch], check=True)
        env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": scratch, "LANG": "C.UTF-8"}
        command = ["unshare", "--mount", "--kill-child", "sh", "-c", roots.IN_ROOT, "in-root", kit_root(release),
                   *NOBODY, "sh", "-c", 'exec "$0"/anais-kit/make_disc --studio --no-browser "$1"',
                   os.path.join(Made.folder, release), folder]
        server = studio.Server(command, env)
        self.addCleanup(server.close)
        page = studio.Page(server.address, scratch)
        self.addCleanup(page.close)
        studio.make_a_disc(self, page, folder, scratch, 300)
        for case, status in studio.refusals(server).items():
            with self.subTest(case=case):
                self.assertEqual(status, 403)

    def test_the_preview_sheet_without_a_checkout(self):
        sheet = os.path.join(Made.folder, "sheet.png")
        kit = os.path.join(Made.folder, RELEASE, "anais-kit")
        done = subprocess.run([os.path.join(kit, "make_disc"), "--preview", "--sheet", sheet,
                               os.path.join(kit, "disc", "conference.toml"), os.path.join(kit, "disc", "content")],
                              env={"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": Made.folder, "LANG": "C.UTF-8"},
                              cwd=Made.folder, capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn(f"Preview sheet: {sheet}", done.stdout)
