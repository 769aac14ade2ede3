"""Makes a conference's disc image with ready executables: no compiler, no root, no network.

    make_disc [--programs FOLDER] [--folder FOLDER] [--sample-content]
              conference.toml CONTENT_FOLDER OUTPUT.iso
    make_disc --preview [--sheet OUTPUT.png] [...] conference.toml CONTENT_FOLDER
    make_disc --usb|--zip [...] conference.toml CONTENT_FOLDER OUTPUT
    make_disc --studio [--no-browser] [--port N] [CONFERENCE_FOLDER]

FOLDER holds anais, anais-watcher and anais.exe (the kit's bin/ by default). The content
folder's names are checked first against every rule of the image; then the settings, the
click sound, the artwork (written as the disc's look folder, which the executables read),
the pages from the paper table, the links; then the image is written. --folder keeps the
laid-out disc folder there (a preview runs the program on it); --sample-content allows a
conference's settings with the sample disc's content. --usb makes a folder to copy to a
USB stick instead of the image, --zip a ZIP for a web download. --studio opens the disc
studio in the web browser (studio/). --preview makes no image: it
lays out the disc folder and runs the program on it, on this desktop, or without one (or
with --sheet) into a preview sheet on a silent desktop (preview/sheet.py). A fault
stops it: no image is written. Needs python3-pil, python3-pycdlib and the DejaVu fonts (the kit carries them).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from . import image, settings as settings_file, usb
from .artwork import make as make_artwork, pictures
from .checks import links
from .layout import browser_pages, names, root
from .papers import table
from .places import PROGRAMS, SAMPLE_CONTENT, SAMPLE_SETTINGS
from .preview import sheet as preview_sheet
from .proceedings import disc as proceedings, pages

CLICK_SOUND = os.path.join("sons", "Fx0003.wav")
LINUX_PROGRAMS = ("anais", "anais-watcher")
WINDOWS_PROGRAM = "anais.exe"
# Names the image's own root files take, in small letters.
RESERVED = {name.lower() for name in root.OWN} | {WINDOWS_PROGRAM}


class DiscError(Exception):
    pass


def say(text):
    print(text, flush=True)


def check_names(content, programs):
    faults = names.faults(content, RESERVED)
    if faults:
        raise DiscError("the image cannot hold these names of the content folder (nothing was made):\n  "
                        + "\n  ".join(faults))
    missing = [p for p in LINUX_PROGRAMS if not os.path.isfile(os.path.join(programs, p))]
    if missing:
        raise DiscError(f"no {' and no '.join(missing)} in {programs}: name the kit's bin/ folder with --programs")


def check_root(content, s):
    """The root's names made from the settings must be free in the content folder."""
    taken = {name.lower(): name for name in os.listdir(content)}
    for name in (root.program_name(s), root.reader_page_name(s)):
        if name.lower() in taken:
            raise DiscError(f"{os.path.join(content, taken[name.lower()])}: the disc's root takes this name "
                            "(made from the settings' title and language): rename or remove it")


def same(a, b):
    return os.path.exists(b) and os.path.samefile(a, b)


def check_sample(conf, content, allowed):
    if same(content, SAMPLE_CONTENT) and not same(conf, SAMPLE_SETTINGS) and not allowed:
        raise DiscError(f"{content} is the sample disc's content, and {conf} another conference's "
                        "settings: name your content folder, or give --sample-content to mix them")


def lay_out(conf, s, content, programs, folder):
    """The disc folder: the content with the pages of the paper table, the look, the programs."""
    proceedings.lay_out(conf, content, folder, say=say)
    browser_pages.add_browser_links(os.path.join(folder, "html"))
    look = make_artwork.artwork(conf)
    look.pop("anais.gresource.xml", None)  # the build's list, nothing the program reads
    make_artwork.write(look, os.path.join(folder, "look"))
    for name in LINUX_PROGRAMS:
        shutil.copy2(os.path.join(programs, name), os.path.join(folder, name))
    script = os.path.join(folder, "autorun.sh")
    template = Path(root.__file__).with_name("autorun.sh").read_text(encoding="utf-8")
    with open(script, "w", encoding="utf-8") as f:
        f.write(root.autorun_sh(s, template))
    os.chmod(script, 0o755)
    windows = os.path.join(programs, WINDOWS_PROGRAM)
    program = root.program_name(s) if os.path.isfile(windows) else None
    if program:
        shutil.copy2(windows, os.path.join(folder, program))
    return look["pictures/anais.ico"], program


def root_files(s, icon, program):
    """(name, bytes, executable) of the files the disc's root gets beside the folder's."""
    extra = [("anais.ico", icon, False), (root.reader_page_name(s), root.reader_page(s).encode(), False)]
    if program:
        extra.append(("autorun.inf", root.autorun_inf(s, program).encode("utf-16"), False))
    return extra


def check_links(s, folder):
    if links.check(s, folder):
        raise DiscError("mend the links named above in the content folder's pages, then run it again")


def preview(conf, folder, sheet):
    """The program on the laid-out folder: on this desktop until it is closed, or into a sheet."""
    if sheet is None and os.environ.get("DISPLAY"):
        say(f"== The menu of {folder} (close it to end the preview)")
        subprocess.run([os.path.join(folder, "anais")], cwd=folder)
        return
    try:
        preview_sheet.make(conf, folder, os.path.abspath(sheet or "preview.png"))
    except preview_sheet.PreviewError as e:
        raise DiscError(f"the program did not show its pages for the preview: {e}") from e


def write_image(out, s, folder, extra, progress):
    partial = out + ".part"
    try:
        image.write(partial, s.name, folder, hidden=root.HIDDEN, extra=extra, progress=progress)
        os.replace(partial, out)
    finally:
        if os.path.exists(partial):
            os.remove(partial)


def made(out, s, kind):
    if kind == "usb":
        say(f"Folder for a USB stick: {out} (volume {s.name}): copy what it holds to the stick's top folder")
    elif kind == "zip":
        say(f"ZIP: {out} ({os.path.getsize(out) / 1048576:.1f} MiB)")
    else:
        say(f"Disc image: {out} (volume {s.name}, {os.path.getsize(out) / 1048576:.1f} MiB)")


def make(args, progress=None):
    """Makes the disc of the settings and the content folder of `args` (main()'s options);
    progress(fraction, step) is told how far it has come. Returns what it made."""
    kind = "usb" if args.usb else "zip" if args.zip else "iso"
    step = progress or (lambda fraction, text: None)
    if args.output is None and not args.preview and not os.path.isdir(args.content):
        raise DiscError(f"'{args.content}' is no content folder: give the settings file, the content "
                        "folder and the image, as in 'make_disc conference.toml content/ out.iso'")
    if (args.output is None) != args.preview:
        raise DiscError("name the image file, or give --preview and no image file")
    conf, content = os.path.abspath(args.settings), os.path.abspath(args.content)
    out = os.path.abspath(args.output) if args.output else None
    programs = os.path.abspath(args.programs)
    if not os.path.isfile(conf):
        raise DiscError(f"no settings file '{args.settings}'")
    if not os.path.isdir(content):
        raise DiscError(f"no content folder '{args.content}'")
    if out and os.path.isdir(out) and kind != "usb":
        raise DiscError(f"'{args.output}' is a folder: name the image file, e.g. '{args.output}/anais.iso'")
    say(f"== Names of {content}")
    step(0.0, "names")
    check_names(content, programs)
    s = settings_file.load(conf)
    check_sample(conf, content, args.sample_content)
    check_root(content, s)
    if not os.path.isfile(os.path.join(content, CLICK_SOUND)):
        say(f"Note: no click sound {os.path.join(content, CLICK_SOUND)}: the menu plays the desktop's own")
    work = None
    folder = os.path.abspath(args.folder) if args.folder else None
    if folder is None:
        # Beside the image: the same file system, so that the content's files are hard links.
        work = tempfile.mkdtemp(prefix=".anais-disc-", dir=os.path.dirname(out) if out else None)
        folder = os.path.join(work, "disc")
    try:
        say(f"== Disc folder {folder}")
        step(0.05, "folder")
        icon, program = lay_out(conf, s, content, programs, folder)
        say("== Links")
        step(0.3, "links")
        check_links(s, folder)
        if args.preview:
            preview(conf, folder, args.sheet)
            return None
        say({"usb": "== Folder for a USB stick", "zip": "== ZIP"}.get(kind, "== Image"))
        extra = root_files(s, icon, program)

        def written(fraction):
            step(0.4 + 0.6 * fraction, kind)
        if kind == "usb":
            usb.write_folder(folder, extra, out, written)
        elif kind == "zip":
            usb.write_zip(folder, extra, out, written)
        else:
            write_image(out, s, folder, extra, written)
    finally:
        if work:
            shutil.rmtree(work, ignore_errors=True)
    step(1.0, "done")
    made(out, s, kind)
    if not program:
        say(f"No {WINDOWS_PROGRAM} in {programs}: the image starts the menu on Linux only.")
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
    parser.add_argument("--programs", default=str(PROGRAMS))
    parser.add_argument("folder", nargs="?", default=os.path.join(os.path.expanduser("~"), "Conference disc"),
                        help="the conference's folder: conference.toml and content/ (a new one is offered)")
    args = parser.parse_args(argv)
    from .studio import server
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
    parser.add_argument("--programs", default=str(PROGRAMS))
    parser.add_argument("--folder")
    parser.add_argument("--sample-content", action="store_true")
    parser.add_argument("--preview", action="store_true")
    parser.add_argument("--sheet")
    kinds = parser.add_mutually_exclusive_group()
    kinds.add_argument("--usb", action="store_true", help="OUTPUT is a folder to copy to a USB stick")
    kinds.add_argument("--zip", action="store_true", help="OUTPUT is a ZIP of the disc, for a web download")
    parser.add_argument("settings")
    parser.add_argument("content")
    parser.add_argument("output", nargs="?")
    args = parser.parse_args(argv)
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
