#!/usr/bin/python3
"""The papers' pages for made-up tables of 300 and 3,000 papers (tests/harness/paper_table.py):
the time to make them (make_proceedings' work, reading the table included), the
size of each made file, and, for 3,000 papers, the time from the last key typed into the
search page in WebKitGTK to its results drawn. Prints the figures; asserts nothing.

    tools/bench_papers.py

The search page is shown in a bare WebKitGTK window (python3-gi, gir1.2-webkit2-4.1) on
the test harness's silent desktop (tests/harness); the keys are real (xdotool type, XTEST). A script added to
the page, not written into it, takes the time of each key's keydown and of the second
animation frame after the search has drawn its results, when they are on the screen.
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
from anais_disc.proceedings import disc  # noqa: E402
from harness import conference, paper_table  # noqa: E402

QUERIES = ("educacao", "escola", "a")
RUNS = 5

WATCH = """
(function () {
    var box = document.getElementById("q"), down = 0;
    box.addEventListener("keydown", function () { down = performance.now(); }, true);
    box.addEventListener("input", function () {
        var start = down, query = box.value;
        requestAnimationFrame(function () { requestAnimationFrame(function () {
            window.webkit.messageHandlers.drawn.postMessage(JSON.stringify(
                {query: query, ms: performance.now() - start,
                 results: document.getElementById("results").children.length}));
        }); });
    });
}());
"""

VIEW = r"""
import json, sys
import gi
gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2
manager = WebKit2.UserContentManager()
manager.add_script(WebKit2.UserScript(sys.argv[2], WebKit2.UserContentInjectedFrames.TOP_FRAME,
                                      WebKit2.UserScriptInjectionTime.END, None, None))
manager.register_script_message_handler("drawn")
def drawn(_, result):
    print(result.get_js_value().to_string(), flush=True)
manager.connect("script-message-received::drawn", drawn)
view = WebKit2.WebView.new_with_user_content_manager(manager)
view.connect("load-changed", lambda v, e: e == WebKit2.LoadEvent.FINISHED and print("loaded", flush=True))
window = Gtk.Window(title="bench-papers")
window.set_default_size(760, 420)
window.add(view)
window.connect("destroy", Gtk.main_quit)
window.show_all()
view.load_uri(sys.argv[1])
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
    for _ in range(RUNS):
        start = time.perf_counter()
        _, _, files = disc.made_files(conf, content)
        times.append(time.perf_counter() - start)
    out = os.path.join(folder, "disc")
    disc.lay_out(conf, content, out)
    print(f"{count} papers: pages made in {min(times) * 1000:.0f} ms (best of {RUNS}); "
          + ", ".join(f"{name} {len(data) / 1024:.0f} KiB" for name, data in files.items()))
    return os.path.join(out, "html", "livros-search.htm")


def time_search(page):
    with desktop.Desktop(silent=True, prefix="anais-bench-") as screen:
        env = screen.env
        view = subprocess.Popen([sys.executable, "-c", VIEW, "file://" + page, WATCH],
                                env=dict(env, NO_AT_BRIDGE="1"),
                                stdout=subprocess.PIPE, text=True)
        try:
            if view.stdout.readline().strip() != "loaded":
                raise SystemExit("bench_papers.py: the search page did not load")
            found = subprocess.run(["xdotool", "search", "--sync", "--name", "bench-papers"],
                                   env=env, capture_output=True, text=True, timeout=30).stdout.split()
            subprocess.run(["xdotool", "windowactivate", "--sync", found[0]], env=env, check=True)
            time.sleep(1)
            typed = False
            for query in QUERIES:
                last = []
                for _ in range(RUNS):
                    if typed:
                        subprocess.run(["xdotool", "key", "ctrl+a", "BackSpace"], env=env,
                                       check=True)
                        while json.loads(view.stdout.readline())["query"]:
                            pass
                    typed = True
                    subprocess.run(["xdotool", "type", "--delay", "150", query], env=env,
                                   check=True)
                    while True:
                        seen = json.loads(view.stdout.readline())
                        if seen["query"] == query:
                            break
                    last.append(seen)
                ms = sorted(s["ms"] for s in last)
                print(f"  '{query}': last key to results drawn {ms[len(ms) // 2]:.1f} ms (median "
                      f"of {RUNS}, {ms[0]:.1f} to {ms[-1]:.1f}), {last[0]['results']} results shown")
        finally:
            view.terminate()
            view.wait()


def main():
    subprocess.run([os.path.join(ROOT, "tools", "install_packages.sh"), "test"], check=True)
    with tempfile.TemporaryDirectory(prefix="bench-papers-") as folder:
        make_pages(os.path.join(folder, "300"), 300)
        page = make_pages(os.path.join(folder, "3000"), 3000)
        print("3000 papers, the search page in WebKitGTK:")
        time_search(page)


if __name__ == "__main__":
    main()
