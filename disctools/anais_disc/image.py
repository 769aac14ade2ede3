"""The image: ISO 9660 (level 3 names made from the real ones), Joliet (what Windows
reads) and Rock Ridge (what Linux reads: run bits, exact names), written by pycdlib."""
import io
import os
import re

import pycdlib

# The files whose run bit the image keeps; everything else is readable only.
EXECUTABLE = 0o100555
PLAIN = 0o100444
FOLDER = 0o40555


class ImageError(Exception):
    pass


class _IsoNames:
    """Unique ISO 9660 names, one table per folder: capitals, digits and '_'."""

    def __init__(self):
        self.taken = {}

    def name(self, parent, real, folder):
        stem, dot, ext = real.rpartition(".") if not folder and "." in real[1:] else (real, "", "")
        clean = lambda s, n: (re.sub(r"[^A-Z0-9_]", "_", s.upper()) or "_")[:n]
        stem, ext = clean(stem, 24), clean(ext, 3) if dot else ""
        used = self.taken.setdefault(parent, set())
        candidate, n = stem, 1
        while (candidate, ext) in used:
            n += 1
            candidate = f"{stem[:24 - len(str(n)) - 1]}_{n}"
        used.add((candidate, ext))
        return candidate if folder else f"{candidate}.{ext};1"


def write(out, label, tree, hidden=(), extra=()):
    """Writes the folder `tree` as the image `out`, labelled `label`; `extra` adds
    (root name, bytes, executable) files; the root names in `hidden` get the hidden flag.
    Throws ImageError when pycdlib refuses it."""
    iso = pycdlib.PyCdlib()
    iso.new(interchange_level=3, vol_ident=label, joliet=3, rock_ridge="1.09")
    names = _IsoNames()
    iso_paths = {"": "/"}

    def add_folder(relative, name):
        parent = os.path.dirname(relative)
        path = iso_paths[parent].rstrip("/") + "/" + names.name(parent, name, True)
        iso_paths[relative] = path
        iso.add_directory(path, rr_name=name, joliet_path="/" + relative, file_mode=FOLDER)
        return path

    def iso_path(relative, name):
        parent = os.path.dirname(relative)
        return iso_paths[parent].rstrip("/") + "/" + names.name(parent, name, False)

    roots = set()
    try:
        for parent, dirs, files in os.walk(tree):
            dirs.sort()
            base = os.path.relpath(parent, tree)
            base = "" if base == "." else base
            for name in dirs:
                add_folder(os.path.join(base, name), name)
            for name in sorted(files):
                source, relative = os.path.join(parent, name), os.path.join(base, name)
                mode = EXECUTABLE if os.access(source, os.X_OK) else PLAIN
                # Read at write time: a disc of many documents holds no file open before.
                iso.add_file(source, iso_path(relative, name), rr_name=name,
                             joliet_path="/" + relative, file_mode=mode)
            if not base:
                roots.update(dirs, files)
        for name, data, executable in extra:
            iso.add_fp(io.BytesIO(data), len(data), iso_path(name, name), rr_name=name,
                       joliet_path="/" + name, file_mode=EXECUTABLE if executable else PLAIN)
            roots.add(name)
        for name in roots & set(hidden):
            iso.set_hidden(joliet_path="/" + name)
            iso.set_hidden(rr_path="/" + name)
        iso.write(out)
    except pycdlib.pycdlibexception.PyCdlibException as e:
        raise ImageError(f"the image cannot be written: {e}") from e
    finally:
        iso.close()
