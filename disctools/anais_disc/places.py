"""Where the disc tools find what they ship with: the same in a checkout and in the kit,
which keeps the checkout's layout (disctools/, disc/, and the kit's bin/ and fonts/)."""

from pathlib import Path

PACKAGE = Path(__file__).resolve().parent
ROOT = PACKAGE.parent.parent
SAMPLE_SETTINGS = ROOT / "disc" / "conference.toml"
SAMPLE_CONTENT = ROOT / "disc" / "content"
# The executables the kit carries; a checkout builds them elsewhere.
PROGRAMS = ROOT / "bin"
# The kit carries the fonts, so that a disc looks the same whichever machine makes it.
KIT_FONTS = ROOT / "fonts"
FONTS = KIT_FONTS if KIT_FONTS.is_dir() else Path("/usr/share/fonts/truetype/dejavu")
