"""The page check for every reader (the second half of check_disc), on
small disc folders: contrast worked out from the style sheets, lang, alt; the sample disc
passes."""

import io
import logging
import os
import subprocess
import tempfile
import unittest

from anais_disc.checks import pages
from harness import conference as c

SAMPLE = os.path.join(c.ROOT, "disc", "content")

SHEET = """
body { color: #222; background: #fff; }
.band { background: #2E8B3E; color: #fff; font-size: 20px; font-weight: bold; }
.band small { font-size: 12px; font-weight: normal; opacity: 0.85; }
.veil { background: rgba(0, 0, 0, 0.25); }
.grad { background: linear-gradient(#000, #ddd); color: #fff; }
.pale { color: #999; }
@media (max-width: 10px) { .pale { color: #000; } }
a:hover { color: #eee; }
"""

# (body of the page, the warning expected or None)
CASES = (
    ("<p>Plain text</p>", None),
    ('<p class="pale">Pale grey</p>', "#999999 on #FFFFFF: a contrast of 2.85:1, 4.5:1 needed"),
    ('<h1 class="pale">A pale heading</h1>', "2.85:1, 3:1 needed (large text)"),
    ('<div class="band">Band title</div>', None),  # large and bold: 3:1 is enough
    ('<div class="band">Title <small>subtitle</small></div>', "#E0EEE2 on #2E8B3E"),
    ('<div class="band">Title <small class="veil">subtitle</small></div>', None),
    ('<div class="grad">On a gradient</div>', "#FFFFFF on #DDDDDD"),
    ('<p style="color: #777">Inline style</p>', "#777777 on #FFFFFF"),
    ('<p class="pale" style="color: #000">Inline wins</p>', None),
    ('<div class="band"><a href="#">A link in the band</a></div>', "#0000EE on #2E8B3E"),
    ('<div class="band"><a href="#" style="color: inherit">White link</a></div>', None),
    ('<p><a href="#">A link</a></p>', None),  # the hover state is left out
    ('<div style="background: url(x.png)"><p class="pale">On a picture</p></div>', None),
    ('<img src="logo.png">', '<img src="logo.png"> without alt'),
    ('<img src="logo.png" alt="">', None),
)


def run(folder):
    """What the page check tells of the folder (its lines, as make_disc shows them)."""
    out = io.StringIO()
    handler = logging.StreamHandler(out)
    logger = logging.getLogger(pages.__name__)
    logger.addHandler(handler)
    logger.setLevel(logging.INFO)
    try:
        pages.check(folder)
    finally:
        logger.removeHandler(handler)
    return out.getvalue()


class CheckPagesTest(unittest.TestCase):
    def write(self, folder, name, body, lang=' lang="pt-BR"'):
        os.makedirs(os.path.join(folder, "html"), exist_ok=True)
        with open(os.path.join(folder, "html", "estilo.css"), "w") as f:
            f.write(SHEET)
        with open(os.path.join(folder, "html", name), "w") as f:
            f.write(f'<!DOCTYPE html>\n<html{lang}>\n<head><link rel="stylesheet" '
                    f'href="estilo.css"></head>\n<body>\n{body}\n</body>\n</html>\n')

    def test_each_case_warns_exactly_when_it_must(self):
        for body, expected in CASES:
            with self.subTest(body=body), tempfile.TemporaryDirectory() as folder:
                self.write(folder, "page.htm", body)
                result = run(folder)
                warnings = [line for line in result.splitlines()
                            if line.startswith("warning:")]
                if expected is None:
                    self.assertEqual(warnings, [])
                else:
                    self.assertEqual(len(warnings), 1, result)
                    self.assertIn("html/page.htm:5:", warnings[0])
                    self.assertIn(expected, warnings[0])

    def test_a_page_without_lang_is_named(self):
        with tempfile.TemporaryDirectory() as folder:
            self.write(folder, "index.htm", "<p>x</p>", lang="")
            result = run(folder)
            self.assertIn("warning: html/index.htm:2: <html> without lang", result)
            self.assertIn("1 pages, 1 warnings", result)

    def test_the_sample_disc_passes(self):
        result = run(SAMPLE)
        self.assertNotIn("warning:", result)
        self.assertIn("0 warnings", result)

    def test_a_missing_folder_is_said(self):
        result = subprocess.run([*c.CHECK_DISC, "/nonexistent/disc"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 2)
        self.assertIn("no disc folder '/nonexistent/disc'", result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
