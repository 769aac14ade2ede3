"""The made pages' colours, from the settings: the band in the header's colour with the
title's, the links and headings in the bar's on the page area's background, each text
colour moved towards white or black until it reads at the contrast the disc check asks
for (each move said)."""
import collections

from ..checks.pages import NORMAL_RATIO, contrast, hex_colour

# The sample pages' text and note colours, kept readable on any background.
TEXT, MUTED = (0x2A, 0x2A, 0x2A), (0x55, 0x55, 0x55)
WHITE, BLACK = (255, 255, 255), (0, 0, 0)

Look = collections.namedtuple("Look", "band band_text background text muted link bar notes")


def _mixed(colour, target, t):
    return tuple(round(c + (g - c) * t) for c, g in zip(colour, target))


def _towards(colour, background, target):
    """The least move of colour towards target that reads on background, or None."""
    if contrast(target, background) < NORMAL_RATIO:
        return None
    low, high = 0.0, 1.0
    for _ in range(24):
        middle = (low + high) / 2
        if contrast(_mixed(colour, target, middle), background) >= NORMAL_RATIO:
            high = middle
        else:
            low = middle
    return _mixed(colour, target, high)


def readable(colour, background):
    """(colour as #RRGGBB, None) when it reads on background, else (the nearest one that
    does, 'lightened' or 'darkened'); colours are (r, g, b)."""
    fg, bg = colour, background
    if contrast(fg, bg) >= NORMAL_RATIO:
        return hex_colour(fg), None
    moves = [(m, way) for m, way in ((_towards(fg, bg, WHITE), "lightened"),
                                     (_towards(fg, bg, BLACK), "darkened")) if m]
    moved, way = min(moves, key=lambda m: sum(abs(a - b) for a, b in zip(m[0], fg)))
    return hex_colour(moved), way


def look(colours):
    """The Look of the settings' [colours]; its notes say each colour that was moved."""
    notes = []

    def said(what, entry, colour, background, under):
        shown, way = readable(colour, background)
        if way:
            notes.append(f"the papers' pages: {what} ([colours] {entry} {hex_colour(colour)}) on "
                         f"{under} {hex_colour(background)}) read at "
                         f"{contrast(colour, background):.2f}:1, below {NORMAL_RATIO:g}:1: "
                         f"{way} to {shown}")
        return shown

    band, background = colours["header"][0], colours["background"]
    return Look(band=hex_colour(band),
                band_text=said("the band's text", "text", colours["text"], band,
                               "the band ([colours] header"),
                background=hex_colour(background), text=readable(TEXT, background)[0],
                muted=readable(MUTED, background)[0],
                link=said("the links and headings", "bar", colours["bar"], background,
                          "the page ([colours] background"),
                bar=hex_colour(colours["accent"]), notes=notes)
