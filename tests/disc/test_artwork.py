"""make_artwork: the sample's settings make the artwork the build embeds; the
bar's buttons are fitted to their labels, all drawn at one size; faults in a settings
file are named and change nothing."""

import filecmp
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from harness import conference as c
from harness import pictures as pic
from harness import program as p

# JPEG pictures decoded by another libjpeg may differ by a step or two.
SAME_PICTURE = 3
# A label's letters against the bar or the highlight differ far more than this from the
# same picture without a label; JPEG's ringing around them far less.
INK = 48

SIX = c.sections(("Início", "index.htm"), ("Apresentação", "apresentacao.htm"),
                 ("Programação", "programa.htm"), ("Trabalhos", "livros.htm"),
                 ("Autores", "autores/lista.htm"), ("Ficha Técnica", "ficha.htm"))
# Labels of one letter's height, some long enough that the bar needs a smaller size.
CAPITALS = {"section": c.sections(*((("H" * n), f"p{n}.htm") for n in (1, 14, 6, 22, 9, 17))),
            "labels.exit": "HHHH", "labels.more": "HHHH"}
# The same buttons with labels drawn in the colour under them.
UNSEEN = {"colours.text": c.sample()["colours"]["bar"],
          "colours.highlight_text": c.sample()["colours"]["highlight"]}

# A change to the sample's settings, and what the message must name.
FAULTS = (
    ({"labels.home": "Início"}, "[labels] home: unknown entry (known: exit, more); a section's "
     "label is in its [[section]] entry"),
    ({"labels.exit": None}, "[labels] exit: missing"),
    ({"colours.bar": "blue"}, "[colours] bar: 'blue' is not a colour"),
    ({"colours.header": ["#0A2240"]}, "[colours] header: write the top and bottom colours"),
    ({"language": "fr"}, "language: 'fr': use one of pt, en, es"),
    ({"name": "Anais 2024"}, "name: 'Anais 2024': use 1 to 32 capital letters"),
    ({"logo": "logo.gif"}, "logo: 'logo.gif' is neither a PNG nor a JPEG"),
    ({"logo": "none.png"}, "logo: no file"),
    ({"header.title": "Tab\there"}, "[header] title: holds a line break or another control"),
    ({"header.title": "Congresso " * 30}, "[header] title"),
    # The sections.
    ({"section": None}, "[[section]]: missing: the menu's sections are [[section]] entries"),
    ({"section": SIX + c.sections(("Sétima", "index.htm"))},
     "[[section]] 7: one section too many: the bar holds at most 6"),
    ({"section": SIX[:1]}, "[[section]]: 1 entries: the bar needs at least 2"),
    ({"section": SIX[:2] + [{"page": "x.htm"}]}, "[[section]] 3 label: missing or not a text"),
    ({"section": SIX[:2] + [{"label": " ", "page": "x.htm"}]},
     "[[section]] 3 label: empty: write the text of the section's button"),
    ({"section": SIX[:2] + [{"label": "X"}]}, "[[section]] 3 page: missing or not a text"),
    ({"section": SIX[:2] + [{"label": "X", "page": "x.htm", "pagina": "y.htm"}]},
     "[[section]] 3 pagina: unknown entry (known: label, page, hint, keep_viewer, papers)"),
    ({"section": SIX[:2] + [{"label": "X", "page": "../x.htm"}]},
     "[[section]] 3 page: '../x.htm': name a page of the html folder relative to it"),
    ({"section": SIX[:2] + [{"label": "X", "page": "/html/x.htm"}]},
     "[[section]] 3 page: '/html/x.htm': name a page of the html folder"),
    ({"section": SIX[:2] + [{"label": "X", "page": "C:/x.htm"}]},
     "[[section]] 3 page: 'C:/x.htm': name a page of the html folder"),
    ({"section": SIX[:2] + [{"label": "X", "page": "a\\x.htm"}]},
     "[[section]] 3 page: 'a\\x.htm': write '/' between folders"),
    ({"section": SIX[:2] + [{"label": "X", "page": "x.htm", "keep_viewer": "yes"}]},
     "[[section]] 3 keep_viewer: 'yes': write true or false"),
    ({"section": [dict(s, keep_viewer=True) for s in SIX[:3]]},
     "[[section]] 2 keep_viewer: also [[section]] 1 has keep_viewer = true: at most one"),
    ({"section": SIX[:2] + [dict(s, papers=True) for s in SIX[2:4]]},
     "[[section]] 4 papers: also [[section]] 3 has papers = true: at most one"),
    ({"section": c.sections(*((f"Uma seção de nome longo {n}", "x.htm") for n in range(6)))},
     "the labels of the 6 [[section]] entries and [labels] exit do not fit on the bar even "
     "at 7 points: shorten the longest"),
)


# Mean difference per channel between a picture and the one drawn at twice the size,
# halved: the same drawing, but for the finer edges (the sample's pictures: up to 9.5;
# their labels 1 pixel off: 11 and more; the other switch's face: 20).
SAME_DRAWING = 10


def halved(path):
    blob = subprocess.run(["convert", path, "-filter", "Box", "-resize", "50%", "-depth", "8",
                           "ppm:-"], check=True, capture_output=True).stdout
    return pic.Image.from_ppm(blob)


def ink_box(points):
    xs, ys = [x for x, _ in points], [y for _, y in points]
    return min(xs), min(ys), max(xs), max(ys)


class ArtworkTest(unittest.TestCase):
    def folder(self):
        path = tempfile.mkdtemp(prefix="anais-artwork-")
        self.addCleanup(shutil.rmtree, path)
        return path

    def made(self, changes):
        """The artwork folder made from the sample's settings with `changes`."""
        out = os.path.join(self.folder(), "artwork")
        conf = c.write_settings(os.path.dirname(out), changes)
        done = c.make_artwork(conf, out)
        self.assertEqual(done.returncode, 0, done.stderr)
        return out

    def assert_same_picture(self, path, want_path):
        seen, want = pic.decode_picture(path), pic.decode_picture(want_path)
        self.assertEqual((seen.width, seen.height), (want.width, want.height), path)
        worst = max(abs(a - b) for a, b in zip(seen.data, want.data))
        self.assertLessEqual(worst, SAME_PICTURE, f"{path} differs from {want_path} by {worst}")

    def test_the_sample_settings_make_the_artwork_the_build_embeds(self):
        out = os.path.join(self.folder(), "artwork")
        done = c.make_artwork(c.SAMPLE, out)
        self.assertEqual(done.returncode, 0, done.stderr)
        for name in ("layouts/princ.layout", "layouts/sections.layout", "layouts/html_frm.layout",
                     "messages.txt", "anais.gresource.xml", "pictures/anais.ico"):
            with self.subTest(file=name):
                self.assertTrue(filecmp.cmp(os.path.join(out, name),
                                            os.path.join(c.RESOURCES, name), shallow=False))
        pictures = sorted(os.listdir(os.path.join(c.RESOURCES, "pictures")))
        self.assertEqual(sorted(os.listdir(os.path.join(out, "pictures"))), pictures)
        for name in pictures:
            if not name.endswith(".ico"):
                with self.subTest(picture=name):
                    self.assert_same_picture(os.path.join(out, "pictures", name),
                                             os.path.join(c.RESOURCES, "pictures", name))

    def test_the_programs_texts_are_in_the_settings_language(self):
        # (language, words of its word-processor message on Linux, of its missing-engine message)
        cases = [("pt", "Aplicativo Word", "navegador de internet"),
                 ("en", "LibreOffice word processor", "web browser"),
                 ("es", "procesador de textos LibreOffice", "navegador de internet, porque falta en este equipo")]
        seen = set()
        for language, word, engine in cases:
            with self.subTest(language):
                path = os.path.join(self.made({"language": language}), "messages.txt")
                with open(path, encoding="utf-8") as f:
                    texts = dict(line.split(" = ", 1) for line in f.read().splitlines() if not line.startswith("#"))
                self.assertEqual(set(texts), {"WordNeeded", "LibreOfficeNeeded", "PdfReaderNeeded", "ProgramNeeded",
                                              "LookRefused", "EngineMissing", "BrowserFailed", "NoDisplay",
                                              "WaylandWithoutX", "DisplayRefused", "SystemRefused",
                                              "PagesInBrowser", "PagesNotOpened"})
                self.assertIn(word, texts["LibreOfficeNeeded"])
                self.assertIn(engine, texts["EngineMissing"])
                seen.add(texts["BrowserFailed"])
        self.assertEqual(len(seen), len(cases))

    def test_every_picture_but_the_icon_is_drawn_also_at_twice_the_size(self):
        folder = os.path.join(c.RESOURCES, "pictures")
        names = sorted(os.listdir(folder))
        single = [n for n in names if "@2x." not in n and not n.endswith(".ico")]
        self.assertEqual([n for n in names if "@2x." in n],
                         sorted(n.replace(".", "@2x.") for n in single))
        for name in single:
            with self.subTest(picture=name):
                one = pic.decode_picture(os.path.join(folder, name))
                double = os.path.join(folder, name.replace(".", "@2x."))
                whole = pic.decode_picture(double)
                self.assertEqual((whole.width, whole.height), (2 * one.width, 2 * one.height))
                two = halved(double)
                mean = sum(abs(a - b) for a, b in zip(one.data, two.data)) / len(one.data)
                self.assertLessEqual(mean, SAME_DRAWING, f"{name}: {mean:.1f}")

    def test_the_section_table_follows_the_settings(self):
        out = self.made({"section": [dict(s, keep_viewer=(n == 4), hint=f"Dica {n}")
                                     for n, s in enumerate(SIX)]})
        with open(os.path.join(out, "layouts", "sections.layout"), encoding="utf-8") as f:
            table = [line.strip() for line in f if not line.startswith("#")]
        want = ["object sections: TSections"]
        for n, s in enumerate(SIX, start=1):
            want += [f"object secao{n}_btn: TSection", f"Page = '{s['page']}'"]
            want += ["KeepViewer = True", "end"] if n == 5 else ["end"]
        want += ["object trabalhos2_btn: TSection", "Page = 'zaplo.htm'", "end", "end"]
        self.assertEqual(table, want)
        with open(os.path.join(out, "layouts", "princ.layout"), encoding="utf-8") as f:
            layout = f.read()
        for n in range(6):
            self.assertIn(f"Hint = 'Dica {n}'", layout)
        with open(os.path.join(out, "anais.gresource.xml"), encoding="utf-8") as f:
            bundle = f.read()
        for name in ["layouts/princ.layout", "layouts/sections.layout", "layouts/html_frm.layout"] + [
                f"pictures/{n}" for n in os.listdir(os.path.join(out, "pictures"))]:
            self.assertIn(f"<file>{name}</file>", bundle)

    def test_the_main_window_is_titled_with_the_conferences_title(self):
        out = self.made({"header.title": "Journées d'été"})
        with open(os.path.join(out, "layouts", "princ.layout"), encoding="utf-8") as f:
            self.assertIn("\n  Caption = 'Journées d''été'\n", f.read())

    def ink(self, labelled, blank, area):
        """The points of `area` (a Rect) where the two pictures differ as letters do."""
        a, b = pic.decode_picture(labelled), pic.decode_picture(blank)
        return [(x, y) for x, y in area.points()
                if max(abs(i - j) for i, j in zip(a.pixel(x, y), b.pixel(x, y))) > INK]

    def test_labels_are_drawn_at_one_size_in_buttons_fitted_to_them(self):
        labelled, unseen = self.made(CAPITALS), self.made(dict(CAPITALS, **UNSEEN))
        buttons = p.layout_buttons(labelled)
        self.assertEqual(buttons, p.layout_buttons(unseen))
        bar = [(n, b) for n, b in buttons.items() if n != "trabalhos2_btn"]
        self.assertEqual(len(bar), 7)
        # The text colour is the title's too: only the bar's rows count.
        bar_rows = p.Rect(0, 132, p.MAIN_WINDOW.width, 42)
        ink = self.ink(os.path.join(labelled, "pictures", p.BACKGROUND),
                       os.path.join(unseen, "pictures", p.BACKGROUND), bar_rows)
        inner = {n: p.Rect(b.rect.x + 1, b.rect.y + 1, b.rect.width - 2, b.rect.height - 2)
                 for n, b in bar}
        stray = [(x, y) for x, y in ink if not any(r.contains(x, y) for r in inner.values())]
        self.assertEqual(stray, [], "label pixels outside the buttons' rectangles")
        # On the background and on the over pictures: the capitals' rows, and the room
        # left and right of each label, the same on every button.
        for picture in ("up", "over"):
            boxes = {}
            for name, b in bar:
                if picture == "up":
                    mine = [(x - b.rect.x, y - b.rect.y) for x, y in ink
                            if inner[name].contains(x, y)]
                else:
                    area = p.Rect(0, 0, b.rect.width, b.rect.height)
                    mine = self.ink(os.path.join(labelled, "pictures", b.over),
                                    os.path.join(unseen, "pictures", b.over), area)
                self.assertTrue(mine, f"no label drawn on {name}'s {picture} picture")
                left, top, right, bottom = ink_box(mine)
                boxes[name] = (top, bottom, left, b.rect.width - 1 - right)
            with self.subTest(picture=picture):
                for i, what in enumerate(("top", "bottom", "room left", "room right")):
                    seen = {box[i] for box in boxes.values()}
                    self.assertLessEqual(max(seen) - min(seen), 1, f"{what}: {boxes}")
        # These labels do not fit at the bar's size: smaller, they fill the bar.
        sair = buttons["sair_btn"].rect
        last = max((b.rect for n, b in bar if n != "sair_btn"), key=lambda r: r.x)
        self.assertGreater(last.x + last.width, sair.x - 60)

    def test_faults_are_named_and_leave_the_folder_as_it_was(self):
        for changes, named in FAULTS:
            with self.subTest(changes=changes):
                folder = self.folder()
                conf = c.write_settings(folder, changes)
                out = os.path.join(folder, "artwork")
                os.makedirs(out)
                with open(os.path.join(out, "kept"), "w") as f:
                    f.write("kept")
                done = c.make_artwork(conf, out)
                self.assertEqual(done.returncode, 1, done.stdout)
                self.assertIn(f"{conf}: {named}", done.stderr)
                self.assertEqual(os.listdir(out), ["kept"])

    def test_the_icon_holds_the_logo_at_each_size_in_32_bits(self):
        out = self.made({})
        with open(os.path.join(out, "pictures", "anais.ico"), "rb") as f:
            data = f.read()
        reserved, kind, count = struct.unpack_from("<HHH", data)
        self.assertEqual((reserved, kind), (0, 1))
        sizes = []
        for i in range(count):
            w, h, _, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
            side = w or 256
            self.assertEqual((h or 256, planes, bits), (side, 1, 32))
            image = data[offset:offset + size]
            if side == 256:
                # PNG, as Windows takes its largest images: 8-bit RGBA.
                self.assertEqual(image[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(struct.unpack_from(">IIBB", image, 16), (side, side, 8, 6))
            else:
                # An uncompressed bitmap: colour rows and the AND mask, twice the height.
                self.assertEqual(struct.unpack_from("<IiiHH", image), (40, side, 2 * side, 1, 32))
                self.assertEqual(size, 40 + side * side * 4 + (side + 31) // 32 * 4 * side)
            sizes.append(side)
        self.assertEqual(sizes, [16, 24, 32, 48, 256])

if __name__ == "__main__":
    unittest.main(verbosity=2)
