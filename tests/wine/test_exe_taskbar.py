"""Inside Wine's desktop with its shell (explorer /desktop=shell), the taskbar window
Shell_TrayWnd, and the other monitors' taskbars (stand-ins of class
Shell_SecondaryTrayWnd) with it, are hidden while anais.exe runs and shown again after
its exit button, and after TerminateProcess on it, by its watcher."""

import os
import select
import shutil
import subprocess
import unittest

from anais_disc.desktop.processes import poll
from harness import wine_session as w

HERE = os.path.dirname(os.path.abspath(__file__))

DESKTOP = "shell"
SIZE = "1024x768"
TOOLS = ("win32_tray_state", "win32_end_task")


class TrayProbe:
    """win32_tray_state.exe in the desktop: asked a line, it tells the taskbar's state."""

    def __init__(self, session, program):
        self.process = subprocess.Popen(
            ["wine", program], env=session.env, stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)

    def ask(self, line):
        self.process.stdin.write(line + b"\n")
        self.process.stdin.flush()
        ready, _, _ = select.select([self.process.stdout], [], [], w.STEP_TIMEOUT)
        if not ready:
            raise AssertionError("win32_tray_state.exe does not answer")
        return self.process.stdout.readline().decode().strip()

    def state(self):
        return self.ask(b"?")

    def end_session(self):
        """Tells anais.exe's main window that the session ends; "told" or "no window"."""
        return self.ask(b"end-session")

    def wait_state(self, wanted, question=b"?"):
        """Polls until the taskbar (or, asked "secondary?", the other monitors' ones) is in
        the wanted state; returns the last state seen."""
        return (poll(lambda: self.ask(question) == wanted and wanted, w.STEP_TIMEOUT)
                or self.ask(question))

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(w.STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class ShellDesktopTest(w.WineTest):
    """A session whose programs run in Wine's desktop with its shell, and the probe."""

    @classmethod
    def setUpClass(cls):
        w.require_wine()
        if shutil.which(w.CROSS_COMPILER) is None:
            raise unittest.SkipTest(f"{w.CROSS_COMPILER} is missing (Debian package "
                                    "g++-mingw-w64-i686-posix): it builds win32_tray_state.exe")
        super().setUpClass()
        for tool in TOOLS:
            cls.session.build_tool(os.path.join(HERE, tool + ".cpp"))
        # Programs started with plain `wine` join the desktop named here.
        cls.session.set_registry(r"HKCU\Software\Wine\Explorer", "Desktop", DESKTOP)
        cls.session.set_registry(r"HKCU\Software\Wine\Explorer\Desktops", DESKTOP, SIZE)
        cls.session.wine(["explorer", f"/desktop={DESKTOP},{SIZE}"],
                         log=cls.session.path("logs", "explorer.log"))
        cls.tray = TrayProbe(cls.session, cls.session.path("win32_tray_state.exe"))
        cls.addClassCleanup(cls.tray.close)


class TaskbarTest(ShellDesktopTest):

    def test_taskbar_is_hidden_while_running_and_shown_after(self):
        # TerminateProcess runs nothing of the program's: its watcher shows the taskbar.
        endings = (
            ("the exit button", lambda program: program.click("sair_btn"), ("exited", 0)),
            ("TerminateProcess", lambda program: self.session.run(
                ["wine", self.session.path("win32_end_task.exe")]), ("exited", 1)),
        )
        self.assertEqual(self.tray.ask(b"secondary"), "made")
        for how, end, status in endings:
            with self.subTest(ended_by=how):
                for question in (b"?", b"secondary?"):
                    self.assertEqual(self.tray.wait_state("visible", question), "visible",
                                     f"{question}: a taskbar is not on screen before the start")
                program = self.start_program()
                program.wait_windows()
                for question in (b"?", b"secondary?"):
                    self.assertEqual(self.tray.wait_state("hidden", question), "hidden",
                                     f"{question}: a taskbar stays on screen while anais.exe runs")
                end(program)
                self.assertEqual(program.exit_status(), status, program.log_tail())
                for question in (b"?", b"secondary?"):
                    self.assertEqual(self.tray.wait_state("visible", question), "visible",
                                     f"{question}: a taskbar is not shown again after {how}")

if __name__ == "__main__":
    unittest.main(verbosity=2)
