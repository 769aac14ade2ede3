"""Changes to a settings file that keep everything else of it: its comments, its order,
its blank lines. A key's value is replaced where it stands (its comment after it kept), a
missing key is added at the end of its table, a table at the file's end; the
[[section]] entries are moved, added and removed as whole blocks, their comments with
them. The result is read back: a change the file cannot take as asked is refused."""
import re

from .. import toml

HEADER = re.compile(r"\s*\[(\[)?\s*([A-Za-z0-9_.\-]+)\s*\]\]?\s*(#.*)?$")
KEY = re.compile(r"\s*([A-Za-z0-9_\-]+|\"[^\"]*\")\s*=\s*")
BARE = re.compile(r"[A-Za-z0-9_\-]+")


class EditError(Exception):
    pass


def value_text(value):
    """A value written as TOML: texts, booleans, whole numbers, lists and tables of them."""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, str):
        escaped = value.replace("\\", "\\\\").replace('"', '\\"')
        escaped = re.sub(r"[\x00-\x1f\x7f]", lambda m: f"\\u{ord(m.group()):04X}", escaped)
        return f'"{escaped}"'
    if isinstance(value, (list, tuple)):
        return "[" + ", ".join(value_text(v) for v in value) + "]"
    if isinstance(value, dict):
        if not value:
            return "{}"
        return "{ " + ", ".join(f"{key_text(k)} = {value_text(v)}" for k, v in value.items()) + " }"
    raise EditError(f"{value!r}: not a value of a settings file")


def key_text(key):
    return key if BARE.fullmatch(key) else value_text(key)


def _string_end(text, at):
    """The index after the string that starts at `at`."""
    quote = text[at]
    if text.startswith(quote * 3, at):
        close = at + 3
        while True:
            close = text.find(quote * 3, close)
            if close < 0:
                return len(text)
            if quote == "'" or not _escaped(text, close):
                # A closing run may hold up to two more quotes that belong to the string.
                while text.startswith(quote * 4, close):
                    close += 1
                return close + 3
            close += 1
    at += 1
    while at < len(text) and text[at] != quote and text[at] != "\n":
        at += 2 if quote == '"' and text[at] == "\\" else 1
    return at + 1


def _escaped(text, at):
    n = 0
    while at - n - 1 >= 0 and text[at - n - 1] == "\\":
        n += 1
    return n % 2 == 1


def _value_end(text, at):
    """The index just after the TOML value that starts at `at`: a string, a list or an
    inline table (across lines, with comments inside), or a bare value."""
    depth = 0
    while at < len(text):
        c = text[at]
        if c in "\"'":
            at = _string_end(text, at)
            if depth == 0:
                return at
            continue
        if c in "[{":
            depth += 1
        elif c in "]}":
            depth -= 1
            if depth == 0:
                return at + 1
        elif c == "#" and depth:
            at = text.find("\n", at)
            if at < 0:
                return len(text)
            continue
        elif depth == 0 and c in "\n#":
            break
        at += 1
    while at > 0 and text[at - 1] in " \t":
        at -= 1
    return at


class Block:
    """One part of the file: the lines before the first table (name None), or one table
    from the comments just above its header ("name", or "[name]" for an entry of an
    array of tables)."""

    def __init__(self, name, text):
        self.name, self.text = name, text

    def keys(self):
        """{key: (start of its value, end of its value)} of the block's own keys."""
        found, at = {}, 0
        while at < len(self.text):
            nl = self.text.find("\n", at)
            line_end = nl if nl >= 0 else len(self.text)
            line = self.text[at:line_end]
            match = None if HEADER.match(line) or line.lstrip().startswith("#") else KEY.match(line)
            if match:
                start = at + match.end()
                end = _value_end(self.text, start)
                found[match.group(1).strip('"')] = (start, end)
                nl = self.text.find("\n", end)
                line_end = nl if nl >= 0 else len(self.text)
            at = line_end + 1
        return found

    def set(self, key, value):
        keys = self.keys()
        if key in keys:
            start, end = keys[key]
            self.text = self.text[:start] + value_text(value) + self.text[end:]
            return
        line = f"{key_text(key)} = {value_text(value)}\n"
        if keys:
            nl = self.text.find("\n", max(end for _, end in keys.values()))
            at = nl + 1 if nl >= 0 else len(self.text)
        else:
            header = re.search(r"^\s*\[.*$", self.text, re.M) if self.name is not None else None
            at = header.end() + 1 if header else 0
        if at > len(self.text) or (at == len(self.text) and self.text and not self.text.endswith("\n")):
            self.text += "\n"
            at = len(self.text)
        self.text = self.text[:at] + line + self.text[at:]

    def remove(self, key):
        keys = self.keys()
        if key in keys:
            start, end = keys[key]
            line_start = self.text.rfind("\n", 0, start) + 1
            nl = self.text.find("\n", end)
            self.text = self.text[:line_start] + self.text[nl + 1 if nl >= 0 else len(self.text):]


def _is_comment(line):
    return line.lstrip().startswith("#")


class Document:
    def __init__(self, text):
        self.blocks = [Block(None, "")]
        for line in text.splitlines(keepends=True):
            match = None if _is_comment(line) else HEADER.match(line)
            if match:
                name = f"[{match.group(2)}]" if match.group(1) else match.group(2)
                # The comment lines just above a header introduce its table.
                before = self.blocks[-1].text.splitlines(keepends=True)
                n = len(before)
                while n > 0 and _is_comment(before[n - 1]):
                    n -= 1
                self.blocks[-1].text = "".join(before[:n])
                self.blocks.append(Block(name, "".join(before[n:]) + line))
            else:
                self.blocks[-1].text += line

    def block(self, name):
        for block in self.blocks:
            if block.name == name:
                return block
        block = Block(name, f"[{name}]\n")
        # Tables before the first array of tables, so that the file reads in its order.
        arrays = [n for n, b in enumerate(self.blocks) if b.name and b.name.startswith("[")]
        self.blocks.insert(arrays[0] if arrays else len(self.blocks), block)
        return block

    def set_array(self, name, entries):
        """The [[name]] entries become `entries`: (the index of an existing entry, kept with
        its comments, or None for a new one; {key: value, or None to remove})."""
        old = [b for b in self.blocks if b.name == f"[{name}]"]
        kept = []
        for origin, values in entries:
            if origin is not None and 0 <= origin < len(old):
                block = Block(old[origin].name, old[origin].text)
            else:
                block = Block(f"[{name}]", f"[[{name}]]\n")
            for key, value in values.items():
                if value is None:
                    block.remove(key)
                else:
                    block.set(key, value)
            kept.append(block)
        if old and kept:
            # The comment above the first entry introduces them all: it stays first.
            first = _comment_of(old[0].text)
            for block in kept:
                if _comment_of(block.text) == first and first:
                    block.text = block.text[len(first):]
            kept[0].text = first + kept[0].text if first else kept[0].text
        where = self.blocks.index(old[0]) if old else len(self.blocks)
        self.blocks = [b for b in self.blocks[:where] if b not in old] + kept + \
            [b for b in self.blocks[where:] if b not in old]

    def text(self):
        """The file: one blank line between two tables, as the settings files have it."""
        parts = []
        for n, block in enumerate(self.blocks):
            text = block.text.lstrip("\n") if n else block.text
            if n < len(self.blocks) - 1:
                text = text.rstrip("\n") + "\n\n" if text.strip() else text
            parts.append(text)
        return "".join(parts)


def _comment_of(text):
    """The comment lines (and blank lines among them) before a block's header."""
    lines = text.splitlines(keepends=True)
    n = 0
    while n < len(lines) and (_is_comment(lines[n]) or not lines[n].strip()):
        n += 1
    return "".join(lines[:n]) if any(_is_comment(l) for l in lines[:n]) else ""


def edit(text, changes, sections=None):
    """The settings text with changes: {(table or None, key): value, or None to remove};
    sections: the [[section]] entries as Document.set_array takes them, or None to keep
    them. Raises EditError when the result does not read back as asked."""
    document = Document(text)
    for (table, key), value in changes.items():
        block = document.blocks[0] if table is None else document.block(table)
        if value is None:
            block.remove(key)
        else:
            block.set(key, value)
    if sections is not None:
        document.set_array("section", sections)
    result = document.text()
    try:
        data = toml.loads(result)
    except toml.TOMLDecodeError as e:
        raise EditError(f"the settings file would not read back ({e}): nothing was changed") from e
    for (table, key), value in changes.items():
        got = data.get(key) if table is None else data.get(table, {}).get(key)
        if _plain(got) != _plain(value):
            raise EditError(f"{'[' + table + '] ' if table else ''}{key}: the settings file does not take "
                            "this change where it stands (is its table written another way?): change it "
                            "in the file itself")
    if sections is not None:
        got = data.get("section", [])
        if len(got) != len(sections) or any(
                any(_plain(g.get(k)) != _plain(v) for k, v in values.items())
                for g, (_, values) in zip(got, sections)):
            raise EditError("[[section]]: the settings file does not take this change: change it "
                            "in the file itself")
    return result


def _plain(value):
    return list(value) if isinstance(value, tuple) else value
