"""The disc as a folder to copy to a USB stick, and as a ZIP for a web download: the
same files as the image, with the rules of FAT32 and exFAT, which a stick is
formatted with: no file of 4 GiB or more, and no two names of a folder that differ only
in their letter case (FAT keeps the case of a name but finds it in any case)."""
import os
import shutil
import stat
import zipfile

FAT32_FILE_MAX = 4 * 1024 ** 3 - 1


class UsbError(Exception):
    pass


def faults(tree, extra_names=()):
    """Every file of the folder that a stick cannot hold, as 'path: why'."""
    found = []
    for parent, dirs, files in os.walk(tree):
        dirs.sort()
        names = sorted(dirs + files) + (sorted(extra_names) if parent == tree else [])
        seen = {}
        for name in names:
            same = seen.setdefault(name.lower(), name)
            if same != name:
                found.append(f"{os.path.join(parent, name)}: only its letter case differs from "
                             f"'{same}', which a USB stick (FAT32, exFAT) takes for the same name: "
                             "rename one of them")
        for name in sorted(files):
            path = os.path.join(parent, name)
            if os.path.getsize(path) > FAT32_FILE_MAX:
                found.append(f"{path}: {os.path.getsize(path) / 1024 ** 3:.1f} GiB: a USB stick "
                             "formatted with FAT32 holds no file of 4 GiB or more: split or shrink it")
    return found


def _files(tree, extra):
    """(relative path with '/', source path or None, bytes or None, executable) of every
    file, in order: the folder's, then the extra root files (name, bytes, executable)."""
    for parent, dirs, files in os.walk(tree):
        dirs.sort()
        for name in sorted(files):
            source = os.path.join(parent, name)
            relative = os.path.relpath(source, tree).replace(os.sep, "/")
            yield relative, source, None, os.access(source, os.X_OK)
    for name, data, executable in extra:
        yield name, None, data, executable


def _count(tree, extra):
    return sum(len(files) for _, _, files in os.walk(tree)) + len(extra)


def write_folder(tree, extra, out, progress=None):
    """The folder `out`, made afresh: the disc folder `tree` and the extra root files."""
    check(tree, extra)
    if os.path.lexists(out):
        shutil.rmtree(out)
    total = _count(tree, extra)
    for done, (relative, source, data, executable) in enumerate(_files(tree, extra), 1):
        target = os.path.join(out, *relative.split("/"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if source:
            shutil.copyfile(source, target)
        else:
            with open(target, "wb") as f:
                f.write(data)
        if executable:
            os.chmod(target, os.stat(target).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
        if progress:
            progress(done / total)


def write_zip(tree, extra, out, progress=None):
    """The ZIP `out` of the disc folder and the extra root files; programs keep their run
    bit for the systems that read it."""
    check(tree, extra)
    total = _count(tree, extra)
    partial = out + ".part"
    try:
        with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED, allowZip64=True) as z:
            for done, (relative, source, data, executable) in enumerate(_files(tree, extra), 1):
                mode = 0o755 if executable else 0o644
                if source:
                    info = zipfile.ZipInfo.from_file(source, relative)
                    info.external_attr = (stat.S_IFREG | mode) << 16
                    info.compress_type = zipfile.ZIP_DEFLATED
                    with open(source, "rb") as f, z.open(info, "w", force_zip64=True) as w:
                        shutil.copyfileobj(f, w, 1024 * 1024)
                else:
                    info = zipfile.ZipInfo(relative, (1980, 1, 1, 0, 0, 0))
                    info.external_attr = (stat.S_IFREG | mode) << 16
                    z.writestr(info, data, zipfile.ZIP_DEFLATED)
                if progress:
                    progress(done / total)
        os.replace(partial, out)
    finally:
        if os.path.exists(partial):
            os.remove(partial)


def check(tree, extra):
    found = faults(tree, [name for name, _, _ in extra])
    if found:
        raise UsbError("a USB stick cannot hold these files (nothing was made):\n  " + "\n  ".join(found))
