"""The studio's JSON interface over the disc tools that the command line uses: the
conference's state, its settings written back to its file, the menu's preview drawn by
the artwork's own code, the paper table as read, the checks, and the builds."""
import argparse
import collections
import html
import io
import json
import os
import shutil
import subprocess
import sys
import threading
import time
import traceback
from pathlib import Path

from .. import maker as make_disc, settings as settings_file, toml
from ..artwork import main_window, pictures
from ..checks import links as check_links, pages as check_pages
from ..layout import names
from ..papers import table
from ..proceedings import disc as proceedings, pages as made_pages
from . import new, tomledit

Picture = collections.namedtuple("Picture", "data")
FIELDS = {
    None: ("name", "language", "logo", "footer"),
    "header": settings_file.HEADER_TEXTS,
    "colours": ("header",) + settings_file.COLOURS,
    "labels": settings_file.LABELS,
    "hints": settings_file.HINTS,
}
PAGE_ENDINGS = (".htm", ".html")
TABLE_ENDINGS = (".csv", ".tsv", ".txt", ".xlsx", ".bib")
LOGO_ENDINGS = tuple(settings_file.LOGO_KINDS)
# The contrast the menu's labels need: normal text, as WCAG 2 asks.
LABEL_CONTRAST = 4.5
BUILDS = ("iso", "usb", "zip")


class StudioError(Exception):
    pass


def page_charset(path):
    """The charset a page of the content folder is served with: UTF-8 where it is, else
    Windows-1252, as the menu's viewers read such pages."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        data.decode("utf-8")
        return "utf-8"
    except UnicodeDecodeError:
        return "windows-1252"


def safe_name(name, endings):
    """A file name from an upload, its folder parts and unsafe characters left out."""
    base = os.path.basename(name.replace("\\", "/"))
    base = "".join(c for c in base if c not in names.FORBIDDEN and ord(c) >= 32).strip(" .")
    if not base or not base.lower().endswith(endings):
        raise StudioError(f"'{name}': the file must end in {', '.join(endings)}")
    return base


class Job:
    """A build running in its own thread, and how far it has come."""

    def __init__(self, kind):
        self.kind, self.fraction, self.step = kind, 0.0, "start"
        self.error, self.result, self.done = None, None, False

    def state(self):
        return dict(kind=self.kind, fraction=round(self.fraction, 3), step=self.step,
                    error=self.error, result=self.result, done=self.done)


class Studio:
    def __init__(self, folder, programs):
        self.folder = folder
        self.conf = os.path.join(folder, new.SETTINGS)
        self.content = os.path.join(folder, new.CONTENT)
        self.programs = programs
        self.lock = threading.Lock()
        self.job = None
        self.pictures = {}
        self.picture_key = None
        self.made_key = None

    # --- places ---

    def build_folder(self):
        return os.path.join(self.folder, "build")

    def preview_folder(self):
        return os.path.join(self.build_folder(), ".preview")

    def content_file(self, relative, inside):
        """A file of the disc as the preview shows it: a made page of the paper table, or
        the content folder's file."""
        with self.lock:
            self.made_pages()
        made = inside(self.preview_folder(), relative)
        if os.path.isfile(made):
            return made
        return inside(self.content, relative)

    # --- the dispatch ---

    def call(self, method, name, arguments, data):
        handler = getattr(self, f"{method.lower()}_{name}", None) if name.isalpha() else None
        if handler is None:
            raise StudioError(f"no such request: {method} {name}")
        with self.lock:
            return handler(arguments, data) if method == "POST" else handler(arguments)

    # --- the conference ---

    def raw(self):
        with open(self.conf, "rb") as f:
            return toml.load(f)

    def get_state(self, _=None):
        state = dict(folder=self.folder, languages=new.LANGUAGES, exists=os.path.isfile(self.conf),
                     building=bool(self.job and not self.job.done))
        if not state["exists"]:
            state["empty"] = not (os.path.isdir(self.folder) and os.listdir(self.folder))
            return state
        try:
            data = self.raw()
        except (OSError, UnicodeDecodeError, toml.TOMLDecodeError) as e:
            state["error"] = f"{self.conf}: cannot be read: {e}"
            return state
        state["settings"] = self.form(data)
        state["pages"] = self.page_names()
        state["error"] = self.settings_fault()
        return state

    def form(self, data):
        """The settings' entries as the form shows them."""
        values = {}
        for table_name, keys in FIELDS.items():
            source = data if table_name is None else data.get(table_name, {})
            for key in keys:
                value = source.get(key) if isinstance(source, dict) else None
                values[f"{table_name}.{key}" if table_name else key] = value
        named = proceedings.paper_table(self.conf, data) if data.get("papers") else None
        values["papers.file"] = os.path.relpath(named[0], self.folder).replace(os.sep, "/") if named else ""
        values["papers.columns"] = named[1] if named else {}
        values["sections"] = [dict(label=s.get("label", ""), page=s.get("page", ""), hint=s.get("hint", ""),
                                   keep_viewer=bool(s.get("keep_viewer")), papers=bool(s.get("papers")))
                              for s in data.get("section", []) if isinstance(s, dict)]
        return values

    def settings_fault(self):
        try:
            s = settings_file.load(self.conf)
            pictures.bar(s)
        except (settings_file.SettingsError, pictures.ArtworkError) as e:
            return str(e)
        return None

    def page_names(self):
        found = []
        pages_folder = os.path.join(self.content, "html")
        for parent, dirs, files in os.walk(pages_folder):
            dirs.sort()
            for name in sorted(files):
                if name.lower().endswith(PAGE_ENDINGS):
                    found.append(os.path.relpath(os.path.join(parent, name), pages_folder).replace(os.sep, "/"))
        return found

    def post_new(self, _, data):
        language = data.decode("utf-8", "replace").strip()
        try:
            new.create(self.folder, language)
        except new.NewError as e:
            raise StudioError(str(e)) from e
        return self.get_state()

    # --- the settings written back ---

    def write_settings(self, text):
        """Writes the settings if they load and draw; else keeps the file as it was and
        says why."""
        partial = os.path.join(self.folder, "." + new.SETTINGS + ".part")
        with open(partial, "w", encoding="utf-8", newline="") as f:
            f.write(text)
        try:
            s = settings_file.load(partial)
            pictures.bar(s)
            pictures.load_logo(s.logo)
        except (settings_file.SettingsError, pictures.ArtworkError) as e:
            os.remove(partial)
            return str(e).replace(partial, self.conf)
        os.replace(partial, self.conf)
        return None

    def post_settings(self, _, data):
        """{"changes": {"table.key" or "key": value}, "sections": [{"origin": n or null,
        "label", "page", "hint", "keep_viewer", "papers"}] or absent}."""
        request = _json(data)
        changes = {}
        for name, value in request.get("changes", {}).items():
            table_name, _, key = name.rpartition(".")
            if key not in FIELDS.get(table_name or None, ()):
                raise StudioError(f"'{name}' is no entry of the settings")
            changes[(table_name or None, key)] = value
        sections = None
        if "sections" in request:
            sections = [(s.get("origin"), section_values(s)) for s in request["sections"]]
        with open(self.conf, encoding="utf-8") as f:
            text = f.read()
        try:
            result = tomledit.edit(text, changes, sections)
        except tomledit.EditError as e:
            raise StudioError(f"{self.conf}: {e}") from e
        fault = self.write_settings(result)
        if sections is not None and fault is None:
            self.add_section_pages(request["sections"])
        state = self.get_state()
        state["refused"] = fault
        return state

    def add_section_pages(self, sections):
        """A new section's page, from the starter page, where the content folder lacks it.
        The settings were written: each page is a path inside html/ (settings.py's rule)."""
        s = settings_file.load(self.conf)
        for section, entry in zip(s.sections, sections):
            path = os.path.join(self.content, "html", *section.page.split("/"))
            if entry.get("origin") is None and section.page.lower().endswith(PAGE_ENDINGS) \
                    and not os.path.exists(path):
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8", newline="\n") as f:
                    f.write(new.section_page(s.language, section.label))

    def post_logo(self, arguments, data):
        """A logo chosen in the form: kept in the conference's folder if it is a picture."""
        name = safe_name(arguments.get("name", ""), LOGO_ENDINGS)
        path = os.path.join(self.folder, name)
        partial = os.path.join(self.folder, "." + name + ".part")
        with open(partial, "wb") as f:
            f.write(data)
        try:
            pictures.load_logo(partial)
        except pictures.ArtworkError as e:
            os.remove(partial)
            raise StudioError(str(e).replace(partial, name)) from e
        os.replace(partial, path)
        return self.post_settings({}, _dumps({"changes": {"logo": name}}))

    # --- the preview ---

    def drawn(self):
        """{name: PNG} of the main window's background and its bar buttons' over pictures,
        and the buttons, drawn from the settings file as the disc's artwork is."""
        key = _stamp(self.conf)
        if key != self.picture_key:
            s = settings_file.load(self.conf)
            logo = pictures.load_logo(s.logo)
            label_font, bar = pictures.bar(s)
            buttons = main_window.controls(s, bar)
            background = pictures.background(s, logo, buttons, label_font, 1)
            palette = pictures.Palette(s.colours)
            drawn = {"background": _png(background)}
            for b in buttons:
                if b.kind == "bar":
                    r = b.rect
                    up = background.crop((r.left, r.top, r.left + r.width, r.top + r.height))
                    drawn[b.name] = _png(pictures.over_picture(up, b, label_font, palette, 1))
            self.pictures = dict(drawn=drawn, buttons=buttons, version=int(time.time() * 1000))
            self.picture_key = key
        return self.pictures

    def get_preview(self, _):
        try:
            drawn = self.drawn()
        except (settings_file.SettingsError, pictures.ArtworkError) as e:
            return {"error": str(e)}
        buttons = [dict(name=b.name, kind=b.kind, label=b.label, hint=b.hint, page=b.page,
                        rect=list(b.rect), over=b.name in drawn["drawn"])
                   for b in drawn["buttons"] if b.kind != "switch"]
        return dict(version=drawn["version"], size=main_window.WINDOW_SIZE, viewer=list(main_window.VIEWER),
                    browser=list(main_window.BROWSER), buttons=buttons)

    def get_picture(self, arguments):
        try:
            return Picture(self.drawn()["drawn"][arguments.get("name", "")])
        except KeyError as e:
            raise StudioError("no such picture") from e
        except (settings_file.SettingsError, pictures.ArtworkError) as e:
            raise StudioError(str(e)) from e

    def made_pages(self):
        """The pages of the paper table, written to the preview folder when the settings,
        the table or the templates changed; None when there are none."""
        try:
            named = proceedings.paper_table(self.conf, self.raw())
        except (OSError, proceedings.ProceedingsError, toml.TOMLDecodeError):
            named = None
        key = (_stamp(self.conf), named and _stamp(named[0]),
               _stamp(os.path.join(self.content, "templates")))
        if key == self.made_key:
            return
        folder = self.preview_folder()
        if os.path.lexists(folder):
            shutil.rmtree(folder)
        self.made_key = key
        try:
            made = proceedings.made_files(self.conf, self.content)
        except (settings_file.SettingsError, proceedings.ProceedingsError, made_pages.TemplateError,
                table.TableError, OSError) as e:
            self.unmade_page(e)
            return
        if made:
            for relative, data in made[2].items():
                path = os.path.join(folder, "html", *relative.split("/"))
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(data)

    def unmade_page(self, fault):
        """In the preview, the papers section's page says why the table made none."""
        try:
            page, _ = proceedings.papers_section(settings_file.load(self.conf))
        except (settings_file.SettingsError, proceedings.ProceedingsError):
            return
        path = os.path.join(self.preview_folder(), "html", *page.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        lines = make_disc.fault_lines(fault) if isinstance(fault, table.TableError) else [str(fault)]
        with open(path, "w", encoding="utf-8") as f:
            f.write('<!DOCTYPE html>\n<html lang="en">\n<head><meta charset="utf-8"><title>Papers</title></head>\n'
                    '<body style="font-family: sans-serif; font-size: 13px">\n<h1 style="font-size: 16px">The papers\' '
                    'pages are made from the paper table</h1>\n<p>Mend what is named below (the studio\'s Paper '
                    'table tab shows each row):</p>\n<ul>\n'
                    + "".join(f"<li>{html.escape(line)}</li>\n" for line in lines[:50]) + "</ul>\n</body>\n</html>\n")

    # --- the paper table ---

    def get_table(self, _):
        try:
            named = proceedings.paper_table(self.conf, self.raw())
        except proceedings.ProceedingsError as e:
            return {"error": str(e)}
        if named is None:
            return {"file": None}
        path, columns = named
        result = dict(file=os.path.relpath(path, self.folder).replace(os.sep, "/"), columns=columns,
                      fields=list(table.COLUMNS), required=list(table.REQUIRED))
        try:
            reading = table.read(path, self.content, columns)
        except table.TableError as e:
            result.update(error="\n".join(e.faults), header=self.header_of(path))
            return result
        by_row = collections.defaultdict(list)
        general = []
        for fault in reading.faults:
            (by_row[fault.row] if fault.row in reading.rows else general).append(
                dict(column=fault.column, text=fault.text.split(": ", 1)[-1]))
        rows = [dict(row=n, values=values, faults=by_row.get(n, [])) for n, values in reading.rows.items()]
        result.update(rows=rows, faults=general, count=len(reading.papers), unused=reading.unused,
                      notes=reading.notes, left=table.documents_left(reading, self.content),
                      header=self.header_of(path), faulty=len(reading.faults))
        return result

    def header_of(self, path):
        """The table's column names with the column each gives, for the mapping."""
        try:
            grid = table.header(path)
        except (table.TableError, OSError):
            return []
        fields, _, _ = table.column_fields(grid, self.columns())
        return [dict(name=n, field=f) for n, f in zip(grid, fields)]

    def columns(self):
        named = proceedings.paper_table(self.conf, self.raw())
        return named[1] if named else {}

    def post_table(self, arguments, data):
        """A paper table as exported: saved in the conference's folder, named in the settings."""
        name = safe_name(arguments.get("name", ""), TABLE_ENDINGS)
        if name.lower().endswith(".txt"):
            name = name[:-4] + ".tsv"
        with open(os.path.join(self.folder, name), "wb") as f:
            f.write(data)
        self.set_papers({"file": name, "columns": self.columns()})
        return self.get_table({})

    def post_columns(self, _, data):
        mapping = _json(data)
        if not isinstance(mapping, dict) or not all(
                isinstance(v, str) and (not v or v in table.COLUMNS) for v in mapping.values()):
            raise StudioError("a column maps to one of " + ", ".join(table.COLUMNS))
        named = proceedings.paper_table(self.conf, self.raw())
        if not named:
            raise StudioError("no paper table yet: choose its file first")
        self.set_papers({"file": os.path.relpath(named[0], self.folder).replace(os.sep, "/"),
                         "columns": mapping})
        return self.get_table({})

    def set_papers(self, values):
        with open(self.conf, encoding="utf-8") as f:
            text = f.read()
        changes = {("papers", k): v for k, v in values.items()}
        if isinstance(self.raw().get("papers"), str):
            # papers = "x.csv" becomes a [papers] table, which holds the columns too.
            text = tomledit.edit(text, {(None, "papers"): None})
        try:
            result = tomledit.edit(text, changes)
        except tomledit.EditError as e:
            raise StudioError(f"{self.conf}: {e}") from e
        fault = self.write_settings(result)
        if fault:
            raise StudioError(fault)

    # --- the checks ---

    def get_checks(self, _):
        """Every fault and warning of the disc, each with where to mend it."""
        found = []

        def add(level, text, said=None, **goto):
            # The studio's own lines carry their text's name and values: the page words them.
            line = dict(level=level, text=text, goto=goto)
            if said:
                line.update(key=said[0], values=list(said[1:]))
            found.append(line)

        try:
            s = settings_file.load(self.conf)
            pictures.bar(s)
        except (settings_file.SettingsError, pictures.ArtworkError) as e:
            add("error", str(e), tab="settings", field=_settings_field(str(e)))
            return found
        for fault in names.faults(self.content, make_disc.RESERVED):
            add("error", fault, tab="files")
        try:
            make_disc.check_root(Path(self.content), s)
        except make_disc.DiscError as e:
            add("error", str(e), tab="files")
        if not os.path.isfile(os.path.join(self.content, make_disc.CLICK_SOUND)):
            add("note", f"no click sound {make_disc.CLICK_SOUND} in the content folder: the menu "
                "plays the desktop's own", ("checks.no_click", make_disc.CLICK_SOUND), tab="files")
        self.menu_colours(s, add)
        folder = os.path.join(self.build_folder(), ".check")
        try:
            proceedings.lay_out(self.conf, self.content, folder)
        except table.TableError as e:
            self.table_faults(add, e.faults)
            add("note", "the links and the pages are checked once the paper table has no fault",
                ("checks.after_table",), tab="papers")
            return found
        except (proceedings.ProceedingsError, made_pages.TemplateError, OSError) as e:
            add("error", str(e), tab="papers")
            return found
        checker = check_links.Checker(folder, s)
        count = checker.run()
        for p in checker.problems:
            where = f"{p.page}:{p.line}" if p.line else os.path.basename(p.page)
            if p.page == s.source:
                add("error", f"{p.link}: {p.what}", tab="settings", field="sections")
            else:
                add("error", f"{where}: {p.link}: {p.what}", tab="pages", page=p.page, line=p.line)
        for link in checker.dead:
            add("warning", f"{link.page}:{link.line}: {link.value}: a link that nothing opens (the menu "
                "opens the disc's files, web and mail links)", ("checks.dead", link.page, link.line, link.value),
                tab="pages", page=link.page, line=link.line)
        for page in check_pages.pages(folder):
            for w in check_pages.check_page(folder, page):
                relative = w.page.replace(os.sep, "/")
                add("warning", f"{relative}:{w.line}: {w.what}", tab="pages", page=relative, line=w.line)
        shutil.rmtree(folder, ignore_errors=True)
        add("summary", f"{count} pages, {checker.checked} links to the disc's files checked",
            ("checks.summary", count, checker.checked))
        return found

    def table_faults(self, add, faults):
        """Each fault of the paper table, leading to its row where it has one."""
        try:
            named = proceedings.paper_table(self.conf, self.raw())
            reading = table.read(named[0], self.content, named[1])
        except (table.TableError, proceedings.ProceedingsError, TypeError):
            reading = None
        if reading is None:
            for fault in faults:
                add("error", fault, tab="papers")
            return
        for fault in reading.faults:
            add("error", fault.text, tab="papers", row=fault.row if fault.row in reading.rows else None)

    def menu_colours(self, s, add):
        c = s.colours
        for text, back, what, key, field in (
                (c["text"], c["bar"], "the labels on the bar", "checks.bar_contrast", "colours.text"),
                (c["highlight_text"], c["highlight"], "the label under the pointer", "checks.pointer_contrast",
                 "colours.highlight_text")):
            ratio = check_pages.contrast(text, back)
            if ratio < LABEL_CONTRAST:
                colours = (check_pages.hex_colour(text), check_pages.hex_colour(back), f"{ratio:.2f}",
                           f"{LABEL_CONTRAST:g}")
                add("warning", "{}: {} on {}, a contrast of {}:1, {}:1 needed: make one lighter or darker".format(
                    what, *colours), (key, *colours), tab="settings", field=field)

    # --- the builds ---

    def outputs(self):
        s = settings_file.load(self.conf)
        build = self.build_folder()
        return {"iso": os.path.join(build, s.name + ".iso"), "usb": os.path.join(build, s.name + "-usb"),
                "zip": os.path.join(build, s.name + ".zip")}

    def post_build(self, arguments, _):
        kind = arguments.get("kind", "iso")
        if kind not in BUILDS:
            raise StudioError(f"'{kind}': build one of {', '.join(BUILDS)}")
        if self.job and not self.job.done:
            raise StudioError("a build is running: wait for it to end")
        try:
            out = self.outputs()[kind]
        except settings_file.SettingsError as e:
            raise StudioError(str(e)) from e
        os.makedirs(self.build_folder(), exist_ok=True)
        job = self.job = Job(kind)
        args = argparse.Namespace(settings=Path(self.conf), content=Path(self.content), output=Path(out),
                                  programs=Path(self.programs), folder=None, sample_content=False,
                                  preview=False, sheet=None, usb=kind == "usb", zip=kind == "zip")
        threading.Thread(target=self.run_build, args=(job, args), daemon=True).start()
        return job.state()

    def run_build(self, job, args):
        def report(fraction, step):
            job.fraction, job.step = fraction, step

        try:
            out = str(make_disc.make(args, report))
            name = os.path.basename(out)
            job.result = dict(path=out, name=name, download=None if job.kind == "usb" else name,
                              size=_size(out))
        except make_disc.FAULTS + (table.TableError,) as e:
            job.error = "\n".join(make_disc.fault_lines(e))
        except Exception as e:  # a fault of the tools themselves: the page must not wait for ever
            traceback.print_exc()
            job.error = f"the build failed ({e!r}); the studio's window shows where"
        finally:
            job.done = True

    def get_job(self, _):
        return self.job.state() if self.job else None

    def post_reveal(self, arguments, _):
        """Shows a build's result, or the content folder, in the system's file manager."""
        what = arguments.get("what", "")
        try:
            path = self.content if what == "content" else self.outputs()[what]
        except (KeyError, settings_file.SettingsError) as e:
            raise StudioError(f"nothing to show: '{what}'") from e
        if not os.path.exists(path):
            raise StudioError(f"{path} is not made yet")
        if sys.platform == "win32":
            command = ["explorer", "/select,", path]
        elif sys.platform == "darwin":
            command = ["open", "-R", path]
        else:
            command = ["xdg-open", path if os.path.isdir(path) else os.path.dirname(path)]
        try:
            subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        except OSError as e:
            raise StudioError(f"the file manager did not start ({e}): the file is {path}") from e
        return {"shown": path}


def section_values(s):
    """A section of the form as the entries of its [[section]] table (None: none)."""
    return {"label": s.get("label", ""), "page": s.get("page", ""), "hint": s.get("hint") or None,
            "keep_viewer": True if s.get("keep_viewer") else None, "papers": True if s.get("papers") else None}


def _settings_field(message):
    """The form's field a settings fault names: 'FILE: [colours] bar: ...' gives colours.bar."""
    entry = message.split(": ", 2)[1] if message.count(": ") >= 2 else ""
    if entry.startswith("[[section]]"):
        return "sections"
    if entry.startswith("["):
        table_name, _, key = entry[1:].partition("] ")
        return f"{table_name}.{key.split()[0]}" if key else table_name
    return entry.split()[0] if entry else ""


def _stamp(path):
    try:
        st = os.stat(path)
    except OSError:
        return None
    return (st.st_mtime_ns, st.st_size, st.st_ino)


def _png(img):
    out = io.BytesIO()
    img.convert("RGB").save(out, "PNG", compress_level=1)
    return out.getvalue()


def _size(path):
    if os.path.isfile(path):
        return os.path.getsize(path)
    return sum(os.path.getsize(os.path.join(p, f)) for p, _, files in os.walk(path) for f in files)


def _json(data):
    try:
        return json.loads(data.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as e:
        raise StudioError(f"not JSON: {e}") from e


def _dumps(value):
    return json.dumps(value).encode()
