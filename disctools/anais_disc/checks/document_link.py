"""The menu's document-link rule, as the program has it (viewer/DocumentLink.cpp): which
document the address of a page the reader went to opens, on Linux and on Windows. Proven
against the program's own table of cases, tests/cases/document_links.tsv.
"""

import codecs

DELIMITER = {"linux": b"/", "windows": b"\\"}
PARAM_MAX = 2000  # the menu reads at most this much of a value
HEX = "0123456789abcdefABCDEF"


def hex_to_int(text):
    """Hex digits with an optional trailing 'H' to a number; 0 for anything else."""
    digits = text.upper()
    if digits.endswith("H"):
        digits = digits[:-1]
    if not all(c in HEX for c in digits):
        return 0
    return int(digits, 16) if digits else 0


def cp1252_char(byte):
    """A byte of code page 1252 as Windows maps it: the unassigned ones keep their number."""
    try:
        return bytes([byte]).decode("cp1252")
    except UnicodeDecodeError:
        return chr(byte)


def _one_byte_as_cp1252(error):
    return cp1252_char(error.object[error.start]), error.start + 1


codecs.register_error("anais-cp1252", _one_byte_as_cp1252)


def escaped_text(data):
    """Escaped bytes as text: each well-formed UTF-8 sequence as such, other bytes as code
    page 1252."""
    return data.decode("utf-8", errors="anais-cp1252")


def url_decode(text):
    """A query value decoded as the menu decodes it: '+' is a blank; each '%' takes the next
    two characters as hex digits (a pair that is none gives the character of code 0)."""
    out, run, i = [], bytearray(), 0
    while i < len(text):
        c = text[i]
        if c == "%":
            if len(text) - i < 3:
                run.append(0)
                break
            run.append(hex_to_int(text[i + 1:i + 3]) & 0xFF)
            i += 3
            continue
        out.append(escaped_text(bytes(run)))
        run.clear()
        out.append(" " if c == "+" else c)
        i += 1
    out.append(escaped_text(bytes(run)))
    return "".join(out)


def arq_value(query):
    """The value of the query's first parameter named exactly arq, as written, or ''."""
    for part in query.split("&"):
        if part.startswith("arq="):
            return part[4:4 + PARAM_MAX]
    return ""


def _unescaped_path(text, run_text, refused):
    """The path with its escapes undone (run_text turns each run of escaped bytes into
    path bytes), or None for a broken escape or an escaped byte of refused."""
    out, run, i = bytearray(), bytearray(), 0
    while i < len(text):
        if text[i:i + 1] != b"%":
            out += run_text(bytes(run))
            run.clear()
            out += text[i:i + 1]
            i += 1
            continue
        pair = text[i + 1:i + 3].decode("latin-1")
        if len(pair) < 2 or not all(c in HEX for c in pair):
            return None
        byte = int(pair, 16)
        if byte in refused:
            return None
        run.append(byte)
        i += 3
    return bytes(out + run_text(bytes(run)))


def linux_page_path(url):
    """The path of a local file URL as GLib's g_filename_from_uri gives it (raw bytes), or
    None; a host other than localhost names another machine."""
    data = url.encode("utf-8")
    if data[:6].lower() != b"file:/" or b"\0" in data:
        return None
    rest = data[5:]
    if rest.startswith(b"//") and not rest.startswith(b"///"):
        slash = rest.find(b"/", 2)
        if slash < 0 or rest[2:slash] != b"localhost":
            return None
        rest = rest[slash:]
    elif rest.startswith(b"///"):
        rest = rest[2:]
    return _unescaped_path(rest, lambda run: run, b"\0/")


def _windows_run(run):
    try:
        return run.decode("utf-8").encode("utf-8")
    except UnicodeDecodeError:
        return "".join(cp1252_char(b) for b in run).encode("utf-8")


def windows_page_path(url):
    """The drive path (UTF-8, backslashes) of a local file URL, or None."""
    lower = url[:17].lower()
    if lower.startswith("file:///"):
        rest = url[8:]
    elif lower.startswith("file://localhost/"):
        rest = url[17:]
    else:
        return None
    if len(rest) < 3 or not rest[0].isascii() or not rest[0].isalpha() or rest[1:3] != ":/" or "\0" in rest:
        return None
    path = _unescaped_path(rest.encode("utf-8"), _windows_run, b"\0/\\")
    return None if path is None else path.replace(b"/", b"\\")


PAGE_PATH = {"linux": linux_page_path, "windows": windows_page_path}


DEVICE_NAMES = {b"con", b"prn", b"aux", b"nul", b"conin$", b"conout$"} | {
    b"%s%s" % (port, number) for port in (b"com", b"lpt")
    for number in [b"%d" % digit for digit in range(10)] + [c.encode() for c in "\u00b9\u00b2\u00b3"]}


def plain_windows_segment(segment):
    """Not a drive-relative path or stream (a colon), not a name Windows trims (ending in
    a dot or a blank), not a device (CON, NUL, COM1, ... with any extension)."""
    base = segment.split(b".", 1)[0].rstrip(b" ").lower()
    return b":" not in segment and not segment.endswith((b".", b" ")) and base not in DEVICE_NAMES


def resolved_inside(path, folder, platform):
    """The path (bytes) with its '.' and '..' segments resolved when it begins with the
    folder and stays inside it, else None; a path naming a folder ends in the delimiter.
    Windows reads '/' as '\\' and ignores the letter case of ASCII letters."""
    delim = DELIMITER[platform]
    if not folder.endswith(delim):
        return None
    if platform == "windows":
        path = path.replace(b"/", b"\\")
        if path[:len(folder)].lower() != folder.lower():
            return None
    elif not path.startswith(folder):
        return None
    segments, names_folder = [], True
    for segment in path[len(folder):].split(delim):
        names_folder = segment in (b"", b".", b"..")
        if segment == b"..":
            if not segments:
                return None
            segments.pop()
        elif not names_folder:
            if platform == "windows" and not plain_windows_segment(segment):
                return None
            segments.append(segment)
    resolved = path[:len(folder)] + delim.join(segments)
    return resolved + delim if names_folder and segments else resolved


def is_document_name(name):
    """No control character (C0, DEL, C1), no double quote, no delimiter at the end."""
    return (not any(ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F for c in name)
            and '"' not in name and not name.endswith(("/", "\\")))


def folder_of(path, platform):
    """Everything up to the last delimiter (on Windows also a drive's colon)."""
    marks = (b"\\", b":") if platform == "windows" else (b"/",)
    return path[:max(path.rfind(m) for m in marks) + 1]


def document_path(address, disc, platform):
    """The resolved path (bytes) of the document that the menu opens on platform for the
    address of a page the reader went to, with the program in the folder disc (bytes, ending in the
    delimiter); None when it opens nothing."""
    page, mark, query = address.split("#", 1)[0].partition("?")
    value = arq_value(query) if mark else ""
    if not value:
        return None
    path = PAGE_PATH[platform](page)
    page = None if path is None else resolved_inside(path, disc, platform)
    name = url_decode(value)
    if page is None or not is_document_name(name):
        return None
    delim = DELIMITER[platform]
    document = resolved_inside(folder_of(page, platform) + name.replace("/", delim.decode()).encode("utf-8"),
                               disc, platform)
    # The word processor could not be given a double quote inside its one argument.
    if document is None or document.endswith(delim) or b'"' in document:
        return None
    return document
