"""anais.exe under Wine with the ANSI code page 1251 (a Russian locale), run from a disc
folder whose path mixes Cyrillic and accented letters, which no single ANSI code page
holds: each page's address reaches the browser control whole. And the click sound is
found from a Cyrillic folder (the click test of test_exe_sound, run from there).

Wine's own sound calls convert a file's full path to the ANSI code page (mmioOpenW), so
under Wine the click is found only from a folder whose letters that code page holds;
Windows opens the UTF-16 name as it is."""

import os
import re
import shutil
import subprocess
import unittest

import test_exe_sound as sound
from anais_disc.desktop.processes import poll
from harness import wine_session as w

FOLDER = "Диск Educação"
LOCALE = "ru_RU.UTF-8"
# Wine's trace of IWebBrowser2::Navigate: the address as debugstr_w writes it.
NAVIGATE = re.compile(r'WebBrowser_Navigate \([0-9A-Fa-f]+\)->\(L"((?:[^"\\]|\\.)*)"')
ESCAPE = re.compile(r'\\([0-9a-f]{4}|.)')
ESCAPED = {"n": "\n", "r": "\r", "t": "\t"}


def unescape(text):
    """debugstr_w's text back: \\XXXX (four hex digits) for a character beyond ASCII."""
    def one(m):
        code = m.group(1)
        return chr(int(code, 16)) if len(code) == 4 else ESCAPED.get(code, code)
    return ESCAPE.sub(one, text)


def windows_path(path):
    """The path as Wine shows it to programs: drive Z: is the root of the file system."""
    return "Z:" + path.replace("/", "\\")


def run_from(cls, folder):
    """The class's programs run under LOCALE from a copy of the disc folder named folder."""
    if shutil.which("localedef") is None or not os.path.isdir("/usr/share/i18n/locales"):
        raise unittest.SkipTest("localedef and the locale sources are missing (Debian package locales)")
    locales = cls.session.path("locales")
    os.makedirs(locales)
    made = subprocess.run(["localedef", "-i", "ru_RU", "-f", "UTF-8", os.path.join(locales, LOCALE)],
                          capture_output=True, timeout=w.STEP_TIMEOUT)
    if made.returncode not in (0, 1):  # 1: made, with warnings
        raise RuntimeError(f"localedef cannot make {LOCALE}: {made.stderr.decode()}")
    # Wine takes a process's ANSI code page from its locale.
    cls.session.env.update(LOCPATH=locales, LC_ALL=LOCALE)
    cls.disc = cls.session.path(folder)
    shutil.copytree(w.disc_folder(), cls.disc)


class ClickFromCyrillicFolderTest(sound.SoundTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        run_from(cls, "Диск")


class PageAddressTest(w.WineTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        run_from(cls, FOLDER)
        cls.session.env.update(WINEDEBUG="-all,trace+ieframe")

    def navigated(self, program):
        """The addresses the program has navigated its browser to, in order."""
        try:
            with open(program.log, encoding="utf-8", errors="replace") as f:
                return [unescape(m.group(1)) for m in NAVIGATE.finditer(f.read())]
        except OSError:
            return []

    def wait_navigated(self, program, count):
        """Waits for that many addresses; gives all seen."""
        poll(lambda: len(self.navigated(program)) >= count, w.STEP_TIMEOUT)
        return self.navigated(program)

    def test_each_page_address_reaches_the_browser_whole(self):
        program = self.start_program()
        program.wait_windows()
        page = windows_path(self.disc) + "\\html\\"
        self.assertEqual(self.wait_navigated(program, 1), [page + "index.htm"],
                         f"the home page's address; output:\n{program.log_tail()}")
        program.click("secao2_btn")
        self.assertEqual(self.wait_navigated(program, 2), [page + "index.htm", page + "apresentacao.htm"],
                         f"the section's address; output:\n{program.log_tail()}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
