"""A conference's settings file (TOML), read and checked: every fault is told with the
file, the entry and what to write instead."""
import collections
import os
import re

from . import toml

LANGUAGES = ("pt", "en", "es")
HEADER_TEXTS = ("kicker", "title", "place", "theme")
COLOURS = ("accent", "bar", "text", "highlight", "highlight_text", "background")
LABELS = ("exit", "more")
SECTION_KEYS = ("label", "page", "hint", "keep_viewer", "papers")
SECTIONS = (2, 6)  # the fewest and the most the bar holds
HINTS = ("exit", "sound_off", "sound_on")
LOGO_KINDS = {".png": "PNG", ".jpg": "JPEG", ".jpeg": "JPEG"}
VOLUME_NAME = re.compile(r"[A-Z0-9_]{1,32}")
COLOUR = re.compile(r"#[0-9A-Fa-f]{6}")

Settings = collections.namedtuple(
    "Settings", "source name language logo header footer colours labels hints sections")
# page: relative to html/, folders written with "/"; hint: None when there is none.
Section = collections.namedtuple("Section", "label page hint keep_viewer papers")


class SettingsError(Exception):
    pass


class _Reader:
    def __init__(self, path):
        self.path = path

    def fail(self, entry, problem):
        raise SettingsError(f"{self.path}: {entry}: {problem}")

    def table(self, data, key):
        value = data.get(key)
        if not isinstance(value, dict):
            self.fail(f"[{key}]", "missing: the file needs this table")
        return value

    def text(self, data, key, entry):
        value = data.get(key)
        if not isinstance(value, str):
            self.fail(entry, 'missing or not a text: write it in quotes, e.g. key = "text"')
        if any(ord(c) < 32 or ord(c) == 127 for c in value):
            self.fail(entry, "holds a line break or another control character; write one line")
        return value

    def texts(self, data, table, keys, note=""):
        found = self.table(data, table)
        for key in found:
            if key not in keys:
                self.fail(f"[{table}] {key}", f"unknown entry (known: {', '.join(keys)}){note}")
        return {k: self.text(found, k, f"[{table}] {k}") for k in keys}

    def flag(self, data, key, entry):
        value = data.get(key, False)
        if not isinstance(value, bool):
            self.fail(entry, f"{value!r}: write true or false")
        return value

    def page(self, data, entry):
        page = self.text(data, "page", entry)
        parts = page.split("/")
        if "\\" in page:
            self.fail(entry, f"'{page}': write '/' between folders")
        if ":" in parts[0] or any(p in ("", ".", "..") for p in parts):
            self.fail(entry, f"'{page}': name a page of the html folder relative to it, "
                      "e.g. 'index.htm' or 'papers/list.htm'")
        return page

    def section(self, data, number):
        where = f"[[section]] {number}"
        if not isinstance(data, dict):
            self.fail(where, "not a table: write each section as a [[section]] entry")
        for key in data:
            if key not in SECTION_KEYS:
                self.fail(f"{where} {key}", f"unknown entry (known: {', '.join(SECTION_KEYS)})")
        hint = self.text(data, "hint", f"{where} hint") if "hint" in data else None
        label = self.text(data, "label", f"{where} label")
        if not label.strip():
            self.fail(f"{where} label", "empty: write the text of the section's button")
        return Section(label=label,
                       page=self.page(data, f"{where} page"), hint=hint,
                       keep_viewer=self.flag(data, "keep_viewer", f"{where} keep_viewer"),
                       papers=self.flag(data, "papers", f"{where} papers"))

    def sections(self, data):
        found = data.get("section")
        if not isinstance(found, list):
            self.fail("[[section]]", "missing: the menu's sections are [[section]] entries, "
                      "in the bar's order, each with a label and a page")
        fewest, most = SECTIONS
        if len(found) < fewest:
            self.fail("[[section]]", f"{len(found)} entries: the bar needs at least {fewest}")
        if len(found) > most:
            self.fail(f"[[section]] {most + 1}", f"one section too many: the bar holds at most "
                      f"{most}; remove this one or another")
        sections = [self.section(s, n) for n, s in enumerate(found, start=1)]
        for flag in ("keep_viewer", "papers"):
            marked = [n for n, s in enumerate(sections, start=1) if getattr(s, flag)]
            if len(marked) > 1:
                self.fail(f"[[section]] {marked[1]} {flag}", f"also [[section]] {marked[0]} has "
                          f"{flag} = true: at most one section may have it")
        return tuple(sections)

    def colour(self, value, entry):
        if not isinstance(value, str) or not COLOUR.fullmatch(value):
            self.fail(entry, f"{value!r} is not a colour: write \"#RRGGBB\", e.g. \"#185096\"")
        return tuple(int(value[i:i + 2], 16) for i in (1, 3, 5))

    def colours(self, data):
        found = self.table(data, "colours")
        for key in found:
            if key not in COLOURS + ("header",):
                self.fail(f"[colours] {key}", f"unknown entry (known: header, {', '.join(COLOURS)})")
        header = found.get("header")
        if not isinstance(header, list) or len(header) != 2:
            self.fail("[colours] header", 'write the top and bottom colours, e.g. ["#0A2240", "#143A64"]')
        result = {k: self.colour(found.get(k), f"[colours] {k}") for k in COLOURS}
        result["header"] = tuple(self.colour(c, "[colours] header") for c in header)
        return result

    def logo(self, data):
        name = self.text(data, "logo", "logo")
        path = os.path.join(os.path.dirname(os.path.abspath(self.path)), name)
        if os.path.splitext(name)[1].lower() not in LOGO_KINDS:
            self.fail("logo", f"'{name}' is neither a PNG nor a JPEG file (.png, .jpg, .jpeg)")
        if not os.path.isfile(path):
            self.fail("logo", f"no file '{path}' (the name is relative to the settings file)")
        return path


def load(path):
    reader = _Reader(path)
    try:
        with open(path, "rb") as f:
            data = toml.load(f)
    except OSError as e:
        raise SettingsError(f"{path}: cannot read it: {e.strerror}") from e
    except toml.TOMLDecodeError as e:
        raise SettingsError(f"{path}: not a valid settings file: {e}") from e
    except UnicodeDecodeError as e:
        raise SettingsError(f"{path}: byte {e.start + 1} is not UTF-8 text: save the file as UTF-8 "
                            "(your editor's \"Save as\" offers the encoding)") from e
    name = reader.text(data, "name", "name")
    if not VOLUME_NAME.fullmatch(name):
        reader.fail("name", f"'{name}': use 1 to 32 capital letters A-Z, digits and '_', "
                    "e.g. 'ANAIS_2024'")
    language = reader.text(data, "language", "language")
    if language not in LANGUAGES:
        reader.fail("language", f"'{language}': use one of {', '.join(LANGUAGES)}")
    return Settings(
        source=path,
        name=name,
        language=language,
        logo=reader.logo(data),
        header=reader.texts(data, "header", HEADER_TEXTS),
        footer=reader.text(data, "footer", "footer"),
        colours=reader.colours(data),
        labels=reader.texts(data, "labels", LABELS,
                            "; a section's label is in its [[section]] entry"),
        hints=reader.texts(data, "hints", HINTS),
        sections=reader.sections(data))
