"""The pages made from the papers: the papers by session (the section's own page), the
author index and the search page with its script and index, all in the section page's
folder, so that one document link serves them all."""
import collections
import html
import json
import os
import posixpath
import string
import urllib.parse

from ..papers.fold import fold, table

HERE = os.path.dirname(os.path.abspath(__file__))
TEMPLATES = ("page.html", "paper.html")
# Results drawn at most; more are counted.
SEARCH_LIMIT = 200
STYLESHEET = "estilo.css"

TEXTS = {
    "pt": dict(lang="pt", sessions="Trabalhos por sessão", authors="Índice de autores",
               search="Busca", menu_sessions="Por sessão", menu_authors="Autores",
               menu_search="Busca", note="Clique no título para abrir o texto.",
               pages="p. {}", doi="DOI {}", count="{n} trabalhos",
               ask="Procure por título, autor ou palavras do resumo:",
               none="Nenhum trabalho encontrado.", one="1 trabalho encontrado.",
               many="{n} trabalhos encontrados.", limit="Mostrando os {n} primeiros."),
    "en": dict(lang="en", sessions="Papers by session", authors="Author index",
               search="Search", menu_sessions="By session", menu_authors="Authors",
               menu_search="Search", note="Click a title to open the paper.",
               pages="pp. {}", doi="DOI {}", count="{n} papers",
               ask="Search by title, author or words of the abstract:",
               none="No paper found.", one="1 paper found.",
               many="{n} papers found.", limit="Showing the first {n}."),
    "es": dict(lang="es", sessions="Trabajos por sesión", authors="Índice de autores",
               search="Búsqueda", menu_sessions="Por sesión", menu_authors="Autores",
               menu_search="Búsqueda", note="Haga clic en el título para abrir el texto.",
               pages="pp. {}", doi="DOI {}", count="{n} trabajos",
               ask="Busque por título, autor o palabras del resumen:",
               none="Ningún trabajo encontrado.", one="1 trabajo encontrado.",
               many="{n} trabajos encontrados.", limit="Se muestran los {n} primeros."),
}

Names = collections.namedtuple("Names", "sessions authors search script index")


class TemplateError(Exception):
    pass


def names(page):
    """The made files' names, relative to html/, from the section's page."""
    stem, ending = posixpath.splitext(page)
    return Names(page, f"{stem}-authors{ending}", f"{stem}-search{ending}",
                 f"{stem}-search.js", f"{stem}-index.js")


def templates(content):
    """{name: string.Template}: the content folder's templates/ where it has one, else ours."""
    found = {}
    for name in TEMPLATES:
        path = os.path.join(content, "templates", name)
        if not os.path.isfile(path):
            path = os.path.join(HERE, "templates", name)
        with open(path, encoding="utf-8") as f:
            found[name] = (path, string.Template(f.read()))
    return found


def fill(template, values):
    path, text = template
    try:
        return text.substitute(values)
    except KeyError as e:
        raise TemplateError(f"{path}: ${e.args[0]} is not known here (known: "
                            f"{', '.join('$' + k for k in sorted(values))})") from e
    except ValueError as e:
        raise TemplateError(f"{path}: {e}: write $$ for a dollar sign") from e


def escape(text):
    return html.escape(text, quote=True)


def document_link(page, paper):
    """The link that shows `page` and opens the paper: arq= with the file's name relative
    to the page's folder, percent-escaped in UTF-8."""
    folder = posixpath.dirname(posixpath.join("html", page))
    relative = posixpath.relpath(paper.file, folder)
    return f"{posixpath.basename(page)}?arq={urllib.parse.quote(relative, safe='/')}"


class Proceedings:
    def __init__(self, papers, page, language, band, subtitle, templates):
        self.papers = papers
        self.names = names(page)
        self.texts = TEXTS[language]
        self.band, self.subtitle = band, subtitle
        self.templates = templates
        self.anchors = {p.file: f"p{n}" for n, p in enumerate(papers, 1)}

    def page(self, current, heading, body, scripts=""):
        links = []
        for name, label in ((self.names.sessions, "menu_sessions"),
                            (self.names.authors, "menu_authors"),
                            (self.names.search, "menu_search")):
            text = escape(self.texts[label])
            links.append(f"<b>{text}</b>" if name == current else
                         f'<a href="{escape(posixpath.basename(name))}">{text}</a>')
        folder = posixpath.dirname(current) or "."
        return fill(self.templates["page.html"], dict(
            lang=self.texts["lang"], title=escape(f"{self.band} - {heading}"),
            stylesheet=escape(posixpath.relpath(STYLESHEET, folder)),
            band=escape(self.band), subtitle=escape(self.subtitle), menu="\n".join(links),
            heading=escape(heading), body=body, scripts=scripts))

    def details(self, paper):
        parts = [self.texts[k].format(escape(getattr(paper, k)))
                 for k in ("pages", "doi") if getattr(paper, k)]
        return f'\n<span class="nota">{" · ".join(parts)}</span>' if parts else ""

    def entry(self, paper, on):
        return fill(self.templates["paper.html"], dict(
            anchor=self.anchors[paper.file], href=escape(document_link(on, paper)),
            title=escape(paper.title), authors=escape(", ".join(paper.authors)),
            details=self.details(paper), session=escape(paper.session)))

    def sessions(self):
        by_session = collections.OrderedDict()
        for paper in self.papers:
            by_session.setdefault(paper.session, []).append(paper)
        on = self.names.sessions
        menu = [f'<li><a href="#s{n}">{escape(s)}</a> <span class="nota">'
                f'({self.texts["count"].format(n=len(ps))})</span></li>'
                for n, (s, ps) in enumerate(by_session.items(), 1)]
        body = [f'<p class="nota">{escape(self.texts["note"])}</p>', "<ul>", *menu, "</ul>"]
        for n, (session, papers) in enumerate(by_session.items(), 1):
            body += [f'<h2 id="s{n}">{escape(session)}</h2>', '<ul class="trabalhos">',
                     *(self.entry(p, on).rstrip("\n") for p in papers), "</ul>"]
        return self.page(on, self.texts["sessions"], "\n".join(body))

    def authors(self):
        papers_of = collections.OrderedDict()
        for paper in self.papers:
            for author in paper.authors:
                papers_of.setdefault(author, []).append(paper)
        ordered = sorted(papers_of, key=lambda a: (fold(a), a))
        letters = collections.OrderedDict()
        for author in ordered:
            letters.setdefault((fold(author)[:1] or "?").upper(), []).append(author)
        on = self.names.authors
        body = [f'<p class="nota">{escape(self.texts["note"])}</p>', "<p>" + " ".join(
            f'<a href="#l{n}">{escape(letter)}</a>' for n, letter in enumerate(letters, 1)) + "</p>"]
        for n, (letter, authors) in enumerate(letters.items(), 1):
            body += [f'<h2 id="l{n}">{escape(letter)}</h2>', '<ul class="trabalhos">']
            for author in authors:
                links = "<br>\n".join(f'<a href="{escape(document_link(on, p))}">'
                                      f"{escape(p.title)}</a>" for p in papers_of[author])
                body.append(f"<li><b>{escape(author)}</b><br>\n{links}</li>")
            body.append("</ul>")
        return self.page(on, self.texts["authors"], "\n".join(body))

    def search(self):
        on = self.names.search
        body = ('<form action="" onsubmit="return false;">\n'
                f'<p><label for="q">{escape(self.texts["ask"])}</label><br>\n'
                '<input id="q" type="text" size="48" autocomplete="off"></p>\n</form>\n'
                '<p class="nota" id="count"></p>\n<ul class="trabalhos" id="results"></ul>')
        scripts = "\n".join(f'<script src="{escape(posixpath.basename(s))}"></script>'
                            for s in (self.names.index, self.names.script))
        return self.page(on, self.texts["search"], body, scripts)

    def index(self):
        """The search index as a script: loaded with <script src>, which file: pages may
        do in every engine, where reading a file: address from a script is refused."""
        on = self.names.search
        papers = []
        for p in self.papers:
            words = dict.fromkeys(fold(p.abstract).split())
            papers.append([document_link(on, p).split("?arq=", 1)[1], escape(p.title),
                           escape(", ".join(p.authors)), escape(p.session),
                           " | ".join([fold(p.title), fold("; ".join(p.authors)), " ".join(words)])])
        texts = {k: self.texts[k] for k in ("none", "one", "many", "limit")}
        everything = [t for p in self.papers for t in (p.title, p.abstract, *p.authors)]
        data = dict(page=posixpath.basename(on), limit=SEARCH_LIMIT, texts=texts, fold=table(everything),
                    papers=papers)
        return "window.PROCEEDINGS = " + json.dumps(data, ensure_ascii=True,
                                                    separators=(",", ":")) + ";\n"

    def files(self):
        """{path relative to html/: bytes} of every made file."""
        with open(os.path.join(HERE, "search.js"), "rb") as f:
            script = f.read()
        return {self.names.sessions: self.sessions().encode(),
                self.names.authors: self.authors().encode(),
                self.names.search: self.search().encode(),
                self.names.index: self.index().encode(),
                self.names.script: script}
