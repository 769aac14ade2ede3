"""A new conference's folder from the starter templates, in the settings' language: the
settings, the logo, an example paper table with two documents, and the content folder
(home, presentation, credits and "more" pages, the style sheet, the click sound), ready
to edit and to pass the disc check."""
import csv
import html
import io
import os
import shutil
import string

TEMPLATES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "templates")
SETTINGS = "conference.toml"
CONTENT = "content"
TABLE = "papers.csv"
LANGUAGES = ("en", "pt", "es")

# (page, band colour, link colour, background) of each starter page; the papers page is
# made from the table.
PAGES = (("index.htm", "home", "#C0392B", "#962D22", "#FFF4D6"),
         ("presentation.htm", "presentation", "#1E6B52", "#17523F", "#E6F4EE"),
         ("credits.htm", "credits", "#34495E", "#2C3E50", "#EEF1F4"),
         ("zaplo.htm", "more", "#6B3FA0", "#512F7A", "#EDE4FB"))

WORDS = {
    "en": dict(
        lang="en", name="PROCEEDINGS_2025", title="Conference on Education and Technology",
        short="CET 2025", kicker="PROCEEDINGS  ·  CET 2025", place="Your city  ·  1 to 3 October 2025",
        theme="The conference's theme, in one line", footer="CET 2025  ·  Proceedings",
        exit="Exit", more="More", hint_exit="Close the proceedings", sound_off="Sound off",
        sound_on="Sound on", home="Home", presentation="Presentation", papers="Papers",
        credits="Credits", more_heading="More: posters and workshops",
        home_body="<p>Welcome to the proceedings of the conference. Write here what the disc "
                  "holds and how to use it.</p>\n<p class=\"nota\">To read a paper, click its title "
                  "on the Papers page. The buttons of the bar above change the section.</p>",
        presentation_body="<p>A word from the organising committee.</p>",
        credits_body="<table>\n<tr><th>Organisers</th><td>Names</td></tr>\n<tr><th>Disc</th>"
                     "<td>Names</td></tr>\n</table>",
        more_body="<p>Posters, workshops and anything else the disc holds.</p>",
        examples=(("Ana Lima; Otto Nunes", "A first example paper", "Opening session",
                   "example; first", "The abstract, shown on the paper's page and searched."),
                  ("Rui Sá", "A second example paper", "Opening session", "example",
                   "Replace these rows with the table of your submission system."))),
    "pt": dict(
        lang="pt-BR", name="ANAIS_2025", title="Congresso de Educação e Tecnologia",
        short="CET 2025", kicker="ANAIS  ·  CET 2025", place="Sua cidade  ·  1 a 3 de outubro de 2025",
        theme="O tema do congresso, em uma linha", footer="CET 2025  ·  Anais",
        exit="Sair", more="Mais", hint_exit="Encerrar os anais", sound_off="Desativar sons",
        sound_on="Ativar sons", home="Início", presentation="Apresentação", papers="Trabalhos",
        credits="Ficha técnica", more_heading="Mais: pôsteres e oficinas",
        home_body="<p>Bem-vindo aos anais do congresso. Escreva aqui o que o disco reúne e "
                  "como usá-lo.</p>\n<p class=\"nota\">Para ler um trabalho, clique no seu título na "
                  "página Trabalhos. Os botões da barra acima mudam de seção.</p>",
        presentation_body="<p>A palavra da comissão organizadora.</p>",
        credits_body="<table>\n<tr><th>Organização</th><td>Nomes</td></tr>\n<tr><th>Disco</th>"
                     "<td>Nomes</td></tr>\n</table>",
        more_body="<p>Pôsteres, oficinas e o que mais o disco reunir.</p>",
        examples=(("Ana Lima; Otto Nunes", "Um primeiro trabalho de exemplo", "Sessão de abertura",
                   "exemplo; primeiro", "O resumo, mostrado na página do trabalho e buscado."),
                  ("Rui Sá", "Um segundo trabalho de exemplo", "Sessão de abertura", "exemplo",
                   "Troque estas linhas pela tabela do seu sistema de submissões."))),
    "es": dict(
        lang="es", name="ACTAS_2025", title="Congreso de Educación y Tecnología",
        short="CET 2025", kicker="ACTAS  ·  CET 2025", place="Su ciudad  ·  1 al 3 de octubre de 2025",
        theme="El tema del congreso, en una línea", footer="CET 2025  ·  Actas",
        exit="Salir", more="Más", hint_exit="Cerrar las actas", sound_off="Desactivar sonidos",
        sound_on="Activar sonidos", home="Inicio", presentation="Presentación", papers="Trabajos",
        credits="Créditos", more_heading="Más: pósteres y talleres",
        home_body="<p>Bienvenido a las actas del congreso. Escriba aquí lo que reúne el disco y "
                  "cómo usarlo.</p>\n<p class=\"nota\">Para leer un trabajo, haga clic en su título en "
                  "la página Trabajos. Los botones de la barra de arriba cambian de sección.</p>",
        presentation_body="<p>Unas palabras del comité organizador.</p>",
        credits_body="<table>\n<tr><th>Organización</th><td>Nombres</td></tr>\n<tr><th>Disco</th>"
                     "<td>Nombres</td></tr>\n</table>",
        more_body="<p>Pósteres, talleres y todo lo demás que reúna el disco.</p>",
        examples=(("Ana Lima; Otto Nunes", "Un primer trabajo de ejemplo", "Sesión de apertura",
                   "ejemplo; primero", "El resumen, que se muestra en la página del trabajo y se busca."),
                  ("Rui Sá", "Un segundo trabajo de ejemplo", "Sesión de apertura", "ejemplo",
                   "Sustituya estas filas por la tabla de su sistema de envíos."))),
}


class NewError(Exception):
    pass


def _template(name):
    with open(os.path.join(TEMPLATES, name), encoding="utf-8") as f:
        return string.Template(f.read())


def _toml_text(text):
    return text.replace("\\", "\\\\").replace('"', '\\"')


def page(words, band, heading, body, colours):
    """A starter page in the words' language; colours: (band, links, background)."""
    band_colour, link_colour, background = colours
    return _template("page.htm").substitute(
        lang=words["lang"], short=words["short"], band=band, heading=heading, body=body,
        band_colour=band_colour, link_colour=link_colour, background=background)


def section_page(language, label):
    """The page of a section added in the studio: its label as the heading, a line to
    replace."""
    text = html.escape(label)
    return page(WORDS[language], text, text, f"<p>{text}</p>", ("#185096", "#134078", "#EEF3FA"))


def example_table(words):
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(["#", "Authors", "Title", "Track", "Keywords", "Abstract", "PDF"])
    for n, (authors, title, track, keywords, abstract) in enumerate(words["examples"], 1):
        writer.writerow([n, authors, title, track, keywords, abstract, f"papers/example-{n}.pdf"])
    return out.getvalue()


def create(folder, language):
    """Fills `folder` (new, or empty) with a new conference in `language`."""
    if language not in WORDS:
        raise NewError(f"'{language}': the starter conference is in {', '.join(LANGUAGES)}")
    if os.path.isdir(folder) and os.listdir(folder):
        raise NewError(f"{folder} is not empty: open it as it is, or choose an empty folder")
    words = WORDS[language]
    os.makedirs(folder, exist_ok=True)
    values = {k: _toml_text(v) for k, v in words.items() if isinstance(v, str)}
    with open(os.path.join(folder, SETTINGS), "w", encoding="utf-8", newline="\n") as f:
        f.write(_template(SETTINGS).substitute(values, language=language))
    shutil.copy(os.path.join(TEMPLATES, "logo.png"), os.path.join(folder, "logo.png"))
    shutil.copytree(os.path.join(TEMPLATES, CONTENT), os.path.join(folder, CONTENT))
    with open(os.path.join(folder, TABLE), "w", encoding="utf-8", newline="") as f:
        f.write(example_table(words))
    for name, key, *colours in PAGES:
        heading = words["more_heading"] if key == "more" else words[key]
        with open(os.path.join(folder, CONTENT, "html", name), "w", encoding="utf-8", newline="\n") as f:
            f.write(page(words, words[key], heading, words[f"{key}_body"], colours))
