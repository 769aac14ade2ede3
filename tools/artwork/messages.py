"""The program's own messages in the conference's language, as the resource messages.txt
(UTF-8, the program's text on both platforms)."""

# The Portuguese texts are the program's own; the others say the same.
MESSAGES = {
    "WordNeeded": {
        "pt": "Para visualizar este arquivo é necessário o Aplicativo Word!",
        "en": "To view this file, the Word application is needed!",
        "es": "¡Para visualizar este archivo es necesaria la aplicación Word!",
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
}


def resource(language, source):
    """messages.txt, the resource the program reads its texts from (UTF-8)."""
    lines = [f"# The program's messages in '{language}'. Made by tools/make_artwork.py from {source}."]
    lines += [f"{name} = {texts[language]}" for name, texts in MESSAGES.items()]
    return "\n".join(lines) + "\n"
