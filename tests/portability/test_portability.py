"""The disc's Linux executables on fresh Debian 11, 12 and 13 systems, as readers have them,
and the 64-bit ARM one on Debian 11 for arm64 through qemu-user.

Each release is a minimal root made with debootstrap from Debian's archive, kept between
runs in ANAIS_ROOTS: without GTK 3 (base), with GTK 3 and fonts only (gtk), and with that
release's WebKitGTK and libcanberra added (webkit). The program runs in the root through
chroot, in a mount namespace of its own, on the test's X server; stand-ins record what it
asks the web browser, xdg-open and xmessage to do. ANAIS_DISC names the disc folder
(tools/build_disc_program.sh makes it).
"""

import os
import re
import shutil
import subprocess
import sys
import threading
import time
import unittest
import urllib.request

from anais_disc.desktop import processes
from anais_disc.desktop.processes import poll
from harness import documents
from harness import panel
from harness import program as p

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))

MIRROR = os.environ.get("DEBIAN_MIRROR", "http://deb.debian.org/debian")
ROOTS = os.environ.get("ANAIS_ROOTS", os.path.join(SOURCE, "build-disc", "roots"))
MAKE_ROOT = os.path.join(SOURCE, "tools", "debian_root.sh")
FOREIGN_BINARIES = os.path.join(SOURCE, "tools", "foreign_binaries.sh")
AUTORUN = os.path.join(SOURCE, "disctools", "anais_disc", "layout", "autorun.sh")

# Release, its number, and the WebKitGTK it has (Debian 11 has only 4.0, 13 only 4.1).
RELEASES = {
    "bullseye": ("11", "libwebkit2gtk-4.0-37"),
    "bookworm": ("12", "libwebkit2gtk-4.1-0"),
    "trixie": ("13", "libwebkit2gtk-4.1-0"),
}
GTK_ONLY = ("libgtk-3-0", "fonts-dejavu-core", "shared-mime-info")
OLDEST_GLIBC = (2, 31)
EXECUTABLES = ("anais", "anais-watcher", "anais-aarch64", "anais-aarch64-watcher")
# The libraries the executable may need at start: GTK 3's own stack (ATK, which GTK 3
# itself needs, for the buttons that screen readers see), X11 and the C library.
ALLOWED_NEEDED = re.compile(r"^(libgtk-3|libgdk-3|libatk-1\.0|libgdk_pixbuf-2\.0|libcairo|libgio-2\.0|libgobject-2\.0|"
                            r"libgmodule-2\.0|libglib-2\.0|libX11|libc|libm|libdl|libpthread|ld-linux-x86-64|ld-linux-aarch64)\.so")

# Records its arguments, one line a call, in the file named after the stand-in.
STAND_IN = """#!/bin/sh
printf '%s\\n' "$*" >>"{records}/$(basename "$0")"
"""
BROWSER_ENTRY = """[Desktop Entry]
Type=Application
Name=Recording browser
Exec={bin}/browser %u
MimeType=text/html;
"""
DOCUMENT_ENTRY = """[Desktop Entry]
Type=Application
Name=Recording word processor
Exec={bin}/document %f
MimeType=application/msword;
"""

# Runs a command in ROOT with /proc, /dev and the host's /tmp (the X socket, the test's
# desktop folder with the disc copy) mounted, all undone when the namespace ends.
IN_ROOT = """root=$1
shift
mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" && mount --bind /tmp "$root/tmp" &&
exec chroot "$root" "$@"
"""


def root_path(release, stage):
    return os.path.join(ROOTS, f"{release}-{stage}")


def cannot_make_roots():
    """Why roots cannot be made here, or None."""
    if os.geteuid() != 0:
        return "debootstrap and chroot need root"
    if not shutil.which("debootstrap"):
        return "debootstrap is not installed (tools/install_packages.sh portable)"
    if all(os.path.exists(os.path.join(root_path(r, "webkit"), ".anais-root")) for r in RELEASES):
        return None
    try:
        urllib.request.urlopen(f"{MIRROR}/dists/bullseye/Release", timeout=15).close()
    except OSError as error:
        return f"Debian's archive {MIRROR} is not reachable: {error}"
    return None


def root_steps(release, last="webkit"):
    """tools/debian_root.sh's arguments that make the release's stages up to last."""
    webkit = RELEASES[release][1]
    steps = {"base": [root_path(release, "base"), release],
             "gtk": ["--from", root_path(release, "base"), root_path(release, "gtk"), *GTK_ONLY],
             "webkit": ["--from", root_path(release, "gtk"), root_path(release, "webkit"), webkit, "libcanberra0"]}
    stages = list(steps)
    return [steps[s] for s in stages[:stages.index(last) + 1]]


def make_chain(steps):
    """Makes the roots in order; tools/debian_root.sh's message at the first failure, or None."""
    for step in steps:
        done = subprocess.run([MAKE_ROOT, *step], capture_output=True, text=True)
        if done.returncode != 0:
            return done.stderr.strip()
    return None


def make_roots():
    """The three stages of every release, made side by side; the failures' messages."""
    failures = []

    def chain(release):
        failure = make_chain(root_steps(release))
        if failure:
            failures.append(f"{release}: {failure}")

    threads = [threading.Thread(target=chain, args=(r,)) for r in RELEASES]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return failures


def root_size(path):
    done = subprocess.run(["du", "-sm", path], capture_output=True, text=True)
    return done.stdout.split()[0] if done.returncode == 0 else "?"


class BinaryTest(unittest.TestCase):
    """The program and its taskbar watcher, both on the disc."""

    def objdump(self, option, name):
        return subprocess.run(["objdump", option, os.path.join(p.disc_folder(), name)],
                              capture_output=True, text=True, check=True).stdout

    def test_no_symbol_newer_than_the_oldest_glibc_and_no_cxx_runtime(self):
        for name in EXECUTABLES:
            with self.subTest(executable=name):
                versions = set(re.findall(r"\b(GLIBC_|GLIBCXX_|CXXABI_)([0-9.]+)",
                                          self.objdump("-T", name)))
                self.assertFalse({v for v in versions if v[0] != "GLIBC_"},
                                 "the C++ run-time must be linked in")
                newest = max(tuple(int(n) for n in v.split(".")) for _, v in versions)
                self.assertLessEqual(newest, OLDEST_GLIBC,
                                     f"needs GLIBC_{'.'.join(map(str, newest))}")

    def test_needs_only_gtk_and_its_stack_at_start(self):
        for name in EXECUTABLES:
            with self.subTest(executable=name):
                needed = re.findall(r"NEEDED\s+(\S+)", self.objdump("-p", name))
                self.assertTrue(needed)
                self.assertEqual([n for n in needed if not ALLOWED_NEEDED.match(n)], [])

    def test_stripped(self):
        for name in EXECUTABLES:
            with self.subTest(executable=name):
                self.assertNotIn(".symtab", self.objdump("-h", name))
                self.assertNotIn(".debug_info", self.objdump("-h", name))


class RootProgram(p.Program):
    """The program, or the disc's autorun file, run inside a root."""

    def __init__(self, desktop, disc, root, argv, env):
        super().__init__(desktop, disc=disc)
        self.root, self.argv, self.env = root, argv, env

    def start(self):
        self.process = self.screen.spawn(
            ["unshare", "--mount", "--fork", "sh", "-c", IN_ROOT, "in-root", self.root, *self.argv],
            env=self.env, log=self.log)
        return self


class RootRuns:
    """Runs of the program in a root, with stand-ins that record what it asks for."""

    def new_stand_ins(self):
        """Stand-ins with empty records, for one case."""
        self.records = self.desktop.path(f"records-{len(os.listdir(self.desktop.folder))}")
        bin_folder = os.path.join(self.records, "bin")
        os.makedirs(bin_folder)
        for name in ("browser", "document", "xdg-open", "xmessage"):
            path = os.path.join(bin_folder, name)
            with open(path, "w") as f:
                f.write(STAND_IN.format(records=self.records))
            os.chmod(path, 0o755)
        self.env = dict(self.desktop.env)
        self.env["PATH"] = bin_folder + ":/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
        applications = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(applications, exist_ok=True)
        with open(os.path.join(applications, "recording-browser.desktop"), "w") as f:
            f.write(BROWSER_ENTRY.format(bin=bin_folder))
        with open(os.path.join(applications, "recording-document.desktop"), "w") as f:
            f.write(DOCUMENT_ENTRY.format(bin=bin_folder))
        os.makedirs(self.env["XDG_CONFIG_HOME"], exist_ok=True)
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\ntext/html=recording-browser.desktop\n"
                    "application/msword=recording-document.desktop\n")

    def run_in(self, release, stage, argv):
        self.new_stand_ins()
        program = RootProgram(self.desktop, self.disc, root_path(release, stage), argv, self.env)
        program.start()
        self.programs.append(program)
        self.addCleanup(program.stop)
        return program

    def start(self, release, stage):
        return self.run_in(release, stage, ["sh", "-c", 'cd "$0" && exec ./anais', self.disc])

    def recorded(self, name):
        """The calls of a stand-in; a file URI as its path (the browser may get either)."""
        try:
            with open(os.path.join(self.records, name)) as f:
                return [line.removeprefix("file://") for line in f.read().splitlines()]
        except OSError:
            return []

    def wait_recorded(self, name, count):
        found = poll(lambda: len(self.recorded(name)) >= count, p.STEP_TIMEOUT)
        self.assertTrue(found, f"{name} was asked {self.recorded(name)}, not {count} times")
        return self.recorded(name)

    def end(self, program):
        program.click("sair_btn")
        self.assertEqual(program.exit_status(), ("exited", 0), program.log_tail())


class PortabilityTest(RootRuns, p.DesktopTest):
    @classmethod
    def setUpClass(cls):
        reason = cannot_make_roots()
        if reason:
            raise unittest.SkipTest(f"no Debian roots: {reason}")
        started = time.monotonic()
        failures = make_roots()
        if failures:
            raise AssertionError("the Debian roots could not be made:\n" + "\n".join(failures))
        print(f"\nroots ready in {time.monotonic() - started:.0f} s; sizes (MiB): " + ", ".join(
            f"{r}-{s} {root_size(root_path(r, s))}" for r in RELEASES for s in ("base", "gtk", "webkit")),
            file=sys.stderr)
        super().setUpClass()

    def setUp(self):
        super().setUp()
        self.disc = p.copy_disc(self.desktop)
        shutil.copy(AUTORUN, os.path.join(self.disc, "autorun.sh"))

    # -- the cases, for each release

    def without_gtk(self, release):
        program = self.run_in(release, "base", [os.path.join(self.disc, "autorun.sh")])
        self.assertEqual(program.exit_status(), ("exited", 127), program.log_tail())
        self.assertEqual(self.wait_recorded("xdg-open", 1), [os.path.join(self.disc, "html", "index.htm")])
        told = self.wait_recorded("xmessage", 1)
        self.assertIn("GTK 3", told[0])

    def with_gtk_only(self, release):
        program = self.start(release, "gtk")
        main, _ = program.wait_windows()
        self.expect(poll(lambda: p.background_check(self.desktop.screenshot(), main), p.STEP_TIMEOUT))
        self.assertTrue(poll(lambda: self.desktop.clients_named("anais"), p.START_TIMEOUT),
                        f"no message about the missing component; output:\n{program.log_tail()}")
        self.assertEqual(self.recorded("browser"), [], "the browser opened before the message was read")
        self.desktop.xdotool("key", "Return")
        self.assertTrue(poll(lambda: not self.desktop.clients_named("anais"), p.STEP_TIMEOUT),
                        "the message stays after the Return key")
        home = self.wait_recorded("browser", 1)
        self.assertEqual(home, [f"{self.disc}/html/index.htm"])
        program.click("secao3_btn")
        self.wait_recorded("browser", 2)
        time.sleep(1)
        self.assertEqual(self.recorded("browser")[1:], [f"{self.disc}/html/livros.htm"],
                         "one page, once, for one click")
        self.end(program)

    def with_webkit(self, release):
        program = self.start(release, "webkit")
        self.expect(program.wait_ready(), "the home page in the viewer:")
        viewer = program.viewers()[0]
        program.click("secao3_btn")
        self.expect(program.wait_page(p.PAGES["livros"], other_than=viewer), "after a click on Trabalhos:")
        self.assertEqual(self.recorded("browser"), [])
        self.end(program)

    def check_release(self, release):
        started = time.monotonic()
        for case in (self.without_gtk, self.with_gtk_only, self.with_webkit):
            with self.subTest(case=case.__name__):
                try:
                    case(release)
                finally:
                    for program in self.programs:
                        program.stop()
        print(f"Debian {RELEASES[release][0]}: {time.monotonic() - started:.0f} s", file=sys.stderr)

    def test_debian_11(self):
        self.check_release("bullseye")

    def test_debian_12(self):
        self.check_release("bookworm")

    def test_debian_13(self):
        self.check_release("trixie")


# Debian 11 for arm64 with GTK 3 and WebKitGTK: what a Raspberry Pi OS (64-bit) reader has.
ARM = "bullseye-arm64"
ARM_STEPS = [["--arch", "arm64", root_path(ARM, "base"), "bullseye"],
             ["--from", root_path(ARM, "base"), root_path(ARM, "webkit"), *GTK_ONLY, RELEASES["bullseye"][1],
              "libcanberra0"]]


def emulated_program(pid):
    """The name of the program that qemu runs in that process (binfmt passes its path
    first), or None."""
    argv = (processes.read_proc(pid, "cmdline") or b"").split(b"\0")
    return os.path.basename(argv[1]).decode() if len(argv) > 2 and b"qemu" in argv[0] else None


class ArmTest(RootRuns, p.DesktopTest):
    """The disc started by its autorun file on 64-bit ARM: the program and its watcher
    run through qemu-user (binfmt), as do the root's own programs."""

    panel = True

    @classmethod
    def setUpClass(cls):
        reason = cannot_make_roots()
        if reason is None and not shutil.which("qemu-aarch64-static"):
            reason = "qemu-user-static is not installed (tools/install_packages.sh portable)"
        if reason is None:
            done = subprocess.run([FOREIGN_BINARIES, "arm64"], capture_output=True, text=True)
            reason = done.stderr.strip() if done.returncode != 0 else None
        if reason:
            raise unittest.SkipTest(f"no Debian arm64 root: {reason}")
        started = time.monotonic()
        failure = make_chain(ARM_STEPS)
        if failure:
            raise AssertionError(f"the Debian arm64 root could not be made: {failure}")
        print(f"\narm64 root ready in {time.monotonic() - started:.0f} s, {root_size(root_path(ARM, 'webkit'))} MiB",
              file=sys.stderr)
        super().setUpClass()

    def setUp(self):
        super().setUp()
        self.disc = p.copy_disc(self.desktop)
        shutil.copy(AUTORUN, os.path.join(self.disc, "autorun.sh"))

    def test_the_menu_its_pages_a_document_and_the_panel_on_arm(self):
        started = time.monotonic()
        self.assertEqual(panel.state(self.desktop), "IsViewable")
        program = self.run_in(ARM, "webkit", [os.path.join(self.disc, "autorun.sh")])
        main, _ = program.wait_windows()
        self.expect(poll(lambda: p.background_check(self.desktop.screenshot(), main), p.STEP_TIMEOUT))
        self.expect(program.wait_ready(), "the home page in the viewer:")
        self.assertTrue(poll(lambda: panel.state(self.desktop) in panel.HIDDEN, p.STEP_TIMEOUT),
                        f"the panel stays on screen: {panel.state(self.desktop)}")
        # The ARM program and its watcher, each run by qemu (binfmt keeps the program's path).
        running = [emulated_program(pid) for pid in processes.processes_with(
            f"DISPLAY={self.desktop.display}".encode())]
        self.assertLessEqual({"anais-aarch64", "anais-aarch64-watcher"}, set(running), running)
        home = program.viewers()[0]
        program.click("secao3_btn")
        viewer = self.expect(program.wait_page(p.PAGES["livros"], other_than=home), "after a click on Trabalhos:").window
        link = self.expect(documents.wait_links(self.desktop, viewer, "livros").check()).links.point(documents.MESA_01)
        self.desktop.click(link)
        self.desktop.park_pointer()
        self.assertEqual(self.wait_recorded("document", 1), [os.path.join(self.disc, "html", "Mesa 01.doc")])
        self.assertEqual(self.recorded("browser"), [])
        self.end(program)
        self.assertTrue(poll(lambda: panel.state(self.desktop) == "IsViewable", p.STEP_TIMEOUT),
                        f"the panel is not given back: {panel.state(self.desktop)}")
        print(f"Debian 11 arm64 under qemu: {time.monotonic() - started:.0f} s", file=sys.stderr)

    def test_without_gtk_the_loader_names_what_is_missing(self):
        program = self.run_in(ARM, "base", [os.path.join(self.disc, "autorun.sh")])
        self.assertEqual(program.exit_status(), ("exited", 127), program.log_tail())
        self.assertEqual(self.wait_recorded("xdg-open", 1), [os.path.join(self.disc, "html", "index.htm")])
        self.assertIn("falta neste computador a biblioteca GTK 3", self.wait_recorded("xmessage", 1)[0])


if __name__ == "__main__":
    unittest.main(verbosity=2)
