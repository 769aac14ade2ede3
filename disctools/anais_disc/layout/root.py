"""The disc's root as a reader sees it: the program to start, named from the settings,
the pages folder and one page for readers whose machine will not run the program. The
other files of the root are hidden (the ISO 9660 and Joliet hidden flag)."""
import html
import re
import shlex

from . import names

# What the reader page and the drive's menu say, in the settings' language.
WORDS = {
    "pt": {"open": "Abrir {title}", "page": "Abrir no navegador",
           "text": "Se o menu não abrir, estas páginas abrem os mesmos anais no navegador:",
           "link": "Página inicial dos anais",
           "no_machine": "O menu deste disco não tem programa para o processador deste computador (%s): ele "
                         "funciona em PCs de 64 bits (x86_64) e em computadores ARM de 64 bits (aarch64), não nos "
                         "de 32 bits (armv7, i386). As páginas do disco foram abertas no navegador de internet.",
           "no_run": "O menu deste disco não pôde ser executado: esta cópia do disco perdeu a permissão de executar "
                     "os programas, ou está numa unidade que não permite executá-los. Copie o disco de novo, ou "
                     "execute sh autorun.sh a partir do próprio disco. As páginas do disco foram abertas no "
                     "navegador de internet.",
           "no_gtk": "O menu deste disco não pôde ser iniciado: falta neste computador a biblioteca GTK 3 "
                     "(pacote libgtk-3-0 no Debian e no Ubuntu, gtk3 no Fedora). As páginas do disco foram "
                     "abertas no navegador de internet.",
           "failed": "O menu deste disco não pôde ser iniciado ou terminou por uma falha (estado %s). "
                     "As páginas do disco foram abertas no navegador de internet."},
    "en": {"open": "Open {title}", "page": "Open in a browser",
           "text": "If the menu does not start, these pages open the same proceedings in the web browser:",
           "link": "The proceedings' home page",
           "no_machine": "The menu of this disc has no program for this computer's processor (%s): it runs on "
                         "64-bit PCs (x86_64) and 64-bit ARM computers (aarch64), not on 32-bit ones (armv7, i386). "
                         "The disc's pages have been opened in the web browser.",
           "no_run": "The menu of this disc could not be run: this copy of the disc lost its programs' permission "
                     "to run, or it lies on a drive that does not allow running programs. Copy the disc again, or "
                     "run sh autorun.sh from the disc itself. The disc's pages have been opened in the web browser.",
           "no_gtk": "The menu of this disc could not start: this computer lacks the GTK 3 library "
                     "(package libgtk-3-0 on Debian and Ubuntu, gtk3 on Fedora). The disc's pages have been "
                     "opened in the web browser.",
           "failed": "The menu of this disc could not start or ended in a fault (status %s). "
                     "The disc's pages have been opened in the web browser."},
    "es": {"open": "Abrir {title}", "page": "Abrir en el navegador",
           "text": "Si el menú no se abre, estas páginas abren las mismas actas en el navegador:",
           "link": "Página inicial de las actas",
           "no_machine": "El menú de este disco no tiene programa para el procesador de este equipo (%s): "
                         "funciona en PC de 64 bits (x86_64) y en equipos ARM de 64 bits (aarch64), no en los de 32 "
                         "bits (armv7, i386). Las páginas del disco se han abierto en el navegador de internet.",
           "no_run": "El menú de este disco no pudo ejecutarse: esta copia del disco perdió el permiso de ejecutar "
                     "sus programas, o está en una unidad que no permite ejecutarlos. Copie el disco de nuevo, o "
                     "ejecute sh autorun.sh desde el propio disco. Las páginas del disco se han abierto en el "
                     "navegador de internet.",
           "no_gtk": "El menú de este disco no pudo iniciarse: falta en este equipo la biblioteca GTK 3 "
                     "(paquete libgtk-3-0 en Debian y Ubuntu, gtk3 en Fedora). Las páginas del disco se han "
                     "abierto en el navegador de internet.",
           "failed": "El menú de este disco no pudo iniciarse o terminó por un fallo (estado %s). "
                     "Las páginas del disco se han abierto en el navegador de internet."},
}
# The root's own files, which a content folder cannot hold; hidden with the sounds.
OWN = ("anais", "anais-watcher", "anais-aarch64", "anais-aarch64-watcher", "anais-watcher.exe", "autorun.sh",
       "autorun.inf", "anais.ico", "look")
HIDDEN = OWN + ("sons",)


def safe_name(text, limit):
    """text as a file name of the image, at most limit bytes in UTF-8: the characters no
    name may hold left out."""
    kept = "".join(c for c in text if c not in names.FORBIDDEN and ord(c) >= 32 and c != "/")
    return names.shortened(" ".join(kept.split()), limit).rstrip(" .") or "anais"


def program_name(settings):
    """The Windows executable's name at the root: the conference's title."""
    return safe_name(settings.header["title"], names.JOLIET_NAME_MAX - 4) + ".exe"


def reader_page_name(settings):
    return WORDS[settings.language]["page"] + ".htm"


def reader_page(settings):
    """The page at the root that opens html/index.htm in any browser."""
    words = WORDS[settings.language]
    title = html.escape(settings.header["title"])
    return (f'<!DOCTYPE html>\n<html lang="{settings.language}">\n<head>\n<meta charset="utf-8">\n'
            f'<title>{title}</title>\n<meta http-equiv="refresh" content="0; url=html/index.htm">\n'
            f'</head>\n<body>\n<h1>{title}</h1>\n<p>{html.escape(words["text"])}</p>\n'
            f'<p><a href="html/index.htm">{html.escape(words["link"])}</a></p>\n</body>\n</html>\n')


def autorun_inf(settings, program):
    """autorun.inf, with Windows' line ends: the program, the drive's icon, its label and
    the words of AutoPlay's choice."""
    words = WORDS[settings.language]
    title = safe_name(settings.header["title"], 60)
    lines = ["[autorun]", f"open={program}", "icon=anais.ico", f"label={title}",
             f"action={words['open'].format(title=title)}"]
    return "".join(line + "\r\n" for line in lines)


def autorun_sh(settings, script):
    """The disc's autorun.sh (its template's text) with the reader's texts in the settings' language."""
    words = WORDS[settings.language]
    for name in ("no_machine", "no_run", "no_gtk", "failed"):
        line = f"{name}={shlex.quote(words[name])}"
        script, found = re.subn(rf"^{name}=.*$", lambda _: line, script, count=1, flags=re.M)
        if found != 1:
            raise ValueError(f"autorun.sh has no line {name}=")
    return script
