"""Inside Wine's desktop with its shell (explorer /desktop=shell), the taskbar window
Shell_TrayWnd, and the other monitors' taskbars (stand-ins of class
Shell_SecondaryTrayWnd) with it, are hidden while anais.exe runs and shown again after
its exit button, and after TerminateProcess on it, by its watcher (anais-watcher.exe):
also when the watcher was killed before (another one took its place), and when the menu
is ended by its name (taskkill /f /im); with both ended, the next run gives them back."""

import os
import select
import shutil
import subprocess
import unittest

from anais_disc.desktop import processes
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

    def expect_taskbars(self, wanted, why):
        for question in (b"?", b"secondary?"):
            self.assertEqual(self.tray.wait_state(wanted, question), wanted, f"{question}: {why}")

    def taskkill(self, *images):
        self.session.run(["wine", "taskkill", "/f", *[a for image in images for a in ("/im", image)]])

    def watchers(self):
        """The watchers (anais-watcher.exe --watch) of the session, by their Linux process ids."""
        def watching(line):
            return b"anais-watcher.exe" in line and b"--watch" in line
        return {pid for pid in w.prefix_processes(self.session.prefix)
                if watching(processes.read_proc(pid, "cmdline") or b"")}

    def test_the_watcher_is_replaced_and_the_menu_ended_by_its_name_gives_back_every_taskbar(self):
        self.assertEqual(self.tray.ask(b"secondary"), "made")
        self.expect_taskbars("visible", "a taskbar is not on screen before the start")
        for how in ("its watcher killed, then the menu", "taskkill /f /im anais.exe"):
            with self.subTest(ended_by=how):
                program = self.start_program()
                program.wait_windows()
                self.expect_taskbars("hidden", "a taskbar stays on screen while anais.exe runs")
                if how.startswith("its watcher"):
                    first = poll(self.watchers, w.STEP_TIMEOUT)
                    self.assertEqual(len(first), 1, "one watcher")
                    self.taskkill("anais-watcher.exe")
                    self.assertTrue(poll(lambda: self.watchers() - first, w.STEP_TIMEOUT),
                                    "no watcher took the killed one's place")
                    self.assertEqual(self.tray.state(), "hidden", "the taskbar came back with the menu running")
                    self.session.run(["wine", self.session.path("win32_end_task.exe")])
                else:
                    self.taskkill("anais.exe")
                self.assertIsNotNone(program.exit_status(), "the menu still runs")
                self.expect_taskbars("visible", f"a taskbar is not shown again after {how}")
        # Both ended at once: nothing gives the taskbars back until the menu runs again.
        program = self.start_program()
        program.wait_windows()
        self.expect_taskbars("hidden", "a taskbar stays on screen while anais.exe runs")
        self.taskkill("anais-watcher.exe", "anais.exe")
        program.exit_status()
        program = self.start_program()
        program.wait_windows()
        program.click("sair_btn")
        self.assertEqual(program.exit_status(), ("exited", 0), program.log_tail())
        self.expect_taskbars("visible", "a taskbar is not given back by the next run")

if __name__ == "__main__":
    unittest.main(verbosity=2)
