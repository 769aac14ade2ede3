"""No signal a user can send crashes the program. Every catchable signal, sent alone to
the running program (with a tint2 panel, as a reader's desktop has), either leaves it
running and answering clicks, or ends it by that very signal (its default action, after
the taskbar is given back) or by a clean exit; never by another signal, such as the
SIGSEGV of a handler that faults on a signal it did not send. And no process of the
program prints the web engine's "invalid option" line."""

import signal
import sys
import unittest

from harness import program as p

SIGNALS = [number for number in range(1, signal.SIGRTMAX + 1)
           if number not in (signal.SIGKILL, signal.SIGSTOP)]
# Signals whose default action ends nothing: the program must not end by them either.
IGNORED = (signal.SIGCHLD, signal.SIGCONT, signal.SIGURG, signal.SIGWINCH)
# Signals that stop a process until SIGCONT.
STOPPING = (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU)
# Two sections taken in turn: a page that shows after a signal proves that the program
# served a click sent after it.
SECTIONS = (("secao2_btn", p.PAGES["apresentacao"]), ("secao1_btn", p.HOME))


def name(number):
    if number >= signal.SIGRTMIN:
        return f"SIGRTMIN+{number - signal.SIGRTMIN}"
    try:
        return signal.Signals(number).name
    except ValueError:
        return f"signal {number}"  # those the C library keeps for itself (32, 33)


class SignalTest(p.DesktopTest):
    panel = True

    def answer(self, program, section):
        """None while the program runs and shows the section's page after a click; its
        exit status once it has ended."""
        button, page = section
        try:
            program.click(button)
            self.expect(program.wait_page(page))
            return None
        except p.ProgramEnded:
            return program.exit_status()

    def test_no_signal_crashes_the_program(self):
        program = None
        ended, carried_on = [], []
        for turn, number in enumerate(SIGNALS):
            with self.subTest(signal=name(number)):
                if program is None:
                    program = self.start_program()
                program.process.signal(number)
                if number in STOPPING:
                    program.process.signal(signal.SIGCONT)
                status = self.answer(program, SECTIONS[turn % 2])
                if status is None:
                    carried_on.append(name(number))
                    continue
                program = None
                ended.append(name(number))
                self.assertNotIn(number, IGNORED + STOPPING, f"ended by {name(number)}: {status}")
                self.assertIn(status, (("signal", number), ("exited", 0)),
                              f"{name(number)} ended the program with {status}")
        if program is not None:
            program.click("sair_btn")
            self.assertEqual(program.exit_status(), ("exited", 0), program.log_tail())
        print(f"\n  {len(SIGNALS)} signals: the program carried on after {', '.join(carried_on)};"
              f" {len(ended)} ended it by their default action", file=sys.stderr)
        for started in self.programs:
            with open(started.log, errors="replace") as f:
                invalid = [line for line in f if "invalid option" in line]
            self.assertEqual(invalid, [], f"the program's output, {started.log}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
