"""The header and the imports of anais.exe, as objdump reads them: it says Windows 6.1
(7), the version it needs, and it speaks to Windows in UTF-16 only, through the W form
of every call that takes text."""

import os
import re
import shutil
import subprocess
import unittest

from harness import wine_session as w

OBJDUMP = "i686-w64-mingw32-objdump"
# Every call of the program that takes text, by the names of its forms: the W form
# imported, the ANSI one not. WinExec has only an ANSI form.
TEXT_CALLS = {
    "window": ("CreateWindowExW", "CreateWindowExA"),
    "window class": ("RegisterClassExW", "RegisterClassExA"),
    "window text": ("SetWindowTextW", "SetWindowTextA"),
    "window procedure": ("DefWindowProcW", "DefWindowProcA"),
    "messages": ("DispatchMessageW", "DispatchMessageA"),
    "message box": ("MessageBoxW", "MessageBoxA"),
    "tooltips": ("SendMessageW", "SendMessageA"),
    "taskbar": ("FindWindowW", "FindWindowA"),
    "file enumeration": ("FindFirstFileW", "FindFirstFileA"),
    "next file": ("FindNextFileW", "FindNextFileA"),
    "file attributes": ("GetFileAttributesW", "GetFileAttributesA"),
    "current directory": ("GetCurrentDirectoryW", "GetCurrentDirectoryA"),
    "pattern match": ("PathMatchSpecW", "PathMatchSpecA"),
    "module path": ("GetModuleFileNameW", "GetModuleFileNameA"),
    "resources": ("FindResourceW", "FindResourceA"),
    "sound": ("PlaySoundW", "PlaySoundA"),
    "process": ("CreateProcessW", "WinExec"),
    "web hand-off": ("ShellExecuteW", "ShellExecuteA"),
}
IMPORT = re.compile(r"^\s+[0-9a-f]+\s+\d+\s+(\w+)$", re.M)


class ExecutableTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if shutil.which(OBJDUMP) is None:
            raise unittest.SkipTest(f"{OBJDUMP} is missing (Debian package binutils-mingw-w64-i686)")
        done = subprocess.run([OBJDUMP, "-p", os.path.join(w.disc_folder(), "anais.exe")],
                              capture_output=True, text=True, timeout=w.STEP_TIMEOUT, check=True)
        cls.dump = done.stdout
        cls.imports = set(IMPORT.findall(cls.dump))

    def header(self, field):
        found = re.search(rf"^{field}\s+(\S+)", self.dump, re.M)
        self.assertIsNotNone(found, f"objdump shows no {field}")
        return found.group(1)

    def test_the_header_says_windows_7_for_the_system_and_the_gui_subsystem(self):
        for field, value in (("MajorOSystemVersion", "6"), ("MinorOSystemVersion", "1"),
                             ("MajorSubsystemVersion", "6"), ("MinorSubsystemVersion", "1"),
                             ("Subsystem", "00000002")):
            self.assertEqual(self.header(field), value, field)

    def test_every_call_with_text_is_imported_in_its_w_form_only(self):
        for what, (wide, ansi) in TEXT_CALLS.items():
            self.assertTrue(wide in self.imports, f"{what}: {wide} is not imported")
            self.assertFalse(ansi in self.imports, f"{what}: {ansi} is imported")


if __name__ == "__main__":
    unittest.main(verbosity=2)
