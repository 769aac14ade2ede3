"""The program's own messages in the conference's language, as the resource messages.txt
(UTF-8, the program's text on both platforms)."""

# The Portuguese texts are the program's own; the others say the same.
MESSAGES = {
    "WordNeeded": {
        "pt": "Para visualizar este arquivo é necessário o Aplicativo Word!",
        "en": "To view this file, the Word application is needed!",
        "es": "¡Para visualizar este archivo es necesaria la aplicación Word!",
    },
    # The same on Linux, whose word processor is LibreOffice; the Portuguese text is the
    # program's own on both.
    "LibreOfficeNeeded": {
        "pt": "Para visualizar este arquivo é necessário o Aplicativo Word!",
        "en": "To view this file, the LibreOffice word processor is needed!",
        "es": "¡Para visualizar este archivo es necesario el procesador de textos LibreOffice!",
    },
    "PdfReaderNeeded": {
        "pt": "Para visualizar este arquivo é necessário um leitor de PDF!",
        "en": "To view this file, a PDF reader is needed!",
        "es": "¡Para visualizar este archivo es necesario un lector de PDF!",
    },
    "ProgramNeeded": {
        "pt": "Para visualizar este arquivo é necessário um programa que abra arquivos deste tipo!",
        "en": "To view this file, a program that opens files of its type is needed!",
        "es": "¡Para visualizar este archivo es necesario un programa que abra archivos de este tipo!",
    },
    # Said once when a file of the disc's look cannot be used; the file's path follows.
    "LookRefused": {
        "pt": "Um arquivo da aparência do disco está danificado; a aparência padrão é usada em seu lugar:",
        "en": "A file of the disc's look is damaged; the standard look is used instead:",
        "es": "Un archivo de la apariencia del disco está dañado; se usa la apariencia estándar en su lugar:",
    },
    # Linux without WebKitGTK: the pages go to the web browser.
    "EngineMissing": {
        "pt": "As páginas deste disco vão abrir no navegador de internet, porque falta neste computador o "
              "componente que as mostra dentro do menu. Para vê-las no menu, instale o pacote "
              "libwebkit2gtk-4.1-0 (Debian, Ubuntu) ou webkit2gtk4.1 (Fedora).",
        "en": "The pages of this disc will open in the web browser, because this computer lacks the "
              "component that shows them inside the menu. To see them in the menu, install the package "
              "libwebkit2gtk-4.1-0 (Debian, Ubuntu) or webkit2gtk4.1 (Fedora).",
        "es": "Las páginas de este disco se abrirán en el navegador de internet, porque falta en este equipo el "
              "componente que las muestra dentro del menú. Para verlas en el menú, instale el paquete "
              "libwebkit2gtk-4.1-0 (Debian, Ubuntu) o webkit2gtk4.1 (Fedora).",
    },
    # The web browser refused a page; its address follows.
    "BrowserFailed": {
        "pt": "Não foi possível abrir a página no navegador de internet:",
        "en": "The page could not be opened in the web browser:",
        "es": "No se pudo abrir la página en el navegador de internet:",
    },
    # Linux without an X display it can use: the cause (each says that the menu needs one),
    # then what became of the pages; a detail follows the texts that end in a colon.
    "NoDisplay": {
        "pt": "O menu deste disco precisa de uma tela X11 (num ambiente Wayland, do Xwayland), e não foi "
              "iniciado a partir de uma área de trabalho: nenhuma tela foi indicada.",
        "en": "The menu of this disc needs an X11 display (on a Wayland desktop, Xwayland), and it was not "
              "started from a desktop: no display was named.",
        "es": "El menú de este disco necesita una pantalla X11 (en un escritorio Wayland, Xwayland), y no se "
              "inició desde un escritorio: no se indicó ninguna pantalla.",
    },
    "WaylandWithoutX": {
        "pt": "O menu deste disco precisa de uma tela X11, que este ambiente Wayland não oferece: o Xwayland "
              "não está em execução.",
        "en": "The menu of this disc needs an X11 display, which this Wayland desktop does not offer: Xwayland "
              "is not running.",
        "es": "El menú de este disco necesita una pantalla X11, que este escritorio Wayland no ofrece: Xwayland "
              "no está en ejecución.",
    },
    "DisplayRefused": {
        "pt": "O menu deste disco precisa de uma tela X11 (num ambiente Wayland, do Xwayland), e a tela "
              "indicada não pôde ser aberta:",
        "en": "The menu of this disc needs an X11 display (on a Wayland desktop, Xwayland), and the display "
              "it was given cannot be opened:",
        "es": "El menú de este disco necesita una pantalla X11 (en un escritorio Wayland, Xwayland), y la "
              "pantalla indicada no se pudo abrir:",
    },
    # Windows refused the program's windows (seldom seen); the system's reason follows.
    "SystemRefused": {
        "pt": "O menu deste disco não pôde ser iniciado: o Windows recusou as suas janelas:",
        "en": "The menu of this disc could not start: Windows refused its windows:",
        "es": "El menú de este disco no pudo iniciarse: Windows rechazó sus ventanas:",
    },
    "PagesInBrowser": {
        "pt": "As páginas do disco foram abertas no navegador de internet.",
        "en": "The disc's pages have been opened in the web browser.",
        "es": "Las páginas del disco se han abierto en el navegador de internet.",
    },
    # The home page's path follows.
    "PagesNotOpened": {
        "pt": "As páginas do disco também não puderam ser abertas no navegador de internet; abra num "
              "navegador o arquivo:",
        "en": "The disc's pages could not be opened in the web browser either; open this file in a browser:",
        "es": "Las páginas del disco tampoco se pudieron abrir en el navegador de internet; abra en un "
              "navegador el archivo:",
    },
}


def resource(language, source):
    """messages.txt, the resource the program reads its texts from (UTF-8)."""
    lines = [f"# The program's messages in '{language}'. Made by make_artwork from {source}."]
    lines += [f"{name} = {texts[language]}" for name, texts in MESSAGES.items()]
    return "\n".join(lines) + "\n"
