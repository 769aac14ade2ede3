"""A conference's settings file (TOML), read and checked: every fault is told with the
file, the entry and what to write instead."""
import collections
import os
import re
import tomllib

LANGUAGES = ("pt", "en", "es")
HEADER_TEXTS = ("kicker", "title", "place", "theme")
COLOURS = ("accent", "bar", "text", "highlight", "highlight_text", "background")
LABELS = ("home", "presentation", "papers", "credits", "exit", "more")
HINTS = ("exit", "sound_off", "sound_on")
LOGO_KINDS = {".png": "PNG", ".jpg": "JPEG", ".jpeg": "JPEG"}
VOLUME_NAME = re.compile(r"[A-Z0-9_]{1,32}")
COLOUR = re.compile(r"#[0-9A-Fa-f]{6}")

Settings = collections.namedtuple(
    "Settings", "source name language logo header footer colours labels hints")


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

    def texts(self, data, table, keys):
        found = self.table(data, table)
        for key in found:
            if key not in keys:
                self.fail(f"[{table}] {key}", f"unknown entry (known: {', '.join(keys)})")
        return {k: self.text(found, k, f"[{table}] {k}") for k in keys}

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
            data = tomllib.load(f)
    except OSError as e:
        raise SettingsError(f"{path}: cannot read it: {e.strerror}") from e
    except tomllib.TOMLDecodeError as e:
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
        labels=reader.texts(data, "labels", LABELS),
        hints=reader.texts(data, "hints", HINTS))
