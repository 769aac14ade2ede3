"""Makes a conference's disc image with ready executables: no compiler, no root, no network.

    make_disc [--programs FOLDER] [--folder FOLDER] [--sample-content]
              conference.toml CONTENT_FOLDER OUTPUT.iso
    make_disc --preview [--sheet OUTPUT.png] [...] conference.toml CONTENT_FOLDER

FOLDER holds anais, anais-watcher and anais.exe (the kit's bin/ by default). The content
folder's names are checked first against every rule of the image; then the settings, the
click sound, the artwork (written as the disc's look folder, which the executables read),
the pages from the paper table, the links; then the image is written. --folder keeps the
laid-out disc folder there (a preview runs the program on it); --sample-content allows a
conference's settings with the sample disc's content. --preview makes no image: it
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

from . import image, settings as settings_file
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
    made = proceedings.lay_out(conf, content, folder)
    for note in made.notes if made else ():
        say(f"Note: {note}")
    browser_pages.add_browser_links(os.path.join(folder, "html"), made.files if made else ())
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


def make(args):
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
    if out and os.path.isdir(out):
        raise DiscError(f"'{args.output}' is a folder: name the image file, e.g. '{args.output}/anais.iso'")
    say(f"== Names of {content}")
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
        icon, program = lay_out(conf, s, content, programs, folder)
        say("== Links")
        check_links(s, folder)
        if args.preview:
            preview(conf, folder, args.sheet)
            return
        say("== Image")
        extra = [("anais.ico", icon, False), (root.reader_page_name(s), root.reader_page(s).encode(), False)]
        if program:
            extra.append(("autorun.inf", root.autorun_inf(s, program).encode("utf-16"), False))
        partial = out + ".part"
        try:
            image.write(partial, s.name, folder, hidden=root.HIDDEN, extra=extra)
            os.replace(partial, out)
        finally:
            if os.path.exists(partial):
                os.remove(partial)
    finally:
        if work:
            shutil.rmtree(work, ignore_errors=True)
    size = os.path.getsize(out) / 1048576
    say(f"Disc image: {out} (volume {s.name}, {size:.1f} MiB)")
    if not program:
        say(f"No {WINDOWS_PROGRAM} in {programs}: the image starts the menu on Linux only.")


def main(argv=None):
    parser = argparse.ArgumentParser(prog="make_disc", description=__doc__.strip().splitlines()[0])
    parser.add_argument("--programs", default=str(PROGRAMS))
    parser.add_argument("--folder")
    parser.add_argument("--sample-content", action="store_true")
    parser.add_argument("--preview", action="store_true")
    parser.add_argument("--sheet")
    parser.add_argument("settings")
    parser.add_argument("content")
    parser.add_argument("output", nargs="?")
    args = parser.parse_args(argv)
    try:
        make(args)
    except (DiscError, settings_file.SettingsError, proceedings.ProceedingsError,
            pages.TemplateError, pictures.ArtworkError, image.ImageError, OSError) as e:
        print(f"make_disc: {e}", file=sys.stderr)
        print("make_disc: no image written", file=sys.stderr)
        return 1
    except table.TableError as e:
        for fault in e.faults:
            print(f"make_disc: {fault}", file=sys.stderr)
        print("make_disc: no image written", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
