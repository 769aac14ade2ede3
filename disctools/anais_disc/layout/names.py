"""The rules every file name of the image must keep, checked against the content
folder's own paths, so that a fault names the organiser's file."""
import os

# Joliet (what Windows reads) holds at most 64 UTF-16 units in a name; the image's writer
# (pycdlib) counts a name's UTF-8 bytes against that limit, so an accented letter takes two.
JOLIET_NAME_MAX = 64
# Windows opens no name with these, and Joliet holds none of \ : * ? ;
FORBIDDEN = '\\:*?"<>|;'


def name_fault(name):
    """Why the image cannot hold the name as it is, or None."""
    units, size = len(name.encode("utf-16-le")) // 2, len(name.encode("utf-8"))
    if size > JOLIET_NAME_MAX:
        if size > units:
            return (f"the name has {units} characters, {size} bytes in UTF-8; the image holds at most "
                    f"{JOLIET_NAME_MAX} bytes (a letter with an accent takes 2): shorten it")
        return f"the name has {units} characters; Joliet (what Windows reads) holds at most {JOLIET_NAME_MAX}: shorten it"
    bad = sorted({c for c in name if c in FORBIDDEN or ord(c) < 32})
    if bad:
        shown = " ".join(repr(c)[1:-1] for c in bad)
        return f"rename it: a Windows name cannot hold control characters or any of {FORBIDDEN} (here: {shown})"
    return None


def shortened(text, limit=JOLIET_NAME_MAX):
    """text cut to at most limit bytes in UTF-8, between characters."""
    return text.encode("utf-8")[:limit].decode("utf-8", errors="ignore")


def faults(folder, reserved=()):
    """Every fault of the folder's paths: 'path: why', in the folder's order. reserved
    holds the names (small letters) that the image's own root files take."""
    found = []
    for entry in sorted(os.listdir(folder)):
        if entry.lower() in reserved:
            found.append(f"{os.path.join(folder, entry)}: the disc's own start-up files take this name at the root: rename or remove it")
    for parent, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(dirs) + sorted(files):
            path = os.path.join(parent, name)
            try:
                name.encode("utf-8")
            except UnicodeEncodeError:
                found.append(f"{os.fsencode(path)!r}: the name is not UTF-8 text; rename it")
                continue
            if os.path.islink(path) or not (os.path.isfile(path) or os.path.isdir(path)):
                found.append(f"{path}: not a plain file or folder (a link or a device): copy the file itself into the folder")
                continue
            why = name_fault(name)
            if why:
                found.append(f"{path}: {why}")
    return found
