"""The program's own messages in the conference's language, as a C++ header (UTF-8, the
program's text on both platforms)."""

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
}


def literal(text):
    # Octal escapes: unlike \x, they never run into the character that follows.
    out = []
    for byte in text.encode("utf-8"):
        if byte in (0x22, 0x5C) or not 0x20 <= byte < 0x7F:
            out.append(f"\\{byte:03o}")
        else:
            out.append(chr(byte))
    return '"' + "".join(out) + '"'


def header(language, source):
    lines = [f"// The program's messages in '{language}'. Made by tools/make_artwork.py from {source}.",
             "#pragma once", "", "namespace messages {", ""]
    for name, texts in MESSAGES.items():
        lines.append(f"inline constexpr char {name}[] = {literal(texts[language])};")
    lines += ["", "} // namespace messages"]
    return "\n".join(lines) + "\n"
