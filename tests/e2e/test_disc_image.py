"""The disc image: made from the disc folder, read back with xorriso, and the menu started
from its extracted tree through the Linux autorun file."""

import filecmp
import os
import re
import shutil
import stat
import subprocess
import tempfile
import unittest

from anais_disc.desktop import sound
from harness import program as p

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
MAKE_IMAGE = os.path.join(ROOT, "tools", "make_disc_image.sh")
ICON = os.path.join(ROOT, "resources", "pictures", "anais.ico")

LABEL = "ANAIS_TESTE"
LINUX_AUTORUN = "autorun.sh"
WINDOWS_AUTORUN = "autorun.inf"
AUTORUN_INF = b"[autorun]\r\nopen=anais.exe\r\nicon=anais.ico\r\n"
CLICK = os.path.join("sons", "Fx0003.wav")
JOLIET_NAME_MAX = 64  # UTF-16 units

# One line of `-exec lsdl`: mode, links, owner, group, size, date (3 words), quoted path.
LSDL = re.compile(r"^(\S{10})\s+\d+\s+\S+\s+\S+\s+\d+\s+\S+\s+\S+\s+\S+\s+'(.*)'$")


def utf16_units(name):
    return len(name.encode("utf-16-le")) // 2


def xorriso(*args):
    """Runs xorriso on an image; its standard output."""
    done = subprocess.run(["xorriso", "-local_charset", "UTF-8", *args],
                          capture_output=True, timeout=300)
    if done.returncode != 0:
        raise AssertionError(f"xorriso {' '.join(args)} failed:\n"
                             f"{done.stderr.decode(errors='replace')[-1500:]}")
    return done.stdout.decode()


def image_listing(image, read_fs="any"):
    """{path below the root: mode text} as the image holds it.

    read_fs "any" reads the Rock Ridge tree (Linux), "norock" the Joliet tree (Windows).
    """
    entries = {}
    out = xorriso("-read_fs", read_fs, "-indev", image, "-find", "/", "-exec", "lsdl")
    for line in out.splitlines():
        match = LSDL.match(line)
        if match:
            path = match.group(2).replace("'\"'\"'", "'").lstrip("/")
            if path:
                entries[path] = match.group(1)
    if not entries:
        raise AssertionError(f"no files listed in {image}:\n{out[-1500:]}")
    return entries


def volume_id(image):
    for line in xorriso("-indev", image, "-pvd_info").splitlines():
        key, _, value = line.partition(":")
        if key.strip() == "Volume Id":
            return value.strip()
    return None


def extract(image, target):
    xorriso("-osirrox", "on", "-indev", image, "-extract", "/", target)
    return target


def folder_listing(folder):
    """{relative path: mode text} of everything below a folder."""
    found = {}
    for base, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(base, name)
            found[os.path.relpath(path, folder)] = stat.filemode(os.lstat(path).st_mode)
    return found


def run_bits(mode_text):
    """The x of user, group and others in an ls-style mode."""
    return mode_text[3::3]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def make_image(disc, output, label=LABEL):
    return subprocess.run([MAKE_IMAGE, disc, output, label], capture_output=True,
                          text=True, timeout=300)


def made(disc, output, label=LABEL):
    """Makes an image and fails the test with the command's messages if it cannot."""
    done = make_image(disc, output, label)
    if done.returncode != 0 or not os.path.isfile(output):
        raise AssertionError(f"make_disc_image.sh failed ({done.returncode}):\n"
                             f"{done.stdout}{done.stderr}")
    return done


def copy_of_disc(into):
    target = os.path.join(into, "disc")
    shutil.copytree(p.disc_folder(), target, symlinks=True)
    return target


class Built:
    """The image of the disc folder and its extracted tree, made once for the module."""
    folder = image = extracted = result = None


def setUpModule():
    if shutil.which("xorriso") is None:
        raise RuntimeError("missing Debian package: xorriso")
    Built.folder = tempfile.mkdtemp(prefix="anais-disc-image-")
    unittest.addModuleCleanup(shutil.rmtree, Built.folder, ignore_errors=True)
    Built.image = os.path.join(Built.folder, "anais.iso")
    Built.result = made(p.disc_folder(), Built.image)
    Built.extracted = extract(Built.image, os.path.join(Built.folder, "extracted"))


class CaseTest(unittest.TestCase):
    def temp_folder(self):
        """An empty folder of the test's own, removed after it."""
        folder = tempfile.mkdtemp(prefix="anais-disc-case-", dir=Built.folder)
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        return folder


class ImageTest(CaseTest):

    def test_the_command_says_where_the_image_is(self):
        self.assertIn(f"Disc image: {Built.image}", Built.result.stdout)

    def test_every_file_of_the_disc_folder_is_there_with_its_bytes(self):
        disc = folder_listing(p.disc_folder())
        self.assertEqual(set(image_listing(Built.image)), set(disc) | {LINUX_AUTORUN})
        differ = [path for path, mode in disc.items() if mode.startswith("-") and not
                  filecmp.cmp(os.path.join(p.disc_folder(), path),
                              os.path.join(Built.extracted, path), shallow=False)]
        self.assertEqual(differ, [], "files whose bytes differ on the image")

    def test_run_bits_are_kept(self):
        disc, image = folder_listing(p.disc_folder()), image_listing(Built.image)
        self.assertEqual(run_bits(image["anais"]), "xxx")
        self.assertEqual(image[LINUX_AUTORUN], "-rwxr-xr-x")
        for path, mode in disc.items():
            with self.subTest(path=path):
                self.assertEqual(run_bits(image[path]), run_bits(mode))
        self.assertTrue(os.access(os.path.join(Built.extracted, "anais"), os.X_OK))

    def test_windows_reads_the_same_names(self):
        joliet = set(image_listing(Built.image, read_fs="norock"))
        self.assertEqual(joliet, set(image_listing(Built.image)))
        # The sample disc has names with capitals, accents, blanks and a subfolder.
        self.assertIn("html/Educação a distância no sertão.doc", joliet)
        self.assertIn("html/mesas/Relato da Mesa.doc", joliet)

    def test_names_at_the_joliet_limit_are_kept(self):
        disc = copy_of_disc(self.temp_folder())
        name = ("Relatório da mesa de abertura sobre educação e inclusão digital"
                + "_" * JOLIET_NAME_MAX)[:JOLIET_NAME_MAX - 4] + ".doc"
        self.assertEqual(utf16_units(name), JOLIET_NAME_MAX)
        with open(os.path.join(disc, "html", "mesas", name), "wb") as f:
            f.write(b"\xd0\xcf\x11\xe0")
        image = os.path.join(os.path.dirname(disc), "limit.iso")
        made(disc, image)
        self.assertIn(f"html/mesas/{name}", image_listing(image, read_fs="norock"))

    def test_volume_label(self):
        self.assertEqual(volume_id(Built.image), LABEL)

    def test_windows_autorun_only_with_the_windows_executable(self):
        self.assertNotIn(WINDOWS_AUTORUN, image_listing(Built.image))
        self.assertNotIn("anais.ico", image_listing(Built.image))

        disc = copy_of_disc(self.temp_folder())
        with open(os.path.join(disc, "anais.exe"), "wb") as f:
            f.write(b"MZ" + bytes(range(256)))
        image = os.path.join(os.path.dirname(disc), "windows.iso")
        made(disc, image)
        tree = extract(image, os.path.join(os.path.dirname(disc), "extracted"))
        for name, want in ((WINDOWS_AUTORUN, AUTORUN_INF), ("anais.ico", read_bytes(ICON)),
                           ("anais.exe", read_bytes(os.path.join(disc, "anais.exe")))):
            with self.subTest(file=name):
                self.assertEqual(read_bytes(os.path.join(tree, name)), want)

    def test_linux_autorun_starts_the_program_in_its_own_folder(self):
        # A stand-in program that tells where it was started.
        folder = self.temp_folder()
        disc = os.path.join(folder, "disc")
        os.makedirs(os.path.join(disc, "html"))
        with open(os.path.join(disc, "html", "index.htm"), "w") as f:
            f.write("<html></html>\n")
        with open(os.path.join(disc, "anais"), "w") as f:
            f.write("#!/bin/sh\npwd -P\n")
        os.chmod(os.path.join(disc, "anais"), 0o755)
        image = os.path.join(folder, "stand-in.iso")
        made(disc, image)
        tree = os.path.realpath(extract(image, os.path.join(folder, "medium")))
        self.assertTrue(read_bytes(os.path.join(tree, LINUX_AUTORUN)).startswith(b"#!/bin/sh\n"))
        # As a desktop runs it (from the medium's root or elsewhere) and as a user might.
        for argv, cwd in (([os.path.join(tree, LINUX_AUTORUN)], "/"),
                          ([os.path.join(tree, LINUX_AUTORUN)], tree),
                          ([os.path.join("medium", LINUX_AUTORUN)], folder),
                          (["sh", LINUX_AUTORUN], tree)):
            with self.subTest(argv=argv, cwd=cwd):
                done = subprocess.run(argv, cwd=cwd, capture_output=True, text=True,
                                      timeout=60)
                self.assertEqual((done.returncode, done.stdout.strip()), (0, tree),
                                 done.stderr)


# Broken disc folders: what each case changes in a copy, and what the message must name.
LONG_NAME = "Relatório final da mesa de abertura sobre educação e inclusão 2024.doc"
BAD_DISCS = (
    ("no executable", ("remove", "anais"), "anais"),
    ("no start page", ("remove", os.path.join("html", "index.htm")), "html/index.htm"),
    ("name too long for Joliet", ("add", os.path.join("html", LONG_NAME)), LONG_NAME),
    ("name Windows cannot hold", ("add", os.path.join("html", "mesas", "Mesa 03?.doc")),
     "Mesa 03?.doc"),
)
BAD_LABELS = ("anais", "ANAIS 2024", "CONGRESSO_DE_EDUCACAO_E_TECNOLOGIA", "")


class BadInputTest(CaseTest):
    def refused(self, disc, label, named):
        """Runs the command into an empty folder: it must fail, say why and leave nothing."""
        out_dir = self.temp_folder()
        done = make_image(disc, os.path.join(out_dir, "anais.iso"), label)
        self.assertNotEqual(done.returncode, 0, done.stdout)
        self.assertIn(named, done.stderr)
        self.assertEqual(os.listdir(out_dir), [], "the failed run left files behind")

    def test_broken_disc_folders_are_refused(self):
        self.assertGreater(utf16_units(LONG_NAME), JOLIET_NAME_MAX)
        for case, (action, relative), named in BAD_DISCS:
            with self.subTest(case=case):
                disc = copy_of_disc(self.temp_folder())
                path = os.path.join(disc, relative)
                if action == "remove":
                    os.remove(path)
                else:
                    open(path, "wb").close()
                self.refused(disc, LABEL, named)

    def test_bad_labels_are_refused(self):
        self.assertGreater(len(BAD_LABELS[2]), 32)
        for label in BAD_LABELS:
            with self.subTest(label=label):
                self.refused(p.disc_folder(), label, f"volume label '{label}'")


class AutorunProgram(p.Program):
    """The program as a desktop starts it from a mounted disc: through the autorun file,
    from another current directory."""

    def start(self):
        self.process = self.screen.spawn([os.path.join(self.disc, LINUX_AUTORUN)], cwd="/",
                                         log=self.log)
        return self


class StartFromImageTest(p.DesktopTest):
    def test_menu_starts_through_the_autorun_file_and_finds_its_sound(self):
        recording = self.desktop.record()
        self.addCleanup(recording.stop)
        program = AutorunProgram(self.desktop, disc=Built.extracted).start()
        self.programs.append(program)
        self.addCleanup(program.stop)
        self.expect(program.wait_ready())
        main, viewer = program.wait_windows()
        self.assertEqual(main.geometry, tuple(p.MAIN_WINDOW))
        self.assertEqual(viewer.geometry, tuple(p.VIEWER))

        mark = recording.now()
        program.click("secao2_btn")
        self.expect(program.wait_page(p.PAGES["apresentacao"]))
        heard = recording.wait_quiet_burst(mark, p.STEP_TIMEOUT, quiet=1.0)
        self.assertEqual(len(heard), 1, f"not one click heard: {heard}")
        # The disc's own click, not the theme's bell that stands in for a missing file: the
        # bell lasts about as long, but carries a seventh of the click's energy.
        expected = sound.bursts(*sound.wav_samples(os.path.join(Built.extracted, CLICK)))
        want, got = expected[0][1] - expected[0][0], heard[0][1] - heard[0][0]
        self.assertAlmostEqual(got, want, delta=max(0.03, want / 4),
                               msg=f"the click lasts {got:.3f} s; {CLICK} lasts {want:.3f} s")
        ratio = heard[0][2] / expected[0][2]
        self.assertTrue(0.7 < ratio < 1.3, f"the sound heard has {ratio:.2f} times the energy "
                        f"of {CLICK}: another sound played")


if __name__ == "__main__":
    unittest.main(verbosity=2)
