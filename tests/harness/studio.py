"""The disc studio driven as an organiser drives it: its server started as its command
line starts it, its page in Debian's Chromium (headless, through chromium-driver and
Selenium), and its requests as another program would send them."""
import csv
import http.client
import os
import re
import signal
import subprocess
import time
import urllib.parse

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from anais_disc import settings, toml
from anais_disc.checks import links
from anais_disc.proceedings import pages
from harness import paper_table

START_TIMEOUT = 30
STEP_TIMEOUT = 60
FIRST_LINE = re.compile(r"Studio: (http://127\.0\.0\.1:(\d+)/\?token=([A-Za-z0-9_-]+))$")
# A submission system's export: its own column names, ';' between columns as a
# spreadsheet in a comma-decimal locale saves it, a byte-order mark, a column the disc
# does not use.
# A point of the bar left of its first button, and the bar's new colour.
BAR_POINT = (10, 150)
NEW_BAR = "#7A1F5C"
EXPORT_NAMES = {"id": "#", "title": "Title", "authors": "Authors", "file": "PDF", "session": "Track",
                "abstract": "Abstract", "pages": "Pages", "doi": "DOI"}


class StudioError(Exception):
    pass


def write_export(path, content, count):
    """The papers' documents in the content folder and their table at `path` as a
    submission system exports it; returns the rows."""
    rows = paper_table.write(content, count)
    os.remove(os.path.join(content, "papers.csv"))
    with open(path, "w", encoding="utf-8-sig", newline="") as f:
        writer = csv.writer(f, delimiter=";")
        writer.writerow([EXPORT_NAMES[k] for k in rows[0]] + ["Decision"])
        for row in rows:
            writer.writerow([row[k] for k in rows[0]] + ["accept"])
    return rows


class Server:
    """The studio's server, started by `command` (make_disc --studio ...) in a process
    group of its own: the server may run below other programs (unshare, chroot, setpriv),
    and the whole group is ended with it."""

    def __init__(self, command, env):
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, text=True, start_new_session=True)
        line = self.process.stdout.readline().rstrip("\n")
        match = FIRST_LINE.fullmatch(line)
        if not match:
            self.end(signal.SIGKILL)
            rest = self.process.communicate()[0]
            raise StudioError(f"the studio's first line is {line!r}; its output: {rest}")
        self.address, self.port, self.token = match.group(1), int(match.group(2)), match.group(3)

    def request(self, path, headers=None, method="GET"):
        """(status, body) of a raw request: the path as given, nothing normalised."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
            sent = {"Host": f"127.0.0.1:{self.port}"}
            sent.update(headers or {})
            for name, value in sent.items():
                connection.putheader(name, value)
            connection.endheaders()
            answer = connection.getresponse()
            return answer.status, answer.read()
        finally:
            connection.close()

    def end(self, how):
        try:
            os.killpg(self.process.pid, how)
        except ProcessLookupError:
            pass

    def group_alive(self):
        try:
            os.killpg(self.process.pid, 0)
        except ProcessLookupError:
            return False
        return True

    def close(self):
        self.end(signal.SIGTERM)
        deadline = time.monotonic() + 10
        while self.group_alive() and time.monotonic() < deadline:
            self.process.poll()
            time.sleep(0.05)
        if self.group_alive():
            self.end(signal.SIGKILL)
        self.process.wait()
        self.process.stdout.close()


class Page:
    """The studio's page in headless Chromium."""

    def __init__(self, address, downloads, languages="en-US,en"):
        """`languages`: the browser's languages, whatever the desktop's locale says."""
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1600,1000",
                         "--disable-dev-shm-usage", "--no-first-run", f"--lang={languages.split(',')[0]}"):
            options.add_argument(argument)
        options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                                  "intl.accept_languages": languages})
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.get(address)

    def wait(self, probe, what, timeout=STEP_TIMEOUT):
        try:
            return WebDriverWait(self.driver, timeout, poll_frequency=0.1).until(lambda _: probe())
        except TimeoutException as e:
            message = self.driver.find_element(By.ID, "message").text
            shown = self.driver.find_element(By.CSS_SELECTOR, "section:not([hidden])").text[:300]
            raise AssertionError(f"{what} within {timeout} s (the page says: {message!r}; it shows: "
                                 f"{shown!r}; its console: {self.driver.get_log('browser')})") from e

    def idle(self):
        """Waits until the page has no request under way (it says "Working…" meanwhile)."""
        self.wait(lambda: self.driver.execute_script("return document.body.dataset.busy") == "0",
                  "the page's requests end")

    def find(self, selector):
        return self.driver.find_element(By.CSS_SELECTOR, selector)

    def all(self, selector):
        return self.driver.find_elements(By.CSS_SELECTOR, selector)

    def shown(self, selector):
        found = self.all(selector)
        return found[0] if found and found[0].is_displayed() else None

    def new_conference(self, language):
        self.wait(lambda: self.shown("#create"), "the page offers a new conference")
        self.driver.execute_script("document.getElementById('new-language').value = arguments[0];", language)
        self.find("#create").click()
        self.wait(lambda: self.shown("#tabs"), "the new conference opens")

    def texts(self):
        """The page's language and a few of its own texts, as the organiser reads them."""
        self.idle()
        return self.driver.execute_script(
            "const text = s => { const e = document.querySelector(s); return e ? e.textContent.trim() : null; };"
            "return {lang: document.documentElement.lang, title: text('h1'), heading: text('#start h2'),"
            "  create: text('#create'),"
            "  tabs: Array.from(document.querySelectorAll('#tabs button'), b => b.textContent),"
            "  colours: text('.colours legend'), sections: text('#sections-field legend'),"
            "  add: text('#add-section'), switch: document.getElementById('studio-language').value,"
            "  offered: document.getElementById('new-language').value};")

    def switch_language(self, code):
        """Picks a language on the studio's own switch, with the keyboard."""
        switch = self.find("#studio-language")
        switch.send_keys({"en": "English", "pt": "Português", "es": "Español"}[code])
        self.wait(lambda: self.driver.execute_script("return document.documentElement.lang") == code,
                  f"the page speaks {code}")

    def reload(self):
        self.driver.refresh()
        self.wait(lambda: self.shown("#tabs") or self.shown("#create"), "the page is shown again")

    def tab(self, name):
        self.idle()
        self.find(f'#tabs button[data-tab="{name}"]').click()

    def import_table(self, path):
        self.tab("papers")
        self.find("#table-file").send_keys(path)
        name = os.path.basename(path)
        return self.wait(lambda: self.find("#table-status").text.startswith(name) and re.search(
            r"\d+ papers ready, \d+ rows, \d+ faults?", self.find("#table-status").text), "the table is read").group()

    def set_colour(self, key, colour):
        """Picks a colour as the colour picker does: its value, then its input event."""
        self.tab("settings")
        version = self.background_source()
        self.driver.execute_script(
            "const i = document.querySelector(`[data-key='${arguments[0]}']`);"
            "i.value = arguments[1]; i.dispatchEvent(new Event('input', {bubbles: true}));", key, colour)
        started = time.monotonic()
        self.wait(lambda: self.background_source() != version, "the preview is drawn again")
        self.wait(lambda: self.driver.execute_script("return document.getElementById('background').complete"),
                  "the new preview is loaded")
        took = time.monotonic() - started
        self.idle()
        return took

    def background_source(self):
        return self.find("#background").get_attribute("src")

    def preview_pixel(self, x, y):
        """(r, g, b) of the menu's preview picture as the page shows it."""
        return tuple(self.driver.execute_script(
            "const img = document.getElementById('background'); const c = document.createElement('canvas');"
            "c.width = img.naturalWidth; c.height = img.naturalHeight; const g = c.getContext('2d');"
            "g.drawImage(img, 0, 0); return Array.from(g.getImageData(arguments[0], arguments[1], 1, 1).data)"
            ".slice(0, 3);", x, y))

    def hover(self, name):
        """The opacity of the button's over picture with the pointer on the button."""
        area = self.button_area(name)
        ActionChains(self.driver).move_to_element(area).perform()

        def opacity():
            return float(self.driver.execute_script(
                "return getComputedStyle(arguments[0].querySelector('img')).opacity", area))
        # The browser takes the pointer's place at its next frame.
        self.wait(lambda: opacity() > 0, "the button is lit", timeout=5)
        return opacity()

    def button_area(self, name):
        """The preview's button, in the middle of the screen: a click at the very edge of
        the screen, where scrolling to the button would put it, does not always reach it."""
        self.idle()
        area = self.find(f'.button-area[data-name="{name}"]')
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", area)
        return area

    def viewer(self, button):
        """(the text of the page the button opens, the width its style sheet gives its
        content), as the preview's viewer shows it."""
        self.button_area(button).click()
        frame = self.find("#viewer")
        self.wait(lambda: self.driver.execute_script(
            "return arguments[0].src.endsWith(arguments[1])", frame, "/papers.htm"), "the page opens")
        self.driver.switch_to.frame(frame)
        try:
            self.wait(lambda: self.driver.execute_script("return document.readyState") == "complete",
                      "the page and its style sheet are loaded")
            text = self.wait(lambda: self.driver.find_element(By.TAG_NAME, "body").text, "the page is shown")
            return text, self.driver.execute_script(
                "return getComputedStyle(document.querySelector('.conteudo')).maxWidth")
        finally:
            self.driver.switch_to.default_content()

    def studio_reached_from_the_viewer(self):
        """What a script of a page in the viewer gets when it asks the studio's interface."""
        frame = self.find("#viewer")
        self.driver.switch_to.frame(frame)
        try:
            return self.driver.execute_async_script(
                "const done = arguments[0];"
                "fetch(location.pathname.replace(/disc\\/.*$/, 'api/state')).then(r => done('answered ' + r.status),"
                " e => done('refused'));")
        finally:
            self.driver.switch_to.default_content()

    def buttons(self):
        # Read in one go: the preview draws its buttons anew after each change.
        return self.driver.execute_script(
            "return Array.from(document.querySelectorAll('.button-area'), a => a.dataset.name)")

    def add_section(self):
        self.idle()
        count = len(self.all("#sections tbody tr"))
        buttons = len(self.buttons())
        self.find("#add-section").click()
        self.wait(lambda: len(self.all("#sections tbody tr")) == count + 1, "the section is added")
        self.wait(lambda: len(self.buttons()) == buttons + 1, "the preview shows its button")
        self.idle()

    def checks(self):
        self.tab("checks")  # which runs them
        self.wait(lambda: self.all("#check-list li") and "Checking" not in self.find("#check-list").text,
                  "the checks end")
        return [tuple(line) for line in self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#check-list li'), li => [li.className, li.textContent])")]

    def build(self, kind):
        self.tab("build")
        self.find(f'[data-build="{kind}"]').click()
        self.wait(lambda: self.shown("#made") or self.shown("#build-result pre"), "the build ends", 300)
        return self.find("#build-result").text

    def close(self):
        self.driver.quit()


def refusals(server):
    """{case: status} of requests the studio must refuse."""
    token = server.token
    wrong = token[:-1] + ("b" if token.endswith("a") else "a")
    return {
        "no token": server.request("/api/state")[0],
        "a wrong token": server.request(f"/{wrong}/api/state")[0],
        "another page's origin": server.request(f"/{token}/api/state", {"Origin": "http://example.org"})[0],
        "another site's fetch": server.request(f"/{token}/api/state", {"Sec-Fetch-Site": "cross-site"})[0],
        "a sandboxed page's request": server.request(f"/{token}/api/state", {"Origin": "null"})[0],
        "another host name": server.request(f"/{token}/api/state", {"Host": f"attacker.example:{server.port}"})[0],
        "a path out of the content folder": server.request(f"/{token}/disc/../conference.toml")[0],
        "an escaped path out of it": server.request(f"/{token}/disc/%2e%2e/%2e%2e/%2e%2e/etc/passwd")[0],
        "a path out of the build folder": server.request(f"/{token}/build/..%2fconference.toml")[0],
    }


def own_request(server, path):
    return server.request(f"/{server.token}/{urllib.parse.quote(path)}")


def make_a_disc(test, page, folder, scratch, papers):
    """An organiser's session on the empty conference folder `folder`, in order: a new
    English conference, an export of `papers` rows imported as it comes, a colour
    changed and seen, a button under the pointer, a section added, the checks, the
    image made; its extracted files checked (in `scratch`)."""
    page.new_conference("en")
    conf = os.path.join(folder, "conference.toml")
    test.assertEqual(settings.load(conf).language, "en")

    # The organiser copies the documents into the content folder and drops the export.
    export = os.path.join(scratch, "export.csv")
    rows = write_export(export, os.path.join(folder, "content"), papers)
    test.assertEqual(page.import_table(export), f"{papers} papers ready, {papers} rows, 0 faults")
    test.assertIn("Columns not used: Decision", page.find("#table-status").text)
    test.assertIn("papers/example-1.pdf", page.find("#table-status").text)  # no row names it

    page.set_colour("colours.bar", NEW_BAR)
    test.assertEqual(page.preview_pixel(*BAR_POINT), tuple(int(NEW_BAR[i:i + 2], 16) for i in (1, 3, 5)))
    with open(conf, encoding="utf-8") as f:
        text = f.read()
    test.assertIn(f'bar = "{NEW_BAR}"                   # the bar of buttons', text)
    test.assertEqual(page.hover("secao1_btn"), 1.0)

    page.add_section()
    with open(conf, "rb") as f:
        data = toml.load(f)
    test.assertEqual([s["page"] for s in data["section"]],
                     ["index.htm", "presentation.htm", "papers.htm", "credits.htm", "section5.htm"])
    test.assertIn("secao5_btn", page.buttons())

    listed, width = page.viewer("secao3_btn")
    test.assertEqual(width, "600px")  # estilo.css, loaded by the page in its sandbox
    # The list's first page: its first papers in session order.
    order = [r for s in paper_table.SESSIONS for r in rows if r["session"] == s]
    first = order[:pages.PAGE_SIZE]
    test.assertIn(first[0]["title"], listed)
    test.assertIn(first[-1]["title"], listed)
    test.assertNotEqual(page.studio_reached_from_the_viewer(), "answered 200")

    test.assertEqual([text for level, text in page.checks() if level == "error"], [])

    result = page.build("iso")
    image = os.path.join(folder, "build", "PROCEEDINGS_2025.iso")
    test.assertIn(f"Made: {image}", result)
    extracted = os.path.join(scratch, "extracted")
    subprocess.run(["xorriso", "-osirrox", "on", "-indev", image, "-extract", "/", extracted],
                   check=True, capture_output=True, timeout=120)
    test.assertEqual(links.check(settings.load(conf), extracted), 0)
    listed = ""
    for n in range(1, -(-papers // pages.PAGE_SIZE) + 1):
        with open(os.path.join(extracted, "html", pages.numbered("papers.htm", n)), encoding="utf-8") as f:
            listed += f.read()
    test.assertEqual(listed.count('<li id="p'), papers)
    for row in (rows[0], rows[-1]):
        test.assertIn(row["title"].replace("&", "&amp;"), listed)
