"""The disc image of the disc maker (make_disc, which tools/make_disc.sh and the kit run),
made from the sample conference with the built program and read back with xorriso: every
file of the laid-out disc folder with its bytes, run bits, the same names in Joliet, the
volume label, the start-up files (autorun.inf only with the Windows executable), the
Linux autorun file starting the program in its own folder; inputs the image cannot hold
refused with nothing left behind; the menu started through the image's autorun.sh in
Xvfb, its click heard."""

import filecmp
import os
import re
import shutil
import stat
import subprocess
import tempfile
import unittest

from anais_disc import settings
from anais_disc.desktop import sound
from anais_disc.layout import root
from harness import conference as c
from harness import program as p

SAMPLE_CONTENT = os.path.join(c.ROOT, "disc", "content")
LINUX_AUTORUN = "autorun.sh"
WINDOWS_AUTORUN = "autorun.inf"
ICON = "anais.ico"
CLICK = os.path.join("sons", "Fx0003.wav")
JOLIET_NAME_MAX = 64  # bytes in UTF-8, as the image's writer counts them
# At the limit, with accents: the stand-in disc's content has it.
LIMIT_NAME = "Relatórios da mesa de abertura sobre educação e inclusão.doc"
LIMIT_PATH = os.path.join("html", "mesas", LIMIT_NAME)
STAND_IN_EXE = b"MZ" + bytes(range(256))

# One line of `-exec lsdl`: mode, links, owner, group, size, date (3 words), quoted path.
LSDL = re.compile(r"^(\S{10})\s+\d+\s+\S+\s+\S+\s+\d+\s+\S+\s+\S+\s+\S+\s+'(.*)'$")


def utf8_size(name):
    return len(name.encode("utf-8"))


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


def write_file(path, data, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)


def make_disc(programs, content, image, *options, conf=c.SAMPLE):
    return subprocess.run([*c.MAKE_DISC, "--programs", programs, *options, conf, content, image],
                          capture_output=True, text=True, timeout=300)


class Disc:
    """One run of the maker: its programs, content, image, kept disc folder and extracted tree."""

    def __init__(self, folder, programs, content):
        self.programs, self.content = programs, content
        self.image = os.path.join(folder, "anais.iso")
        self.folder = os.path.join(folder, "disc")
        self.done = make_disc(programs, content, self.image, "--folder", self.folder)
        if self.done.returncode != 0:
            raise AssertionError(f"make_disc failed ({self.done.returncode}):\n{self.done.stdout}{self.done.stderr}")
        self.extracted = extract(self.image, os.path.join(folder, "extracted"))


class Built:
    """The sample conference's disc with the built program (Linux only), and one with
    stand-ins for the programs (a Windows one too) and a name at the Joliet limit."""
    folder = real = stand_in = settings = None


def setUpModule():
    if shutil.which("xorriso") is None:
        raise RuntimeError("missing Debian package: xorriso")
    Built.folder = tempfile.mkdtemp(prefix="anais-disc-image-")
    unittest.addModuleCleanup(shutil.rmtree, Built.folder, ignore_errors=True)
    Built.settings = settings.load(c.SAMPLE)

    programs = os.path.join(Built.folder, "bin")
    os.makedirs(programs)
    for name in ("anais", "anais-watcher"):
        shutil.copy2(os.path.join(p.disc_folder(), name), programs)
    Built.real = Disc(os.path.join(Built.folder, "real"), programs, SAMPLE_CONTENT)

    # A program that tells where it was started, and a Windows one that only is there.
    stand_ins = os.path.join(Built.folder, "stand-in-bin")
    write_file(os.path.join(stand_ins, "anais"), b"#!/bin/sh\npwd -P\n", 0o755)
    write_file(os.path.join(stand_ins, "anais-watcher"), b"#!/bin/sh\n", 0o755)
    write_file(os.path.join(stand_ins, "anais.exe"), STAND_IN_EXE)
    content = os.path.join(Built.folder, "stand-in-content")
    shutil.copytree(SAMPLE_CONTENT, content)
    write_file(os.path.join(content, LIMIT_PATH), b"\xd0\xcf\x11\xe0")
    Built.stand_in = Disc(os.path.join(Built.folder, "stand-in"), stand_ins, content)


class CaseTest(unittest.TestCase):
    def temp_folder(self):
        """An empty folder of the test's own, removed after it."""
        folder = tempfile.mkdtemp(prefix="anais-disc-case-", dir=Built.folder)
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        return folder


class ImageTest(CaseTest):
    def test_the_command_says_where_the_image_is(self):
        self.assertIn(f"Disc image: {Built.real.image} (volume {Built.settings.name}", Built.real.done.stdout)

    def test_every_file_of_the_disc_folder_is_there_with_its_bytes(self):
        disc = folder_listing(Built.real.folder)
        self.assertEqual(set(image_listing(Built.real.image)),
                         set(disc) | {ICON, root.reader_page_name(Built.settings)})
        self.assertIn("look", disc)
        differ = [path for path, mode in disc.items() if mode.startswith("-") and not
                  filecmp.cmp(os.path.join(Built.real.folder, path),
                              os.path.join(Built.real.extracted, path), shallow=False)]
        self.assertEqual(differ, [], "files whose bytes differ on the image")

    def test_run_bits_are_kept(self):
        disc, image = folder_listing(Built.real.folder), image_listing(Built.real.image)
        for name in ("anais", "anais-watcher", LINUX_AUTORUN):
            self.assertEqual(run_bits(image[name]), "xxx", name)
        for path, mode in disc.items():
            with self.subTest(path=path):
                self.assertEqual(run_bits(image[path]), "xxx" if "x" in run_bits(mode) else "---")
        self.assertTrue(os.access(os.path.join(Built.real.extracted, "anais"), os.X_OK))

    def test_windows_reads_the_same_names(self):
        for disc in (Built.real, Built.stand_in):
            joliet = set(image_listing(disc.image, read_fs="norock"))
            self.assertEqual(joliet, set(image_listing(disc.image)))
            # The sample disc has names with capitals, accents, blanks and a subfolder.
            self.assertIn("html/Educação a distância no sertão.doc", joliet)
            self.assertIn("html/mesas/Relato da Mesa.doc", joliet)
        self.assertEqual(utf8_size(LIMIT_NAME), JOLIET_NAME_MAX)
        self.assertIn(LIMIT_PATH, image_listing(Built.stand_in.image, read_fs="norock"))

    def test_volume_label_is_the_settings_name(self):
        self.assertEqual(volume_id(Built.real.image), Built.settings.name)

    def test_windows_autorun_only_with_the_windows_executable(self):
        self.assertNotIn(WINDOWS_AUTORUN, image_listing(Built.real.image))
        program = root.program_name(Built.settings)
        tree, look = Built.stand_in.extracted, os.path.join(Built.stand_in.folder, "look", "pictures")
        for name, want in ((WINDOWS_AUTORUN, root.autorun_inf(Built.settings, program).encode("utf-16")),
                           (ICON, read_bytes(os.path.join(look, ICON))),
                           (program, STAND_IN_EXE)):
            with self.subTest(file=name):
                self.assertEqual(read_bytes(os.path.join(tree, name)), want)

    def test_linux_autorun_starts_the_program_in_its_own_folder(self):
        folder = self.temp_folder()
        tree = os.path.realpath(shutil.copytree(Built.stand_in.extracted, os.path.join(folder, "medium"),
                                                symlinks=True))
        self.assertTrue(read_bytes(os.path.join(tree, LINUX_AUTORUN)).startswith(b"#!/bin/sh\n"))
        # As a desktop runs it (from the medium's root or elsewhere) and as a user might.
        for argv, cwd in (([os.path.join(tree, LINUX_AUTORUN)], "/"),
                          ([os.path.join(tree, LINUX_AUTORUN)], tree),
                          ([os.path.join("medium", LINUX_AUTORUN)], folder),
                          (["sh", LINUX_AUTORUN], tree)):
            with self.subTest(argv=argv, cwd=cwd):
                done = subprocess.run(argv, cwd=cwd, capture_output=True, text=True, timeout=60)
                self.assertEqual((done.returncode, done.stdout.strip()), (0, tree), done.stderr)


# Inputs the image cannot hold: what each case changes in a copy, and what the message names.
# 61 characters (Joliet holds 64), but 65 bytes in UTF-8.
LONG_NAME = "Relatório da mesa de abertura sobre educação e inclusão 1.doc"
BAD_CONTENT = (
    ("name too long for Joliet", os.path.join("html", LONG_NAME), LONG_NAME),
    ("name Windows cannot hold", os.path.join("html", "mesas", "Mesa 03?.doc"), "Mesa 03?.doc"),
)
BAD_LABELS = ("anais", "ANAIS 2024", "CONGRESSO_DE_EDUCACAO_E_TECNOLOGIA", "")


class BadInputTest(CaseTest):
    def refused(self, named, programs=None, content=SAMPLE_CONTENT, conf=c.SAMPLE):
        """Runs the maker into an empty folder: it must fail, say why and leave nothing."""
        out_dir = self.temp_folder()
        done = make_disc(programs or Built.real.programs, content, os.path.join(out_dir, "anais.iso"),
                         conf=conf)
        self.assertEqual(done.returncode, 1, done.stdout)
        self.assertIn(named, done.stderr)
        self.assertIn("no image written", done.stderr)
        self.assertEqual(os.listdir(out_dir), [], "the failed run left files behind")

    def test_content_the_image_cannot_hold_is_refused(self):
        self.assertGreater(utf8_size(LONG_NAME), JOLIET_NAME_MAX)
        for case, relative, named in BAD_CONTENT:
            with self.subTest(case=case):
                content = shutil.copytree(SAMPLE_CONTENT, os.path.join(self.temp_folder(), "content"))
                write_file(os.path.join(content, relative), b"")
                self.refused(named, content=content)

    def test_no_program_is_refused(self):
        programs = self.temp_folder()
        shutil.copy2(os.path.join(Built.real.programs, "anais-watcher"), programs)
        self.refused(f"no anais in {programs}", programs=programs)

    def test_bad_labels_are_refused(self):
        self.assertGreater(len(BAD_LABELS[2]), 32)
        for label in BAD_LABELS:
            with self.subTest(label=label):
                conf = c.write_settings(self.temp_folder(), {"name": label})
                self.refused(f"'{label}': use 1 to 32 capital letters", conf=conf)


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
        program = AutorunProgram(self.desktop, disc=Built.real.extracted).start()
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
        expected = sound.bursts(*sound.wav_samples(os.path.join(Built.real.extracted, CLICK)))
        want, got = expected[0][1] - expected[0][0], heard[0][1] - heard[0][0]
        self.assertAlmostEqual(got, want, delta=max(0.03, want / 4),
                               msg=f"the click lasts {got:.3f} s; {CLICK} lasts {want:.3f} s")
        ratio = heard[0][2] / expected[0][2]
        self.assertTrue(0.7 < ratio < 1.3, f"the sound heard has {ratio:.2f} times the energy "
                        f"of {CLICK}: another sound played")


if __name__ == "__main__":
    unittest.main(verbosity=2)
