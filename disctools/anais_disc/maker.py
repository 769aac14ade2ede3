"""Makes a conference's disc image with ready executables: no compiler, no root, no network.

    make_disc [--programs FOLDER] [--folder FOLDER] [--sample-content] [--sheet OUTPUT.png]
              conference.toml CONTENT_FOLDER OUTPUT.iso
    make_disc --preview [--sheet OUTPUT.png] [...] conference.toml CONTENT_FOLDER
    make_disc --usb|--zip [...] conference.toml CONTENT_FOLDER OUTPUT
    make_disc --studio [--no-browser] [--port N] [CONFERENCE_FOLDER]

FOLDER holds anais, anais-watcher, their 64-bit ARM twins anais-aarch64 and
anais-aarch64-watcher, anais.exe and its watcher anais-watcher.exe (the kit's bin/ by
default). The content folder's names are checked first against every rule of the image;
then the settings, the click sound, the artwork (written as the disc's look folder, which
the executables read), the pages from the paper table, the links; then (with --sheet) the
preview sheet, and the image is written. tools/make_disc.sh builds the executables and
runs this. --folder keeps the laid-out disc folder there (a preview runs the program on
it); --sample-content allows a conference's settings with the sample disc's content.
--usb makes a folder to copy to a USB stick instead of the image, --zip a ZIP for a web
download. --studio opens the disc studio in the web browser (studio/). --preview makes
no image: it lays out the disc folder and runs the program on it, on this desktop, or
without one (or with --sheet) into a preview sheet on a silent desktop (preview/sheet.py). A fault stops it: no image is written. Needs python3-pil,
python3-pycdlib and the DejaVu fonts (the kit carries them).
"""
import argparse
import logging
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from . import image, progress, settings as settings_file, usb
from .artwork import make as make_artwork, pictures
from .checks import links
from .layout import browser_pages, names, root
from .papers import table
from .places import PROGRAMS, SAMPLE_CONTENT, SAMPLE_SETTINGS
from .preview import sheet as preview_sheet
from .proceedings import disc as proceedings, pages

CLICK_SOUND = Path("sons", "Fx0003.wav")
LINUX_PROGRAMS = ("anais", "anais-watcher")
# For 64-bit ARM (autorun.sh chooses by the processor); on the disc where the folder has them.
ARM_PROGRAMS = ("anais-aarch64", "anais-aarch64-watcher")
WINDOWS_PROGRAM = "anais.exe"
# Its taskbar watcher, under a name of its own beside it (ending the menu by its name
# leaves the watcher).
WINDOWS_WATCHER = "anais-watcher.exe"
# Names the image's own root files take, in small letters.
RESERVED = {name.lower() for name in root.OWN} | {WINDOWS_PROGRAM}

log = logging.getLogger(__name__)


class DiscError(Exception):
    pass


def check_names(content, programs):
    faults = names.faults(content, RESERVED)
    if faults:
        raise DiscError("the image cannot hold these names of the content folder (nothing was made):\n  "
                        + "\n  ".join(faults))
    missing = [p for p in LINUX_PROGRAMS if not (programs / p).is_file()]
    if missing:
        raise DiscError(f"no {' and no '.join(missing)} in {programs}: name the kit's bin/ folder with --programs")


def check_root(content, s):
    """The root's names made from the settings must be free in the content folder."""
    taken = {entry.name.lower(): entry for entry in content.iterdir()}
    for name in (root.program_name(s), root.reader_page_name(s)):
        if name.lower() in taken:
            raise DiscError(f"{taken[name.lower()]}: the disc's root takes this name "
                            "(made from the settings' title and language): rename or remove it")


def same(a, b):
    return b.exists() and a.samefile(b)


def check_sample(conf, content, allowed):
    if same(content, SAMPLE_CONTENT) and not same(conf, SAMPLE_SETTINGS) and not allowed:
        raise DiscError(f"{content} is the sample disc's content, and {conf} another conference's "
                        "settings: name your content folder, or give --sample-content to mix them")


def lay_out(conf, s, content, programs, folder):
    """The disc folder: the content with the pages of the paper table, the look, the programs."""
    made = proceedings.lay_out(conf, content, folder, say=log.info)
    for note in made.notes if made else ():
        log.info("Note: %s", note)
    browser_pages.add_browser_links(folder / "html", made.files if made else ())
    look = make_artwork.artwork(conf)
    look.pop("anais.gresource.xml", None)  # the build's list, nothing the program reads
    make_artwork.write(look, folder / "look")
    for name in LINUX_PROGRAMS + (ARM_PROGRAMS if has_arm_programs(programs) else ()):
        shutil.copy2(programs / name, folder / name)
    script = folder / "autorun.sh"
    template = Path(root.__file__).with_name("autorun.sh").read_text(encoding="utf-8")
    script.write_text(root.autorun_sh(s, template), encoding="utf-8")
    script.chmod(0o755)
    windows = programs / WINDOWS_PROGRAM
    program = root.program_name(s) if windows.is_file() else None
    if program:
        shutil.copy2(windows, folder / program)
        watcher = programs / WINDOWS_WATCHER
        if watcher.is_file():
            shutil.copy2(watcher, folder / WINDOWS_WATCHER)
    return look["pictures/anais.ico"], program


def has_arm_programs(programs):
    return all((programs / name).is_file() for name in ARM_PROGRAMS)


def check_links(s, folder):
    if links.check(s, str(folder)):
        raise DiscError("mend the links named above in the content folder's pages, then run it again")


def show(folder):
    """The program on the laid-out folder, on this desktop, until it is closed."""
    log.info("== The menu of %s (close it to end the preview)", folder)
    subprocess.run([str(folder / "anais")], cwd=folder)


def make_sheet(conf, folder, sheet):
    try:
        preview_sheet.make(str(conf), str(folder), str(sheet))
    except preview_sheet.PreviewError as e:
        raise DiscError(f"the program did not show its pages for the preview: {e}") from e


def root_files(s, icon, program):
    """(name, bytes, executable) of the files the disc's root gets beside the folder's."""
    extra = [("anais.ico", icon, False), (root.reader_page_name(s), root.reader_page(s).encode(), False)]
    if program:
        extra.append(("autorun.inf", root.autorun_inf(s, program).encode("utf-16"), False))
    return extra


def write_image(out, s, folder, extra, written):
    """The image, written beside `out` and renamed: a fault leaves no file and an earlier image as it was."""
    partial = out.with_name(out.name + ".part")
    try:
        image.write(str(partial), s.name, str(folder), hidden=root.HIDDEN, runnable=root.RUNNABLE,
                    extra=extra, progress=written)
        partial.replace(out)
    finally:
        if partial.exists():
            partial.unlink()


def made(out, s, kind):
    if kind == "usb":
        log.info("Folder for a USB stick: %s (volume %s): copy what it holds to the stick's top folder", out, s.name)
    elif kind == "zip":
        log.info("ZIP: %s (%.1f MiB)", out, out.stat().st_size / 1048576)
    else:
        log.info("Disc image: %s (volume %s, %.1f MiB)", out, s.name, out.stat().st_size / 1048576)


def make(args, report=None):
    """Makes the disc of the settings and the content folder of `args` (main()'s options);
    report(fraction, step) is told how far it has come. Returns what it made."""
    kind = "usb" if args.usb else "zip" if args.zip else "iso"
    step = report or (lambda fraction, text: None)
    if args.output is None and not args.preview and not args.content.is_dir():
        raise DiscError(f"'{args.content}' is no content folder: give the settings file, the content "
                        "folder and the image, as in 'make_disc conference.toml content/ out.iso'")
    if (args.output is None) != args.preview:
        raise DiscError("name the image file, or give --preview and no image file")
    conf, content, programs = args.settings.absolute(), args.content.absolute(), args.programs.absolute()
    out = args.output.absolute() if args.output else None
    sheet = args.sheet.absolute() if args.sheet else None
    if not conf.is_file():
        raise DiscError(f"no settings file '{args.settings}'")
    if not content.is_dir():
        raise DiscError(f"no content folder '{args.content}'")
    if out and out.is_dir() and kind != "usb":
        raise DiscError(f"'{args.output}' is a folder: name the image file, e.g. '{args.output}/anais.iso'")
    log.info("== Names of %s", content)
    step(0.0, "names")
    check_names(content, programs)
    s = settings_file.load(str(conf))
    check_sample(conf, content, args.sample_content)
    check_root(content, s)
    if not (content / CLICK_SOUND).is_file():
        log.info("Note: no click sound %s: the menu plays the desktop's own", content / CLICK_SOUND)
    work = None
    folder = args.folder.absolute() if args.folder else None
    if folder is None:
        # Beside the image: the same file system, so that the content's files are hard links.
        work = Path(tempfile.mkdtemp(prefix=".anais-disc-", dir=out.parent if out else None))
        folder = work / "disc"
    try:
        log.info("== Disc folder %s", folder)
        step(0.05, "folder")
        icon, program = lay_out(str(conf), s, content, programs, folder)
        log.info("== Links")
        step(0.3, "links")
        check_links(s, folder)
        if args.preview and sheet is None and os.environ.get("DISPLAY"):
            show(folder)
        elif args.preview or sheet:
            log.info("== Preview sheet")
            make_sheet(conf, folder, sheet or Path("preview.png").absolute())
        if args.preview:
            return None
        log.info({"usb": "== Folder for a USB stick", "zip": "== ZIP"}.get(kind, "== Image"))
        extra = root_files(s, icon, program)

        def written(fraction):
            step(0.4 + 0.6 * fraction, kind)
        if kind == "usb":
            usb.write_folder(str(folder), extra, str(out), written, root.RUNNABLE)
        elif kind == "zip":
            usb.write_zip(str(folder), extra, str(out), written, root.RUNNABLE)
        else:
            write_image(out, s, folder, extra, written)
    finally:
        if work:
            shutil.rmtree(work, ignore_errors=True)
    step(1.0, "done")
    made(out, s, kind)
    if not program:
        log.info("No %s in %s: the image starts the menu on Linux only.", WINDOWS_PROGRAM, programs)
    if not has_arm_programs(programs):
        log.info("No %s in %s: on 64-bit ARM Linux the image opens its pages in the browser.", ARM_PROGRAMS[0],
                 programs)
    return out


# What stops a disc: each says what to change.
FAULTS = (DiscError, settings_file.SettingsError, proceedings.ProceedingsError, pages.TemplateError,
          pictures.ArtworkError, image.ImageError, usb.UsbError, OSError)


def fault_lines(e):
    """The lines that tell a fault of FAULTS or a table's."""
    return list(e.faults) if isinstance(e, table.TableError) else [str(e)]


def studio_main(argv):
    parser = argparse.ArgumentParser(prog="make_disc --studio", description=(
        "Opens the disc studio in the web browser: the conference's settings, paper table, "
        "checks and disc, in a page"))
    parser.add_argument("--studio", action="store_true", required=True)
    parser.add_argument("--no-browser", action="store_true", help="print the address, open no browser")
    parser.add_argument("--port", type=int, default=0, help="the port on 127.0.0.1 (0: any free one)")
    parser.add_argument("--programs", type=Path, default=PROGRAMS,
                        help="the folder of the menu's programs (the kit's bin/)")
    parser.add_argument("folder", nargs="?", default=os.path.join(os.path.expanduser("~"), "Conference disc"),
                        help="the conference's folder: conference.toml and content/ (a new one is offered)")
    args = parser.parse_args(argv)
    from .studio import server
    progress.show()
    try:
        return server.serve(args.folder, args.port, browser=not args.no_browser, programs=args.programs)
    except OSError as e:
        print(f"make_disc: the studio cannot start: {e}", file=sys.stderr)
        return 1


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    if "--studio" in argv:
        return studio_main(argv)
    parser = argparse.ArgumentParser(prog="make_disc", description=__doc__.strip().splitlines()[0])
    parser.add_argument("--programs", type=Path, default=PROGRAMS,
                        help="the folder of anais, anais-watcher, anais-aarch64, anais-aarch64-watcher "
                             "and anais.exe (the kit's bin/)")
    parser.add_argument("--folder", type=Path, help="keep the laid-out disc folder there")
    parser.add_argument("--sample-content", action="store_true",
                        help="allow a conference's settings with the sample disc's content")
    parser.add_argument("--preview", action="store_true", help="show the menu, or make a sheet; no image")
    parser.add_argument("--sheet", type=Path, help="the preview sheet (PNG): with an image, made beside it")
    kinds = parser.add_mutually_exclusive_group()
    kinds.add_argument("--usb", action="store_true", help="OUTPUT is a folder to copy to a USB stick")
    kinds.add_argument("--zip", action="store_true", help="OUTPUT is a ZIP of the disc, for a web download")
    parser.add_argument("settings", type=Path, help="conference.toml")
    parser.add_argument("content", type=Path, help="the content folder: html/, sons/ and the documents")
    parser.add_argument("output", type=Path, nargs="?",
                        help="the image file (.iso); with --usb a folder, with --zip the ZIP")
    args = parser.parse_args(argv)
    progress.show()
    try:
        make(args)
    except FAULTS + (table.TableError,) as e:
        for line in fault_lines(e):
            print(f"make_disc: {line}", file=sys.stderr)
        print("make_disc: no image written", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
