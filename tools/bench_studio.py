#!/usr/bin/python3
"""The disc studio with a 3,000-paper conference (the starter conference and a made-up
export of tests/harness/paper_table.py): the time from a change in the settings form to
its preview ready (the settings written back, the menu's picture drawn and fetched, the
papers' page made and fetched), the time of the checks, and the time to build the disc
image. Each through the
studio's own HTTP interface, as its page asks it. Prints the figures; asserts nothing.

    tools/bench_studio.py [PROGRAMS_FOLDER]

PROGRAMS_FOLDER holds anais and anais-watcher (default: build/disc of the checkout).
"""
import json
import os
import shutil
import sys
import tempfile
import threading
import time
import urllib.request

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path[:0] = [os.path.join(ROOT, "tests"), os.path.join(ROOT, "disctools")]
from anais_disc.studio import api, new, server  # noqa: E402
from harness import studio  # noqa: E402

PAPERS = 3000
RUNS = 5
COLOURS = ("#7A1F5C", "#185096", "#1E6B52", "#34495E", "#C0392B")


class Client:
    def __init__(self, running):
        port = running.server_address[1]
        self.base = f"http://127.0.0.1:{port}/{running.token}/"

    def get(self, path):
        with urllib.request.urlopen(self.base + path) as answer:
            return answer.read()

    def post(self, path, value):
        data = value if isinstance(value, bytes) else json.dumps(value).encode()
        with urllib.request.urlopen(urllib.request.Request(self.base + path, data=data, method="POST")) as answer:
            return json.loads(answer.read())


def main(argv):
    programs = os.path.abspath(argv[0] if argv else os.path.join(ROOT, "build", "disc"))
    folder = tempfile.mkdtemp(prefix="anais-bench-studio-")
    try:
        conference = os.path.join(folder, "conference")
        new.create(conference, "en")
        export = os.path.join(folder, "export.csv")
        studio.write_export(export, os.path.join(conference, "content"), PAPERS)
        running = server.Server(api.Studio(conference, programs), 0)
        threading.Thread(target=running.serve_forever, daemon=True).start()
        client = Client(running)
        with open(export, "rb") as f:
            started = time.monotonic()
            table = client.post("api/table?name=export.csv", f.read())
        print(f"Paper table of {PAPERS} papers imported and checked: {time.monotonic() - started:.2f} s "
              f"({table['count']} papers, {table['faulty']} faults)")
        times = []
        for colour in COLOURS:
            started = time.monotonic()
            client.post("api/settings", {"changes": {"colours.bar": colour}})
            preview = json.loads(client.get("api/preview"))
            client.get(f"api/picture?name=background&v={preview['version']}")
            for b in preview["buttons"]:
                if b["over"]:
                    client.get(f"api/picture?name={b['name']}&v={preview['version']}")
            client.get("disc/html/papers.htm")
            times.append(time.monotonic() - started)
        times.sort()
        print(f"Preview after a change, {PAPERS} papers: median {times[len(times) // 2]:.2f} s, "
              f"worst {times[-1]:.2f} s over {RUNS} changes (goal: 1 s)")
        started = time.monotonic()
        found = json.loads(client.get("api/checks"))
        print(f"Checks of {PAPERS} papers: {time.monotonic() - started:.2f} s "
              f"({sum(f['level'] == 'error' for f in found)} faults)")
        started = time.monotonic()
        client.post("api/build?kind=iso", b"")
        while True:
            job = json.loads(client.get("api/job"))
            if job["done"]:
                break
            time.sleep(0.05)
        took = time.monotonic() - started
        if job["error"]:
            print(f"The image was not made: {job['error']}")
            return 1
        print(f"Disc image of {PAPERS} papers built: {took:.2f} s, {job['result']['size'] / 1048576:.0f} MiB "
              "(goal: 5 s)")
        running.shutdown()
        running.server_close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
