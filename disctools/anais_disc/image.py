"""The image: ISO 9660 (level 3 names made from the real ones), Joliet (what Windows
reads) and Rock Ridge (what Linux reads: run bits, exact names), written by pycdlib."""
import io
import os
import re
from pathlib import Path

import pycdlib

# The files whose run bit the image keeps; everything else is readable only.
EXECUTABLE = 0o100555
PLAIN = 0o100444
FOLDER = 0o40555


class ImageError(Exception):
    pass


class _IsoNames:
    """Unique ISO 9660 names, one table per folder (its parts): capitals, digits and '_'."""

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


def write(out, label, tree, hidden=(), extra=(), progress=None):
    """Writes the folder `tree` as the image `out`, labelled `label`; `extra` adds
    (root name, bytes, executable) files; the root names in `hidden` get the hidden flag;
    progress(fraction) is told how much is written. Throws ImageError when pycdlib refuses it."""
    iso = pycdlib.PyCdlib()
    iso.new(interchange_level=3, vol_ident=label, joliet=3, rock_ridge="1.09")
    names = _IsoNames()
    # The image's paths are the tree's parts joined with "/", whatever the system's separator.
    iso_paths = {(): "/"}

    def iso_path(parts, folder):
        parent = parts[:-1]
        return iso_paths[parent].rstrip("/") + "/" + names.name(parent, parts[-1], folder)

    def joliet(parts):
        return "/" + "/".join(parts)

    roots = set()
    try:
        for parent, dirs, files in os.walk(tree):
            dirs.sort()
            base = Path(parent).relative_to(tree).parts
            for name in dirs:
                parts = base + (name,)
                iso_paths[parts] = iso_path(parts, True)
                iso.add_directory(iso_paths[parts], rr_name=name, joliet_path=joliet(parts), file_mode=FOLDER)
            for name in sorted(files):
                source, parts = Path(parent, name), base + (name,)
                mode = EXECUTABLE if os.access(source, os.X_OK) else PLAIN
                # Read at write time: a disc of many documents holds no file open before.
                iso.add_file(str(source), iso_path(parts, False), rr_name=name,
                             joliet_path=joliet(parts), file_mode=mode)
            if not base:
                roots.update(dirs, files)
        for name, data, executable in extra:
            iso.add_fp(io.BytesIO(data), len(data), iso_path((name,), False), rr_name=name,
                       joliet_path=joliet((name,)), file_mode=EXECUTABLE if executable else PLAIN)
            roots.add(name)
        for name in roots & set(hidden):
            iso.set_hidden(joliet_path="/" + name)
            iso.set_hidden(rr_path="/" + name)
        iso.write(out, progress_cb=(lambda done, total, _: progress(done / max(total, 1))) if progress else None)
    except pycdlib.pycdlibexception.PyCdlibException as e:
        raise ImageError(f"the image cannot be written: {e}") from e
    finally:
        iso.close()
