"""A home page whose script never ends: the web process it hangs is ended, and the next
section shows its page in a fresh one."""

import os
import time
import unittest

from anais_disc.desktop.processes import poll
from harness import program as p
from harness.pictures import Check

LOOPING_HOME = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Início</title></head>
<body><script>for (;;) {}</script></body></html>
"""

# The bound for the whole recovery: found hung, ended, the page in a new process.
RECOVERY_TIMEOUT = 5


def cpu_seconds(pid):
    """User and system time of a process, in seconds; None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            stat = f.read().decode("ascii", "replace")
    except OSError:
        return None
    fields = stat[stat.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def command(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return os.path.basename(f.read().split(b"\0")[0]).decode(errors="replace")
    except OSError:
        return ""


def web_processes(program):
    return [pid for pid in program.process.members() if command(pid) == "WebKitWebProcess"]


def looping(program):
    """A web process of the program that spends a whole core: the page's loop runs."""
    before = {pid: cpu_seconds(pid) for pid in web_processes(program)}
    time.sleep(0.5)
    for pid, start in before.items():
        now = cpu_seconds(pid)
        if start is not None and now is not None and now - start >= 0.4:
            return Check(True, f"web process {pid} loops")
    return Check(False, f"no web process of the program busy; web processes: {sorted(before)}")


# The section clicked after the hung home page, its page, and whether the viewer window
# stays (the presentation sends the hung viewer itself to its page).
SECTIONS = (
    ("secao3_btn", "livros", False),
    ("secao2_btn", "apresentacao", True),
)


class HungPageTest(p.DesktopTest):
    def test_a_section_after_a_looping_home_page_shows_its_page(self):
        for button, page, keeps_viewer in SECTIONS:
            with self.subTest(button=button):
                self.check_recovery(button, p.PAGES[page], keeps_viewer)

    def check_recovery(self, button, page, keeps_viewer):
        disc = p.copy_disc(self.desktop)
        with open(os.path.join(disc, "html", "index.htm"), "w", encoding="utf-8") as f:
            f.write(LOOPING_HOME)
        program = self.start_program(disc=disc, wait=False)
        _, viewer = program.wait_windows()
        self.expect(poll(lambda: looping(program), p.START_TIMEOUT),
                    "the home page's script never ran:")
        hung = set(web_processes(program))

        program.click(button)
        clicked = time.monotonic()
        self.expect(program.wait_page(page, timeout=RECOVERY_TIMEOUT, other_than=None if keeps_viewer else viewer),
                    f"{RECOVERY_TIMEOUT} s after a click on {button}:")
        print(f"{page.file} shown {time.monotonic() - clicked:.2f} s after the click")
        self.assertFalse(hung & set(web_processes(program)),
                         f"the hung web process {sorted(hung)} still runs")

        program.click("sair_btn")
        self.assertEqual(program.exit_status(), ("exited", 0), program.log_tail())
        self.assertTrue(poll(lambda: not program.process.members(), p.STEP_TIMEOUT),
                        f"processes outlive the program: {program.process.members()}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
