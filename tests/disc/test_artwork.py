"""tools/make_artwork.py: the sample's settings make the artwork the build embeds; labels
are fitted inside their buttons; faults in a settings file are named and change nothing."""

import filecmp
import os
import shutil
import struct
import tempfile
import unittest

import conference as c
from harness import pictures as pic
from harness import program as p

# JPEG pictures decoded by another libjpeg may differ by a step or two.
SAME_PICTURE = 3
# A label's letters against the bar or the highlight differ far more than this from the
# same picture without a label; JPEG's ringing around them far less.
INK = 48

LONG_LABELS = {
    "labels.home": "Welcome home page",
    "labels.presentation": "Presentation and Foreword",
    "labels.papers": "Complete papers",
    "labels.credits": "Credits and acknowledgements",
    "labels.exit": "Leave now",
    "labels.more": "More works",
}
BLANK_LABELS = {key: "" for key in LONG_LABELS}

# A change to the sample's settings, and what the message must name.
FAULTS = (
    ({"labels.home": None}, "[labels] home: missing"),
    ({"labels.start": "Start"}, "[labels] start: unknown entry"),
    ({"colours.bar": "blue"}, "[colours] bar: 'blue' is not a colour"),
    ({"colours.header": ["#0A2240"]}, "[colours] header: write the top and bottom colours"),
    ({"language": "fr"}, "language: 'fr': use one of pt, en, es"),
    ({"name": "Anais 2024"}, "name: 'Anais 2024': use 1 to 32 capital letters"),
    ({"logo": "logo.gif"}, "logo: 'logo.gif' is neither a PNG nor a JPEG"),
    ({"logo": "none.png"}, "logo: no file"),
    ({"header.title": "Tab\there"}, "[header] title: holds a line break or another control"),
    ({"labels.exit": "Encerrar a apresentação do congresso"}, '[labels] exit "Encerrar'),
    ({"header.title": "Congresso " * 30}, "[header] title"),
)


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
        for name in ("layouts/princ.layout", "messages.txt", "pictures/anais.ico"):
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

    def ink(self, labelled, blank, area):
        """The points of `area` (a Rect) where the two pictures differ as letters do."""
        a, b = pic.decode_picture(labelled), pic.decode_picture(blank)
        return [(x, y) for x, y in area.points()
                if max(abs(i - j) for i, j in zip(a.pixel(x, y), b.pixel(x, y))) > INK]

    def test_long_labels_are_fitted_inside_their_buttons(self):
        labelled, blank = self.made(LONG_LABELS), self.made(BLANK_LABELS)
        buttons = [(name, b) for name, b in p.BUTTONS.items()]
        # On the background: letters only inside the buttons, off their outer pixels.
        background = p.Rect(0, 0, p.MAIN_WINDOW.width, p.MAIN_WINDOW.height)
        ink = self.ink(os.path.join(labelled, "pictures", p.BACKGROUND),
                       os.path.join(blank, "pictures", p.BACKGROUND), background)
        for name, button in buttons:
            inner = p.Rect(button.rect.x + 1, button.rect.y + 1, button.rect.width - 2,
                           button.rect.height - 2)
            with self.subTest(button=name):
                self.assertTrue(any(inner.contains(x, y) for x, y in ink), "no label drawn")
        stray = [(x, y) for x, y in ink if not any(
            p.Rect(b.rect.x + 1, b.rect.y + 1, b.rect.width - 2, b.rect.height - 2).contains(x, y)
            for _, b in buttons)]
        self.assertEqual(stray, [], "label pixels outside the buttons' rectangles")
        # On the over pictures, which are the buttons' size: off their outer pixels.
        for name, button in buttons:
            if button.over == button.up:
                continue
            with self.subTest(over=button.over):
                w, h = button.rect.width, button.rect.height
                ink = self.ink(os.path.join(labelled, "pictures", button.over),
                               os.path.join(blank, "pictures", button.over), p.Rect(0, 0, w, h))
                self.assertTrue(ink, "no label drawn")
                self.assertEqual([(x, y) for x, y in ink
                                  if x in (0, w - 1) or y in (0, h - 1)], [])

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
