#!/usr/bin/python3
"""The papers' pages for made-up tables of 300, 3,000 and 10,000 papers
(tests/harness/paper_table.py): the time to make them (make_proceedings' work,
reading the table included) and to write them, the size of the made files; for 10,000
papers, the time from a key typed into the search page to its results drawn, in
WebKitGTK (the menu's engine on Linux) and in Chromium, the time from the start of a list
page's navigation to its first screen drawn in WebKitGTK at the viewer's size, and in
the menu itself (the built program, from build/disc or ANAIS_DISC) the time from a click
on the papers' button to the list on the screen. Prints the figures; asserts nothing.

    tools/bench_papers.py

WebKitGTK runs in a bare window (python3-gi, gir1.2-webkit2-4.1) on the test harness's
silent desktop (tests/harness), typed into with real keys (xdotool type, XTEST); Chromium
runs headless through chromium-driver (python3-selenium), its keys sent as input events.
A script added to the page, not written into it, takes the time of each keydown, of the
results laid out (the search's own handler has run) and of the next animation frame,
the one that paints them.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path[:0] = [os.path.join(ROOT, "tests"), os.path.join(ROOT, "disctools")]
from anais_disc import desktop  # noqa: E402
from anais_disc import settings  # noqa: E402
from anais_disc.proceedings import disc, look  # noqa: E402
from harness import conference, paper_table  # noqa: E402
from harness import documents as ink, program  # noqa: E402

COUNTS = tuple(int(c) for c in os.environ.get("BENCH_PAPERS", "300 3000 10000").split())
QUERIES = ("educacao", "escola", "a")
RUNS = 5
# The viewer's page area, as the menu shows it.
VIEWER_SIZE = (760, 420)

# Added after the search's own script: its input handler runs first.
WATCH = """
(function () {
    var box = document.getElementById("q"), down = 0;
    box.addEventListener("keydown", function () { down = performance.now(); }, true);
    box.addEventListener("input", function () {
        var start = down, query = box.value, results = document.getElementById("results");
        results.offsetHeight;
        var laid = performance.now() - start;
        requestAnimationFrame(function () {
            window.anaisDrawn = {query: query, laid: laid, frame: performance.now() - start,
                                 results: results.children.length};
            if (window.webkit)
                window.webkit.messageHandlers.drawn.postMessage(JSON.stringify(window.anaisDrawn));
        });
    });
}());
"""

# The first frame after the page's text has arrived, counted from the navigation's start.
FIRST_SCREEN = """
requestAnimationFrame(function () {
    window.webkit.messageHandlers.drawn.postMessage(JSON.stringify({query: "", first: performance.now()}));
});
"""

# Shows the pages one after the other: the next once the page before has posted its first
# screen (a search page stays).
VIEW = r"""
import json, sys
import gi
gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2
pages = json.loads(sys.argv[1])
manager = WebKit2.UserContentManager()
manager.add_script(WebKit2.UserScript(sys.argv[2], WebKit2.UserContentInjectedFrames.TOP_FRAME,
                                      WebKit2.UserScriptInjectionTime.END, None, None))
manager.register_script_message_handler("drawn")
def drawn(_, result):
    text = result.get_js_value().to_string()
    print(text, flush=True)
    if "first" in json.loads(text) and pages:
        view.load_uri(pages.pop(0))
manager.connect("script-message-received::drawn", drawn)
view = WebKit2.WebView.new_with_user_content_manager(manager)
view.connect("load-changed", lambda v, e: e == WebKit2.LoadEvent.FINISHED and print("loaded", flush=True))
window = Gtk.Window(title="bench-papers")
window.set_default_size(int(sys.argv[3]), int(sys.argv[4]))
window.add(view)
window.connect("destroy", Gtk.main_quit)
window.show_all()
view.load_uri(pages.pop(0))
Gtk.main()
"""


def conference_of(folder, count):
    content = os.path.join(folder, "content")
    shutil.copytree(os.path.join(ROOT, "disc", "content"), content)
    os.remove(os.path.join(content, "html", "livros.htm"))
    paper_table.write(content, count)
    return conference.write_settings(folder, {"papers": "content/papers.csv"}), content


def make_pages(folder, count):
    conf, content = conference_of(folder, count)
    times = []
    for _ in range(RUNS if count < 10000 else 3):
        start = time.perf_counter()
        made = disc.made_files(conf, content)
        times.append(time.perf_counter() - start)
    out = os.path.join(folder, "disc")
    start = time.perf_counter()
    disc.lay_out(conf, content, out)
    laid = time.perf_counter() - start
    files = made.files
    papers = [d for name, d in files.items() if "-papers/" in name and name.endswith(".htm")]
    print(f"{count} papers: pages made in {min(times) * 1000:.0f} ms (best of {len(times)}), the disc "
          f"folder laid out with them in {laid * 1000:.0f} ms; {len(files)} files, "
          f"{sum(len(d) for d in files.values()) / 1024 / 1024:.1f} MiB: "
          + ", ".join(f"{name} {len(files[name]) / 1024:.0f} KiB"
                      for name in ("livros.htm", "livros-authors.htm", "livros-index.js", "livros.bib"))
          + f", a paper's page {sum(len(d) for d in papers) / len(papers) / 1024:.1f} KiB on average")
    return os.path.join(out, "html")


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def say_search(engine, query, seen):
    laid, frame = [s["laid"] for s in seen], [s["frame"] for s in seen]
    print(f"  {engine}, '{query}': key to results laid out {median(laid):.1f} ms, to the frame "
          f"that paints them {median(frame):.1f} ms (median of {len(seen)}, "
          f"{min(frame):.1f} to {max(frame):.1f}), {seen[0]['results']} results shown")


class WebKitView:
    """A bare WebKitGTK window on the silent desktop, printing what the page posts."""

    def __init__(self, screen, urls, script):
        self.env = screen.env
        self.process = subprocess.Popen(
            [sys.executable, "-c", VIEW, json.dumps(urls), script, *map(str, VIEWER_SIZE)],
            env=dict(self.env, NO_AT_BRIDGE="1"), stdout=subprocess.PIPE, text=True)

    def line(self):
        return self.process.stdout.readline().strip()

    def message(self):
        while True:
            line = self.line()
            if line != "loaded":
                return json.loads(line)

    def close(self):
        self.process.terminate()
        self.process.wait()


def search_in_webkit(screen, page):
    view = WebKitView(screen, ["file://" + page], WATCH)
    try:
        if view.line() != "loaded":
            raise SystemExit("bench_papers.py: the search page did not load")
        env = view.env
        found = subprocess.run(["xdotool", "search", "--sync", "--name", "bench-papers"],
                               env=env, capture_output=True, text=True, timeout=30).stdout.split()
        subprocess.run(["xdotool", "windowactivate", "--sync", found[0]], env=env, check=True)
        time.sleep(1)
        typed = False
        for query in QUERIES:
            seen = []
            for _ in range(RUNS):
                if typed:
                    subprocess.run(["xdotool", "key", "ctrl+a", "BackSpace"], env=env, check=True)
                    while view.message()["query"]:
                        pass
                typed = True
                subprocess.run(["xdotool", "type", "--delay", "150", query], env=env, check=True)
                while True:
                    last = view.message()
                    if last["query"] == query:
                        break
                seen.append(last)
            say_search("WebKitGTK", query, seen)
    finally:
        view.close()


def search_in_chromium(page, folder):
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.by import By
        from selenium.webdriver.common.keys import Keys
    except ImportError:
        print("  Chromium: no python3-selenium (tools/install_packages.sh test installs it)")
        return
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for argument in ("--headless", "--disable-gpu", f"--user-data-dir={tempfile.mkdtemp(dir=folder)}",
                     f"--window-size={VIEWER_SIZE[0]},{VIEWER_SIZE[1]}"):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    service = Service(executable_path=shutil.which("chromedriver"))
    browser = webdriver.Chrome(options=options, service=service)
    try:
        browser.get("file://" + page)
        browser.execute_script(WATCH)
        box = browser.find_element(By.ID, "q")
        for query in QUERIES:
            seen = []
            for _ in range(RUNS):
                box.send_keys(Keys.CONTROL, "a")
                box.send_keys(Keys.BACKSPACE)
                box.send_keys(query)
                for _ in range(200):
                    last = browser.execute_script("return window.anaisDrawn;")
                    if last and last["query"] == query:
                        break
                    time.sleep(0.01)
                seen.append(last)
            say_search("Chromium", query, seen)
    finally:
        browser.quit()


def first_screens(screen, html):
    names = ("livros.htm", "livros-2.htm", "livros-authors.htm", "livros-papers/p5000.htm")
    view = WebKitView(screen, ["file://" + os.path.join(html, name) for name in names
                               for _ in range(RUNS)], FIRST_SCREEN)
    try:
        for name in names:
            times = [view.message()["first"] for _ in range(RUNS)]
            print(f"  {name}: first screen drawn {median(times):.0f} ms after its navigation "
                  f"started (median of {RUNS}, {min(times):.0f} to {max(times):.0f})")
    finally:
        view.close()


def list_in_the_menu(screen, html):
    """Clicks the papers' button of the real program on the disc and takes screenshots
    until the list is on the screen."""
    built = os.environ.get("ANAIS_DISC") or os.path.join(ROOT, "build", "disc")
    if not os.access(os.path.join(built, "anais"), os.X_OK):
        print(f"  the menu: no program in {built} (build the targets anais and disc_folder)")
        return
    disc_folder = os.path.dirname(html)
    for name in ("anais", "anais-watcher"):
        shutil.copy2(os.path.join(built, name), disc_folder)
    colours = look.look(settings.load(conference.SAMPLE).colours)
    ink.INK["made"] = (colours.link, colours.bar, None, None)
    page = program.Page("livros.htm", colours.band, colours.background)
    menu = program.Program(screen, disc=disc_folder).start()
    try:
        menu.wait_ready()
        times, shots = [], 0
        for run in range(RUNS):
            home = menu.viewers()[0]
            menu.click("secao3_btn")
            start = time.perf_counter()
            while True:
                shot = screen.screenshot()
                shots += 1
                viewers = menu.viewers()
                if (len(viewers) == 1 and viewers[0].id != home.id
                        and program.page_check(shot, viewers[0], page).ok
                        and any(line.item for line in ink.ink_lines(shot, viewers[0], "made"))):
                    break
            times.append(time.perf_counter() - start)
            menu.click("secao1_btn")
            menu.wait_page(program.HOME)
        print(f"  the menu: a click on the papers' button to the list's first screen "
              f"{median(times) * 1000:.0f} ms (median of {RUNS}, {min(times) * 1000:.0f} to "
              f"{max(times) * 1000:.0f}; a screenshot every {sum(times) / shots * 1000:.0f} ms)")
    finally:
        menu.stop()


def main():
    subprocess.run([os.path.join(ROOT, "tools", "install_packages.sh"), "test"], check=True)
    with tempfile.TemporaryDirectory(prefix="bench-papers-") as folder:
        for count in COUNTS:
            html = make_pages(os.path.join(folder, str(count)), count)
        page = os.path.join(html, "livros-search.htm")
        print(f"{COUNTS[-1]} papers, the search page:")
        with desktop.Desktop(silent=True, prefix="anais-bench-") as screen:
            search_in_webkit(screen, page)
            search_in_chromium(page, folder)
            print(f"{COUNTS[-1]} papers, the list pages in WebKitGTK at {VIEWER_SIZE[0]} x {VIEWER_SIZE[1]}:")
            first_screens(screen, html)
            list_in_the_menu(screen, html)


if __name__ == "__main__":
    main()
