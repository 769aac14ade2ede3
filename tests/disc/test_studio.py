"""The disc studio as an organiser meets it: started as an unprivileged user on an empty
folder, its page in a real browser (Chromium, headless): a new English conference from
the starter templates, a 300-row export of a submission system imported as it comes, a
colour changed and seen in the menu's preview, a bar button under the pointer, a section
added, the checks, the disc image made and checked; and the requests it refuses. Then
the settings file as the studio writes it back, and the folder for a USB stick."""
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest
import zipfile

from harness import studio

from anais_disc import toml, usb
from anais_disc.studio import api, new, tomledit

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PROGRAMS = os.environ.get("ANAIS_DISC", "")
PAPERS = 300
NOBODY = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups")


def studio_command(folder):
    return [*NOBODY, sys.executable, "-m", "anais_disc", "--studio", "--no-browser", "--port", "0",
            "--programs", PROGRAMS, folder]


class StudioTest(unittest.TestCase):
    """One organiser's session: the server as the unprivileged user, the page in Chromium."""

    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(os.path.join(PROGRAMS, "anais")):
            raise unittest.SkipTest("no disc programs: ANAIS_DISC names the build's disc folder")
        cls.root = tempfile.mkdtemp(prefix="anais-studio-", dir="/tmp")
        cls.addClassCleanup(shutil.rmtree, cls.root, ignore_errors=True)
        cls.folder = os.path.join(cls.root, "conference")
        os.makedirs(cls.folder)
        subprocess.run(["chown", "-R", "65534:65534", cls.root], check=True)
        env = {"PATH": "/usr/bin:/bin", "HOME": cls.root, "LANG": "C.UTF-8",
               "PYTHONPATH": os.path.join(SOURCE, "disctools")}
        cls.server = studio.Server(studio_command(cls.folder), env)
        cls.addClassCleanup(cls.server.close)
        cls.page = studio.Page(cls.server.address, cls.root)
        cls.addClassCleanup(cls.page.close)

    def test_an_english_conference_from_the_template_to_its_disc(self):
        studio.make_a_disc(self, self.page, self.folder, self.root, PAPERS)

    def test_what_the_studio_refuses(self):
        for case, status in studio.refusals(self.server).items():
            with self.subTest(case=case):
                self.assertEqual(status, 403)

    def test_its_own_requests_are_answered(self):
        self.assertEqual(studio.own_request(self.server, "api/state")[0], 200)


class LanguagesTest(unittest.TestCase):
    """The studio's own words: the browser's language until a conference is open, then the
    conference's, and the organiser's choice on the switch over both, kept on reloading."""

    def test_the_page_speaks_the_organisers_language(self):
        if not os.path.isfile(os.path.join(PROGRAMS, "anais")):
            self.skipTest("no disc programs: ANAIS_DISC names the build's disc folder")
        root = tempfile.mkdtemp(prefix="anais-studio-", dir="/tmp")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        folder = os.path.join(root, "conference")
        os.makedirs(folder)
        server = studio.Server([sys.executable, "-m", "anais_disc", "--studio", "--no-browser", "--port", "0",
                                "--programs", PROGRAMS, folder],
                               {"PATH": "/usr/bin:/bin", "HOME": root, "LANG": "C.UTF-8",
                                "PYTHONPATH": os.path.join(SOURCE, "disctools")})
        self.addCleanup(server.close)
        page = studio.Page(server.address, root, languages="es-AR,es,en")
        self.addCleanup(page.close)
        page.wait(lambda: page.shown("#create"), "the page offers a new conference")
        self.assertEqual({k: page.texts()[k] for k in ("lang", "title", "heading", "create", "offered")},
                         {"lang": "es", "title": "Estudio del disco", "heading": "Nuevo congreso",
                          "create": "Crear el congreso inicial", "offered": "es"})
        page.new_conference("pt")
        pt = {"lang": "pt", "title": "Estúdio do disco",
              "tabs": ["Menu e configurações", "Tabela de trabalhos", "Verificações", "Gravar o disco"],
              "colours": "Cores", "sections": "Seções (de 2 a 6, na ordem da barra)",
              "add": "Acrescentar uma seção", "switch": "pt"}
        self.assertEqual({k: page.texts()[k] for k in pt}, pt)
        page.tab("papers")
        page.wait(lambda: page.find("#table-status").text.startswith("papers.csv: "), "the table is read")
        self.assertRegex(page.find("#table-status").text, r"^papers\.csv: \d+ trabalhos prontos, \d+ linhas, 0 erros")
        page.switch_language("es")
        self.assertEqual(page.texts()["tabs"],
                         ["Menú y ajustes", "Tabla de trabajos", "Comprobaciones", "Grabar el disco"])
        self.assertRegex(page.find("#table-status").text, r"\d+ trabajos listos, \d+ filas, 0 errores")
        page.reload()
        self.assertEqual({k: page.texts()[k] for k in ("lang", "colours", "switch")},
                         {"lang": "es", "colours": "Colores", "switch": "es"})
        page.switch_language("en")
        self.assertEqual(page.texts()["colours"], "Colours")


class LibraryTest(unittest.TestCase):
    def test_a_missing_library_is_told_with_the_command_that_installs_it(self):
        # Without the site module, Python finds none of the libraries installed beside it.
        done = subprocess.run([sys.executable, "-S", "-m", "anais_disc", "--studio", "--no-browser"],
                              env={"PATH": "/usr/bin:/bin", "PYTHONPATH": os.path.join(SOURCE, "disctools")},
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout, "")
        self.assertIn("lacks pillow, pycdlib. Install them with", done.stderr)
        self.assertIn("-m pip install pillow pycdlib", done.stderr)
        self.assertIn("sudo apt install python3-pil python3-pycdlib", done.stderr)
        self.assertNotIn("Traceback", done.stderr)


SETTINGS = """# The conference's settings.
name = "A_1"   # the volume

[colours]
bar = "#185096"                   # the bar of buttons
header = [
  "#0A2240",  # top
  "#143A64",
]

# The sections, in order.
[[section]]
label = "One"
page = "one.htm"

# The second: its own comment.
[[section]]
label = "Two"
page = "two.htm"
keep_viewer = true

[[section]]
label = "Three"
page = "three.htm"
"""


class SettingsFileTest(unittest.TestCase):
    """What the studio writes back to a settings file: the change, and nothing else."""

    def test_each_change_keeps_the_rest_of_the_file(self):
        # (case, changes, sections, the text expected)
        cases = (
            ("a value with a comment after it", {("colours", "bar"): "#7A1F5C"}, None,
             SETTINGS.replace('bar = "#185096"   ', 'bar = "#7A1F5C"   ')),
            ("a list over lines", {("colours", "header"): ["#000000", "#FFFFFF"]}, None,
             SETTINGS.replace('[\n  "#0A2240",  # top\n  "#143A64",\n]', '["#000000", "#FFFFFF"]')),
            ("a text with quotes", {(None, "footer"): 'The "CBET" \\ 2003'}, None,
             SETTINGS.replace('name = "A_1"   # the volume\n',
                              'name = "A_1"   # the volume\nfooter = "The \\"CBET\\" \\\\ 2003"\n')),
            ("a new table", {("papers", "file"): "p.csv", ("papers", "columns"): {"Paper ID": "id"}}, None,
             SETTINGS.replace("# The sections, in order.",
                              '[papers]\nfile = "p.csv"\ncolumns = { "Paper ID" = "id" }\n\n# The sections, in order.')),
            ("the sections reordered, one removed, one added", {},
             [(1, {"keep_viewer": None}), (0, {"label": "Um"}), (None, {"label": "Four", "page": "four.htm"})],
             SETTINGS[:SETTINGS.index("# The sections")] + "# The sections, in order.\n"
             "# The second: its own comment.\n[[section]]\nlabel = \"Two\"\npage = \"two.htm\"\n\n"
             "[[section]]\nlabel = \"Um\"\npage = \"one.htm\"\n\n"
             "[[section]]\nlabel = \"Four\"\npage = \"four.htm\"\n"),
        )
        for case, changes, sections, expected in cases:
            with self.subTest(case=case):
                self.assertEqual(tomledit.edit(SETTINGS, changes, sections), expected)

    def test_a_table_written_another_way_is_left_alone(self):
        text = 'name = "A_1"\ncolours = { bar = "#185096" }\n'
        with self.assertRaises(tomledit.EditError):
            tomledit.edit(text, {("colours", "bar"): "#000000"})

    def test_a_change_the_disc_would_refuse_is_not_written(self):
        with tempfile.TemporaryDirectory() as folder:
            conference = os.path.join(folder, "c")
            new.create(conference, "pt")
            with open(os.path.join(conference, "conference.toml"), "rb") as f:
                before = f.read()
            studio_api = api.Studio(conference, PROGRAMS)
            state = studio_api.call("POST", "settings", {}, json.dumps(
                {"changes": {"name": "anais 2025"}}).encode())
            self.assertIn("name: 'anais 2025': use 1 to 32 capital letters", state["refused"])
            with open(os.path.join(conference, "conference.toml"), "rb") as f:
                self.assertEqual(f.read(), before)
            state = studio_api.call("POST", "settings", {}, json.dumps(
                {"changes": {"labels.exit": "Fim"}}).encode())
            self.assertIsNone(state["refused"])
            with open(os.path.join(conference, "conference.toml"), "rb") as f:
                self.assertEqual(toml.load(f)["labels"]["exit"], "Fim")


    def test_a_logo_is_kept_only_when_it_is_a_picture(self):
        with tempfile.TemporaryDirectory() as folder:
            conference = os.path.join(folder, "c")
            new.create(conference, "es")
            studio_api = api.Studio(conference, PROGRAMS)
            with self.assertRaises(api.StudioError) as raised:
                studio_api.call("POST", "logo", {"name": "../escudo.png"}, b"not a picture")
            self.assertIn("escudo.png: cannot read the logo", str(raised.exception))
            self.assertEqual(sorted(os.listdir(conference)), ["conference.toml", "content", "logo.png", "papers.csv"])
            with open(os.path.join(new.TEMPLATES, "logo.png"), "rb") as f:
                state = studio_api.call("POST", "logo", {"name": "../escudo.png"}, f.read())
            self.assertEqual(state["settings"]["logo"], "escudo.png")
            self.assertTrue(os.path.isfile(os.path.join(conference, "escudo.png")))


class UsbTest(unittest.TestCase):
    """The folder for a USB stick and the ZIP: FAT32's and exFAT's rules, the run bits."""

    def setUp(self):
        self.tree = tempfile.mkdtemp(prefix="anais-usb-")
        self.addCleanup(shutil.rmtree, self.tree, ignore_errors=True)
        os.makedirs(os.path.join(self.tree, "html"))
        for name in ("html/index.htm", "anais"):
            with open(os.path.join(self.tree, name), "w") as f:
                f.write("x")
        # As on Windows, where every file passes for runnable: only the programs keep it.
        for name in ("html/index.htm", "anais"):
            os.chmod(os.path.join(self.tree, name), 0o755)

    def test_what_a_stick_cannot_hold_is_named(self):
        with open(os.path.join(self.tree, "html", "Index.htm"), "w") as f:
            f.write("y")
        big = os.path.join(self.tree, "html", "film.mp4")
        with open(big, "wb") as f:
            f.truncate(usb.FAT32_FILE_MAX + 1)  # sparse: no room taken
        faults = usb.faults(self.tree)
        self.assertEqual(len(faults), 2, faults)
        self.assertIn("html/index.htm: only its letter case differs from 'Index.htm'", faults[0])
        self.assertIn("film.mp4: 4.0 GiB: a USB stick formatted with FAT32 holds no file of 4 GiB or more", faults[1])
        with self.assertRaises(usb.UsbError):
            usb.write_folder(self.tree, [], os.path.join(self.tree + "-out"))
        self.assertFalse(os.path.exists(self.tree + "-out"))

    def test_the_folder_and_the_zip_hold_the_disc_with_its_run_bits(self):
        extra = [("anais.ico", b"icon", False)]
        out = self.tree + "-out"
        self.addCleanup(shutil.rmtree, out, ignore_errors=True)
        usb.write_folder(self.tree, extra, out, runnable=("anais",))
        self.assertEqual(sorted(os.listdir(out)), ["anais", "anais.ico", "html"])
        self.assertTrue(os.stat(os.path.join(out, "anais")).st_mode & stat.S_IXUSR)
        self.assertFalse(os.stat(os.path.join(out, "html", "index.htm")).st_mode & stat.S_IXUSR)
        archive = self.tree + ".zip"
        self.addCleanup(os.remove, archive)
        usb.write_zip(self.tree, extra, archive, runnable=("anais",))
        with zipfile.ZipFile(archive) as z:
            self.assertEqual(sorted(z.namelist()), ["anais", "anais.ico", "html/index.htm"])
            self.assertEqual(z.getinfo("anais").external_attr >> 16 & 0o777, 0o755)
            self.assertEqual(z.getinfo("html/index.htm").external_attr >> 16 & 0o777, 0o644)
            self.assertEqual(z.read("anais.ico"), b"icon")
