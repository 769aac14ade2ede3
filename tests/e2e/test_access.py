"""The menu for every reader: what a screen reader sees over AT-SPI and what its actions
do, the section shown as a state and the page named, the focus events in tab order, the
whole menu driven by real key events alone, each tab stop seen, and the page zoomed to
200 % and at the desktop's large-text scale."""

import json
import os
import subprocess
import time
import unittest

from anais_disc.desktop.processes import poll
from harness import program as p
from harness.pictures import Check, close_to, colour

HERE = os.path.dirname(os.path.abspath(__file__))
QUERY = os.path.join(HERE, "atspi_query.py")
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# Debian's own Python, which has the AT-SPI bindings (gir1.2-atspi-2.0).
PYTHON = "/usr/bin/python3"

# The buttons in tab order, as the sample settings name them. The sound switch lies
# outside the window, where the layout puts it: no tab stop, and not showing.
TAB_ORDER = ("Início", "Apresentação", "Trabalhos", "Ficha Técnica", "Sair", "Mais")
PUSH_BUTTONS = TAB_ORDER + ("Ativar Sons", "Desativar Sons")
BUTTON_OF = {"Início": "secao1_btn", "Apresentação": "secao2_btn",
             "Trabalhos": "secao3_btn", "Ficha Técnica": "secao4_btn", "Sair": "sair_btn",
             "Mais": "trabalhos2_btn"}
# Each section, reached by Tab (so many times) and opened by Enter or Space from the one
# before.
SECTIONS = (("Início", "index", "Return", 1), ("Apresentação", "apresentacao", "space", 1),
            ("Trabalhos", "livros", "Return", 1), ("Ficha Técnica", "ficha", "space", 1),
            ("Mais", "zaplo", "Return", 2))
ZOOM_IN_TO_200 = ("ctrl+plus",) * 5  # 1.1, 1.25, 1.5, 1.75, 2.0


def band_text_check(shot, viewer, page):
    """The page's band (at the page's left, above its content) holds all of its text: no
    text pixel on the band's last rows or in its rightmost columns, as a cut-off would
    leave."""
    band = colour(page.band)
    x0, y0 = viewer.x, viewer.y
    height = 0
    while height < viewer.height - 1 and close_to(shot.pixel(x0 + 4, y0 + height), band, 12):
        height += 1
    if height < 20:
        return Check(False, f"no band of {page.band} at the viewer's top left", shot)
    text = [(x, y) for y in range(height) for x in range(0, viewer.width - 20)
            if not close_to(shot.pixel(x0 + x, y0 + y), band, 60)]
    if not text:
        return Check(False, f"no text in the band ({height} rows)", shot)
    right = max(x for x, _ in text)
    bottom = max(y for _, y in text)
    ok = right < viewer.width - 40 and bottom < height - 4
    return Check(ok, f"band of {page.file}: {height} rows, its text reaches column {right} of "
                 f"{viewer.width} and row {bottom}", shot)


def scroll_bar_check(shot, viewer, page, present):
    """Whether the viewer's right edge shows a vertical scroll bar below the band."""
    background = colour(page.background)
    columns = range(viewer.width - 16, viewer.width - 2)
    rows = range(viewer.height // 3, viewer.height - 30, 3)
    other = sum(not close_to(shot.pixel(viewer.x + x, viewer.y + y), background, 12)
                for x in columns for y in rows)
    share = other / (len(columns) * len(rows))
    seen = share > 0.4
    return Check(seen == present, f"{share:.0%} of the viewer's right edge is not the page's "
                 f"background: {'a' if seen else 'no'} scroll bar", shot)


class AccessTest(p.DesktopTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The accessibility bus, which the program's toolkit finds on the session bus.
        cls.desktop.spawn([BUS_LAUNCHER, "--launch-immediately"],
                          log=cls.desktop.path("logs", "at-spi.log"))
        owned = poll(lambda: "true" in (cls.desktop.run(
            ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
             "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
             "org.a11y.Bus"], check=False) or ""), p.START_TIMEOUT)
        if not owned:
            raise AssertionError("the accessibility bus did not start")

    def query(self, *args):
        done = subprocess.run([PYTHON, QUERY, *args], env=self.desktop.env, capture_output=True,
                              text=True, timeout=p.STEP_TIMEOUT)
        self.assertEqual(done.returncode, 0, done.stderr)
        return json.loads(done.stdout)

    def tree(self):
        """The program's tree once its buttons and its page's document are in it."""
        def probe():
            tree = self.query("tree")
            return tree if tree and buttons(tree) and documents(tree) else None
        tree = poll(probe, p.STEP_TIMEOUT, interval=0.3)
        self.assertTrue(tree, f"no push buttons and web document over AT-SPI: {self.query('tree')}")
        return tree

    def key(self, *keys):
        if keys:
            self.desktop.xdotool("key", "--delay", "60", *keys)

    def listen(self, kind, seconds):
        """An AT-SPI listener (atspi_query.py focus or events), once it is ready."""
        listener = subprocess.Popen([PYTHON, QUERY, kind, str(seconds)], env=self.desktop.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(listener.kill)
        self.assertEqual(listener.stdout.readline().strip(), "ready")
        return listener

    @staticmethod
    def heard(listener):
        return [json.loads(line) for line in listener.communicate(timeout=60)[0].splitlines()]

    def test_screen_readers_see_the_labelled_buttons_and_press_them(self):
        program = self.start_program()
        tree = self.tree()
        found = buttons(tree)
        print(f"\nAT-SPI tree: {summary(tree)}")
        self.assertEqual([b["name"] for b in found], list(PUSH_BUTTONS))
        self.assertTrue(all(b["actions"] == ["click"] for b in found))
        self.assertEqual(found[4]["description"], p.EXIT_HINT)
        # The sound switch: one button hidden, the other outside the window.
        self.assertEqual([b["showing"] for b in found], [True] * 6 + [False, False])
        self.assertEqual(["focusable" in b["states"] for b in found], [True] * 6 + [False, False])
        for b in found[:6]:
            self.assertEqual(tuple(b["extents"]), tuple(p.BUTTONS[BUTTON_OF[b["name"]]].rect))
        # Nothing said to show lies outside its window.
        for b in found:
            x, y, width, height = b["extents"]
            inside = (x < p.MAIN_WINDOW.width and y < p.MAIN_WINDOW.height and x + width > 0
                      and y + height > 0)
            self.assertTrue(inside or not b["showing"], f"{b['name']} at {b['extents']} showing")
        self.assertEqual([b["name"] for b in found if "selected" in b["states"]], ["Início"])
        # The page is the browser's own accessible document, in the viewer's frame, which
        # is named as the page is; only the main window carries the menu's name.
        self.assertEqual(documents(tree)[0]["name"], p.page_title(p.HOME))
        self.assertEqual([(w["role"], w["name"]) for w in tree["children"]],
                         [("frame", p.conference_title()), ("frame", p.page_title(p.HOME))])

        for name, page in (("Trabalhos", "livros"), ("Ficha Técnica", "ficha"),
                           ("Início", "index")):
            with self.subTest(press=name):
                listener = self.listen("events", 6)
                self.assertTrue(self.query("press", name))
                self.expect(program.wait_page(p.PAGES[page]), f"after pressing {name}:")
                events = self.heard(listener)
                title = p.page_title(p.PAGES[page])
                # Said once the page is shown: its title, as the name of what shows it or
                # of what takes the focus.
                self.assertIn(title, [e["name"] for e in events
                                      if e["event"] in ("accessible-name", "focused")], events)
                self.assertIn({"role": "push button", "name": name, "event": "selected"}, events)
                now = self.query("tree")
                self.assertEqual([b["name"] for b in buttons(now) if "selected" in b["states"]],
                                 [name])
                frames = [w["name"] for w in now["children"]]
                self.assertEqual(frames.count(p.conference_title()), 1, frames)
        self.assertTrue(self.query("press", "Sair"))
        self.assertEqual(program.exit_status(), ("exited", 0))

    def test_focus_events_come_in_tab_order_through_the_page_and_back(self):
        self.start_program()
        self.tree()
        listener = self.listen("focus", 12)
        # Through the menu, into the home page and its links, and on past its last link.
        self.key(*["Tab"] * 20)
        events = self.heard(listener)
        names = [e["name"] for e in events]
        stops = len(TAB_ORDER)
        self.assertEqual(names[:stops], list(TAB_ORDER), events)
        # The first thing the page's focus reaches is named as the page is.
        self.assertEqual(names[stops], p.page_title(p.HOME), events)
        self.assertTrue(any(e["role"] == "link" for e in events[stops:]), events)
        back = [i for i, e in enumerate(events) if i > stops and e["name"] == "Início"]
        self.assertTrue(back, f"the keyboard never came back from the page: {events}")

    def test_every_tab_stop_changes_the_screen(self):
        program = self.start_program()
        main = program.main_window()
        before = self.desktop.screenshot()
        # Along the menu, then into the page, whose entry takes the focus off the bar.
        for stop in TAB_ORDER + ("the page",):
            with self.subTest(stop=stop):
                self.key("Tab")
                if stop in BUTTON_OF:
                    check = poll(lambda: p.focus_check(self.desktop.screenshot(), main,
                                                       BUTTON_OF[stop]), p.STEP_TIMEOUT, interval=0.1)
                else:
                    check = poll(lambda: p.no_focus_check(self.desktop.screenshot(), main),
                                 p.STEP_TIMEOUT, interval=0.1)
                self.expect(check, f"Tab to {stop}:")
                shot = check.shot
                self.assertNotEqual(shot.data, before.data, f"Tab to {stop} showed nothing")
                before = shot

    def screenshot_where(self, holds):
        """The first screenshot of which holds(shot) is true, within a step's time; None."""
        def probe():
            shot = self.desktop.screenshot()
            return shot if holds(shot) else None
        return poll(probe, p.STEP_TIMEOUT, interval=0.2)

    def test_one_focus_is_drawn_at_a_time(self):
        program = self.start_program()
        main = program.main_window()
        viewer = program.viewers()[0]

        def page_area(shot):
            return [shot.pixel(x, y) for x, y in p.Rect(*viewer.geometry).points(step=2)]
        unfocused = page_area(self.desktop.screenshot())
        # Along the menu into the page, and on to its first link, which shows its focus;
        # the bar shows none meanwhile.
        self.key(*["Tab"] * (len(TAB_ORDER) + 2))
        linked = self.screenshot_where(lambda shot: page_area(shot) != unfocused)
        self.assertTrue(linked, "the page's first link shows no focus")
        self.expect(p.no_focus_check(linked, main), "while a link has the focus:")
        # Back to the menu: the link's focus goes.
        self.key("F6")
        self.assertTrue(poll(lambda: self.focused_window() == main.id, p.STEP_TIMEOUT))
        self.expect(poll(lambda: p.focus_check(self.desktop.screenshot(), main,
                                               BUTTON_OF[TAB_ORDER[-1]]), p.STEP_TIMEOUT))
        if not self.screenshot_where(lambda shot: page_area(shot) == unfocused):
            self.fail(f"the page still shows a focus beside the menu's: "
                      f"{self.desktop.screenshot().save('two-focus')}")

    def test_the_keyboard_alone_reaches_every_section_and_ends_the_program(self):
        program = self.start_program()
        main = program.main_window()
        shot = self.desktop.screenshot()
        self.expect(p.no_focus_check(shot, main), "before any key:")
        times = []
        for name, page, press, tabs in SECTIONS:
            with self.subTest(section=page):
                self.key(*["Tab"] * (tabs - 1))
                start = time.monotonic()
                self.key("Tab")
                check = poll(lambda: p.focus_check(self.desktop.screenshot(), main, BUTTON_OF[name]),
                             p.STEP_TIMEOUT, interval=0.01)
                times.append(time.monotonic() - start)
                self.expect(check)
                print(f"\n{name}: focus shown, screenshot {check.shot.save('focus-' + page)}")
                self.key(press)
                self.expect(program.wait_page(p.PAGES[page]), f"after {press} on {name}:")
        print(f"key press to focus drawn (a screenshot each look): "
              f"{min(times) * 1000:.0f} to {max(times) * 1000:.0f} ms")

        # F6 gives the page the keyboard and takes it back to the button it left.
        self.key("F6")
        viewer = program.viewers()[0]
        self.assertTrue(poll(lambda: self.focused_window() == viewer.id, p.STEP_TIMEOUT))
        self.expect(poll(lambda: p.no_focus_check(self.desktop.screenshot(), main),
                         p.STEP_TIMEOUT), "the page has the keyboard:")
        self.key("F6")
        self.assertTrue(poll(lambda: self.focused_window() == main.id, p.STEP_TIMEOUT))
        self.expect(poll(lambda: p.focus_check(self.desktop.screenshot(), main,
                                               BUTTON_OF[SECTIONS[-1][0]]), p.STEP_TIMEOUT))
        # Alt+F4 in the page ends the program, not the viewer alone.
        self.key("F6")
        self.assertTrue(poll(lambda: self.focused_window() == viewer.id, p.STEP_TIMEOUT))
        self.key("alt+F4")
        self.assertEqual(program.exit_status(), ("exited", 0))

    def focused_window(self):
        out = self.desktop.run(["xdotool", "getwindowfocus"], check=False) or ""
        return int(out) if out.strip().isdigit() else None

    def test_the_page_zoomed_to_200_percent_reflows_its_band_and_scrolls(self):
        program = self.start_program()
        viewer = program.viewers()[0]
        self.expect(scroll_bar_check(self.desktop.screenshot(), viewer, p.HOME, False),
                    "at 100 %:")
        self.key(*ZOOM_IN_TO_200)
        for page, steps in ((p.HOME, ()), (p.PAGES["apresentacao"], ("Tab", "Tab", "Return"))):
            with self.subTest(page=page.file):
                self.key(*steps)
                viewer = poll(lambda: program.viewers(), p.STEP_TIMEOUT)[0]
                check = poll(lambda: band_text_check(self.desktop.screenshot(), viewer, page),
                             p.STEP_TIMEOUT, interval=0.3)
                print(f"\n{check.detail}; screenshot {check.shot.save('zoom-200-' + page.file)}")
                self.expect(check, "at 200 %:")
                self.expect(scroll_bar_check(check.shot, viewer, page, True), "at 200 %:")

    def test_the_desktops_large_text_scale_is_honoured_with_a_scroll_bar(self):
        self.desktop.env["GDK_DPI_SCALE"] = "1.5"
        try:
            program = self.start_program(wait=False)
            program.wait_windows()
        finally:
            del self.desktop.env["GDK_DPI_SCALE"]
        viewer = program.viewers()[0]
        check = poll(lambda: scroll_bar_check(self.desktop.screenshot(), viewer, p.HOME, True),
                     p.STEP_TIMEOUT, interval=0.3)
        print(f"\nlarge text: {check.detail}; screenshot {check.shot.save('text-scale-1.5')}")
        self.expect(check)


def walk(node):
    yield node
    for child in node.get("children", []):
        yield from walk(child)


def buttons(tree):
    return [n for n in walk(tree) if n["role"] == "push button"]


def documents(tree):
    return [n for n in walk(tree) if n["role"] == "document web"]


def summary(tree):
    frames = [n for n in tree["children"] if n["role"] == "frame"]
    return "; ".join(f"frame '{f['name']}': {len(buttons(f))} push buttons, "
                     f"{len(documents(f))} web documents" for f in frames)


if __name__ == "__main__":
    unittest.main(verbosity=2)
