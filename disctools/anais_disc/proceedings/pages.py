"""The pages made from the papers, all beside the section's own page: the papers by
session (the section's page and, past PAGE_SIZE papers, its next pages), the author
index, the programme where the table gives days, times and rooms, the search page with
its script and index, a page for each paper with its citation (in a folder of their
own), and the proceedings as one BibTeX and one RIS file. Every page loads the link
script (a copy beside them), so that its document links open their documents in a
browser too."""
import collections
import html
import json
import os
import posixpath
import re
import string
import urllib.parse

from ..layout import browser_pages
from ..papers.fold import fold, table
from . import cite

HERE = os.path.dirname(os.path.abspath(__file__))
TEMPLATES = ("page.html", "paper.html")
# Results drawn at most; more are counted.
SEARCH_LIMIT = 200
# Entries of a list page at most: its first screen shows at once, whatever the table.
PAGE_SIZE = 200
STYLESHEET = "estilo.css"
DOI_ADDRESS = "https://doi.org/"
CLOCK = re.compile(r"(\d{1,2})\s*[:hH.]\s*(\d{2})?")

TEXTS = {
    "pt": dict(lang="pt", sessions="Trabalhos por sessão", authors="Índice de autores",
               search="Busca", programme="Programação", menu_sessions="Por sessão",
               menu_authors="Autores", menu_search="Busca", menu_programme="Programação",
               note="Clique no título para abrir o texto.",
               pages="p. {}", doi="DOI {}", count="{n} trabalhos",
               ask="Procure por título, autor, palavras-chave ou palavras do resumo:",
               none="Nenhum trabalho encontrado.", one="1 trabalho encontrado.",
               many="{n} trabalhos encontrados.", limit="Mostrando os {n} primeiros.",
               skip="Ir para o conteúdo", details="Resumo e citação", continued="(continuação)",
               list_pages="Páginas", previous="Anterior", next="Próxima",
               authors_label="Autores", session_label="Sessão", pages_label="Páginas",
               doi_label="DOI", keywords_label="Palavras-chave", when_label="Quando",
               room_label="Sala", abstract="Resumo", cite="Citar", open="Abrir o texto",
               cite_file="Arquivo {}", whole="Os anais inteiros para citar:",
               whole_bibtex="BibTeX ({n} trabalhos)", whole_ris="RIS ({n} trabalhos)"),
    "en": dict(lang="en", sessions="Papers by session", authors="Author index",
               search="Search", programme="Programme", menu_sessions="By session",
               menu_authors="Authors", menu_search="Search", menu_programme="Programme",
               note="Click a title to open the paper.",
               pages="pp. {}", doi="DOI {}", count="{n} papers",
               ask="Search by title, author, keywords or words of the abstract:",
               none="No paper found.", one="1 paper found.",
               many="{n} papers found.", limit="Showing the first {n}.",
               skip="Skip to the content", details="Abstract and citation", continued="(continued)",
               list_pages="Pages", previous="Previous", next="Next",
               authors_label="Authors", session_label="Session", pages_label="Pages",
               doi_label="DOI", keywords_label="Keywords", when_label="When",
               room_label="Room", abstract="Abstract", cite="Cite", open="Open the paper",
               cite_file="File {}", whole="The whole proceedings, to cite:",
               whole_bibtex="BibTeX ({n} papers)", whole_ris="RIS ({n} papers)"),
    "es": dict(lang="es", sessions="Trabajos por sesión", authors="Índice de autores",
               search="Búsqueda", programme="Programa", menu_sessions="Por sesión",
               menu_authors="Autores", menu_search="Búsqueda", menu_programme="Programa",
               note="Haga clic en el título para abrir el texto.",
               pages="pp. {}", doi="DOI {}", count="{n} trabajos",
               ask="Busque por título, autor, palabras clave o palabras del resumen:",
               none="Ningún trabajo encontrado.", one="1 trabajo encontrado.",
               many="{n} trabajos encontrados.", limit="Se muestran los {n} primeros.",
               skip="Ir al contenido", details="Resumen y cita", continued="(continuación)",
               list_pages="Páginas", previous="Anterior", next="Siguiente",
               authors_label="Autores", session_label="Sesión", pages_label="Páginas",
               doi_label="DOI", keywords_label="Palabras clave", when_label="Cuándo",
               room_label="Sala", abstract="Resumen", cite="Citar", open="Abrir el texto",
               cite_file="Archivo {}", whole="Las actas completas, para citar:",
               whole_bibtex="BibTeX ({n} trabajos)", whole_ris="RIS ({n} trabajos)"),
}

# The page's style: the settings' colours (look.Look), a skip link shown when it has the
# focus, and a print without the band and the menus. CSS 2.1, for Internet Explorer 11.
STYLE = string.Template("""body { background: $background; color: $text; }
.faixa { background: $band; color: $band_text; }
.faixa small { background: transparent; color: $band_text; }
h1, h2, h3, a { color: $link; }
ul.trabalhos li { border-color: $bar; }
ul.trabalhos a.detalhes { font-weight: normal; }
.autores, .nota { color: $muted; }
.menu { margin: 0 0 8px; }
.menu a, .menu b { margin-right: 14px; }
.pular { position: absolute; left: -10000px; top: 0; }
.pular:focus { left: 8px; top: 8px; padding: 4px 8px; background: $background; }
h3 { font-size: 13px; margin: 10px 0 4px; }
dl.dados dt { float: left; clear: left; width: 110px; font-weight: bold; }
dl.dados dd { margin: 0 0 4px 118px; }
pre.citacao { white-space: pre-wrap; word-wrap: break-word; font-size: 11px; margin: 0 0 6px; }
@media print {
  .faixa, .menu, .pular, .paginas { display: none; }
  body { background: #FFFFFF; color: #000000; }
  h1, h2, h3, a, .autores, .nota { color: #000000; }
  .conteudo { max-width: none; }
}
""")

Names = collections.namedtuple("Names", "sessions stem folder authors programme search script "
                                        "index style links bibtex ris papers")


class TemplateError(Exception):
    pass


def names(page):
    """The made files' names, relative to html/, from the section's page."""
    stem, ending = posixpath.splitext(page)
    return Names(page, stem, posixpath.dirname(page), f"{stem}-authors{ending}",
                 f"{stem}-programme{ending}", f"{stem}-search{ending}", f"{stem}-search.js",
                 f"{stem}-index.js", f"{stem}.css", f"{stem}-links.js", f"{stem}.bib", f"{stem}.ris",
                 f"{stem}-papers")


def numbered(page, n):
    """The n-th page of a list whose first page is `page`."""
    if n == 1:
        return page
    stem, ending = posixpath.splitext(page)
    return f"{stem}-{n}{ending}"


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


def href(on, target):
    """The address of `target` (relative to html/) from the page `on`."""
    return posixpath.relpath(target, posixpath.dirname(on) or ".")


def document_link(page, document, anchor=""):
    """The link that shows `page` and opens `document` (relative to the content folder):
    arq= with its name relative to the page's folder, percent-escaped in UTF-8, and the
    entry's own anchor, where the page comes back to."""
    folder = posixpath.dirname(posixpath.join("html", page))
    relative = posixpath.relpath(document, folder)
    return (f"{posixpath.basename(page)}?arq={urllib.parse.quote(relative, safe='/')}"
            + (f"#{anchor}" if anchor else ""))


def clock(text):
    """A time of day as minutes, for ordering ("9:30", "14h", "14h30"); texts that are no
    time after those that are, as written."""
    found = CLOCK.match(text.strip())
    if not found:
        return (1, text)
    return (0, int(found.group(1)) * 60 + int(found.group(2) or 0))


def paged(rows, size):
    """Rows ("h2"/"h3", id, text) and ("entry", id, None) split into pages of at most
    `size` entries; a page that starts inside a section repeats its headings, without
    their ids, marked as continued ("continued", level, text)."""
    pages, current, count, headings = [], [], 0, {}
    for row in rows:
        if count == size:
            pages.append(current)
            current, count = [], 0
            if row[0] == "entry":
                current += [("continued", level, text) for level, (_, text) in sorted(headings.items())]
        if row[0] == "entry":
            count += 1
        else:
            headings = {k: v for k, v in headings.items() if k < row[0]}
            headings[row[0]] = (row[1], row[2])
        current.append(row)
    return pages + [current] if current or not pages else pages


def placed(first, rows, kinds):
    """{id: the page of the list whose first page is `first` where it stands} of the rows
    of these kinds."""
    return {row[1]: numbered(first, number)
            for number, part in enumerate(paged(rows, PAGE_SIZE), 1)
            for row in part if row[0] in kinds}


class Proceedings:
    def __init__(self, papers, page, language, band, header, templates, look):
        self.papers = papers
        self.names = names(page)
        self.texts = TEXTS[language]
        self.band, self.subtitle = band, header["title"]
        self.booktitle, self.year = header["title"], cite.year(header)
        self.templates = templates
        self.look = look
        self.anchors = [f"p{n}" for n in range(1, len(papers) + 1)]
        self.citations = cite.citations(papers, self.year)
        self.programmed = any(p.day or p.time or p.room for p in papers)
        self.sessions = collections.OrderedDict()
        for n, paper in enumerate(papers):
            self.sessions.setdefault(paper.session, []).append(n)
        self.session_rows = self._session_rows()
        # The page of the session list where each paper is: its place to go back to.
        self.listed = placed(self.names.sessions, self.session_rows, ("entry",))

    def paper_page(self, n):
        return posixpath.join(self.names.papers, self.citations[n].name + ".htm")

    def menu(self, on, current):
        """The made pages' menu on the page `on`; `current` is the list it belongs to."""
        entries = [(self.names.sessions, "menu_sessions"), (self.names.authors, "menu_authors")]
        if self.programmed:
            entries.append((self.names.programme, "menu_programme"))
        entries.append((self.names.search, "menu_search"))
        links = []
        for name, label in entries:
            text = escape(self.texts[label])
            links.append(f"<b>{text}</b>" if name == current else
                         f'<a href="{escape(href(on, name))}">{text}</a>')
        return "\n".join(links)

    def page(self, on, heading, body, kind=None, scripts=""):
        """A whole page at `on` (relative to html/), its scripts and then the link script;
        `kind` is the made list it belongs to, for the menu."""
        scripts += f'\n<script src="{escape(href(on, self.names.links))}"></script>'
        return fill(self.templates["page.html"], dict(
            lang=self.texts["lang"], title=escape(f"{self.band} - {heading}"),
            stylesheet=escape(href(on, STYLESHEET)), look=escape(href(on, self.names.style)),
            skip=escape(self.texts["skip"]), band=escape(self.band),
            subtitle=escape(self.subtitle), menu=self.menu(on, kind or on),
            heading=escape(heading), body=body, scripts=scripts.lstrip("\n"))).encode()

    def details(self, paper):
        parts = [self.texts[k].format(escape(getattr(paper, k)))
                 for k in ("pages", "doi") if getattr(paper, k)]
        return f'\n<span class="nota">{" · ".join(parts)}</span>' if parts else ""

    def more(self, on, n):
        """The link to the paper's own page."""
        return (f'<a class="detalhes" href="{escape(href(on, self.paper_page(n)))}">'
                f'{escape(self.texts["details"])}</a>')

    def entry(self, n, on):
        paper = self.papers[n]
        return fill(self.templates["paper.html"], dict(
            anchor=self.anchors[n], href=escape(document_link(on, paper.file, self.anchors[n])),
            title=escape(paper.title), authors=escape(", ".join(paper.authors)),
            details=self.details(paper), session=escape(paper.session),
            paper=self.more(on, n))).rstrip("\n")

    def _session_rows(self):
        rows = []
        for number, (session, papers) in enumerate(self.sessions.items(), 1):
            rows.append(("h2", f"s{number}", session))
            rows += [("entry", n, None) for n in papers]
        return rows

    def navigation(self, first, number, count):
        """Links to the other pages of a list, when it has more than one."""
        if count == 1:
            return ""
        on = numbered(first, number)
        links = [f"<b>{n}</b>" if n == number else
                 f'<a href="{escape(href(on, numbered(first, n)))}">{n}</a>'
                 for n in range(1, count + 1)]
        for n, label in ((number - 1, "previous"), (number + 1, "next")):
            if 1 <= n <= count:
                links.append(f'<a href="{escape(href(on, numbered(first, n)))}">'
                             f'{escape(self.texts[label])}</a>')
        return (f'<p class="paginas nota">{escape(self.texts["list_pages"])}: '
                + " ".join(links) + "</p>")

    def list_pages(self, first, heading, rows, top, entry):
        """{page: bytes} of a list split into pages; `top(on, number)` is the text of
        page `number` above the list, `entry(id, on)` an entry's."""
        pages = paged(rows, PAGE_SIZE)
        made = {}
        for number, part in enumerate(pages, 1):
            on = numbered(first, number)
            nav = self.navigation(first, number, len(pages))
            body = [top(on, number), nav]
            listing = False
            for row in part:
                if row[0] == "entry":
                    if not listing:
                        body.append('<ul class="trabalhos">')
                        listing = True
                    body.append(entry(row[1], on))
                    continue
                if listing:
                    body.append("</ul>")
                    listing = False
                if row[0] == "continued":
                    body.append(f'<{row[1]}>{escape(row[2])} <span class="nota">'
                                f'{escape(self.texts["continued"])}</span></{row[1]}>')
                else:
                    body.append(f'<{row[0]} id="{row[1]}">{escape(row[2])}</{row[0]}>')
            if listing:
                body.append("</ul>")
            body.append(nav)
            made[on] = self.page(on, heading, "\n".join(b for b in body if b), kind=first)
        return made

    def session_list(self):
        first = self.names.sessions
        starts = placed(first, self.session_rows, ("h2",))

        def top(on, number):
            if number > 1:
                return ""
            count = len(self.papers)
            menu = [f'<li><a href="{escape(href(on, starts[f"s{n}"]))}#s{n}">{escape(s)}</a> '
                    f'<span class="nota">({self.texts["count"].format(n=len(ps))})</span></li>'
                    for n, (s, ps) in enumerate(self.sessions.items(), 1)]
            whole = (f'<p class="nota">{escape(self.texts["whole"])} '
                     f'<a href="{escape(document_link(on, posixpath.join("html", self.names.bibtex)))}">'
                     f'{escape(self.texts["whole_bibtex"].format(n=count))}</a> · '
                     f'<a href="{escape(document_link(on, posixpath.join("html", self.names.ris)))}">'
                     f'{escape(self.texts["whole_ris"].format(n=count))}</a></p>')
            return "\n".join([f'<p class="nota">{escape(self.texts["note"])}</p>', "<ul>", *menu,
                              "</ul>", whole])
        return self.list_pages(first, self.texts["sessions"], self.session_rows, top, self.entry)

    def author_list(self):
        papers_of = collections.OrderedDict()
        for n, paper in enumerate(self.papers):
            for author in paper.authors:
                papers_of.setdefault(author, []).append(n)
        ordered = sorted(papers_of, key=lambda a: (fold(a), a))
        letters = collections.OrderedDict()
        for number, author in enumerate(ordered, 1):
            letters.setdefault((fold(author)[:1] or "?").upper(), []).append((number, author))
        rows = []
        for number, (letter, authors) in enumerate(letters.items(), 1):
            rows.append(("h2", f"l{number}", letter))
            rows += [("entry", a, None) for a in authors]
        first = self.names.authors
        starts = placed(first, rows, ("h2",))

        def top(on, number):
            # Every page of the index starts with the letters, each to the page where it starts.
            return f'<p class="nota">{escape(self.texts["note"])}</p>\n<p>' + " ".join(
                f'<a href="{escape(href(on, starts[f"l{n}"]))}#l{n}">{escape(letter)}</a>'
                for n, letter in enumerate(letters, 1)) + "</p>"

        def entry(author, on):
            number, name = author
            links = "<br>\n".join(
                f'<a href="{escape(document_link(on, self.papers[n].file, f"a{number}"))}">'
                f'{escape(self.papers[n].title)}</a> <span class="nota">{self.more(on, n)}</span>'
                for n in papers_of[name])
            return f'<li id="a{number}"><b>{escape(name)}</b><br>\n{links}</li>'

        return self.list_pages(first, self.texts["authors"], rows, top, entry)

    def programme(self):
        """The sessions by day and time, each with its papers in the order of their times."""
        days = collections.OrderedDict()
        for session, papers in self.sessions.items():
            lead = self.papers[papers[0]]
            day = next((self.papers[n].day for n in papers if self.papers[n].day), "")
            start = min((self.papers[n].time for n in papers if self.papers[n].time),
                        key=clock, default="")
            room = next((self.papers[n].room for n in papers if self.papers[n].room), lead.room)
            days.setdefault(day, []).append((clock(start), start, session, room, papers))
        rows, number = [], 0
        for d, (day, sessions) in enumerate(days.items(), 1):
            rows.append(("h2", f"d{d}", day or "-"))
            for _, start, session, room, papers in sorted(sessions, key=lambda s: s[0]):
                number += 1
                where = f'{self.texts["room_label"]} {room}' if room else ""
                rows.append(("h3", f"s{number}", " · ".join(t for t in (start, session, where) if t)))
                rows += [("entry", n, None)
                         for n in sorted(papers, key=lambda n: clock(self.papers[n].time))]

        def entry(n, on):
            paper = self.papers[n]
            at = f'<span class="nota">{escape(paper.time)}</span> ' if paper.time else ""
            return (f'<li id="{self.anchors[n]}">{at}<a href="'
                    f'{escape(document_link(on, paper.file, self.anchors[n]))}">'
                    f'{escape(paper.title)}</a>\n<span class="autores">'
                    f'{escape(", ".join(paper.authors))}</span> <span class="nota">'
                    f'{self.more(on, n)}</span></li>')

        return self.list_pages(self.names.programme, self.texts["programme"], rows,
                               lambda on, number: f'<p class="nota">{escape(self.texts["note"])}</p>',
                               entry)

    def authors_with_affiliations(self, paper):
        if len(paper.affiliations) == len(paper.authors) and len(paper.authors) > 1:
            return "; ".join(f"{escape(a)} ({escape(f)})"
                             for a, f in zip(paper.authors, paper.affiliations))
        names = escape(", ".join(paper.authors))
        return f"{names} ({escape(paper.affiliations[0])})" if paper.affiliations else names

    def paper(self, n):
        paper, citation = self.papers[n], self.citations[n]
        on = self.paper_page(n)
        t = self.texts
        listed = self.listed[n]
        facts = [("authors_label", self.authors_with_affiliations(paper)),
                 ("session_label", f'<a href="{escape(href(on, listed))}#{self.anchors[n]}">'
                                   f"{escape(paper.session)}</a>")]
        when = " · ".join(escape(x) for x in (paper.day, paper.time) if x)
        if when:
            facts.append(("when_label", when))
        if paper.room:
            facts.append(("room_label", escape(paper.room)))
        if paper.pages:
            facts.append(("pages_label", escape(paper.pages)))
        if paper.doi:
            address = DOI_ADDRESS + urllib.parse.quote(paper.doi, safe="/:;()._-")
            facts.append(("doi_label", f'<a href="{escape(address)}">{escape(paper.doi)}</a>'))
        if paper.keywords:
            facts.append(("keywords_label", escape("; ".join(paper.keywords))))
        bib = self.bibtex(n)
        ris = self.ris(n)
        folder = posixpath.join("html", self.names.papers)
        body = ['<dl class="dados">', *(f"<dt>{escape(t[k])}</dt><dd>{v}</dd>" for k, v in facts),
                "</dl>",
                f'<p><a href="{escape(document_link(on, paper.file, "texto"))}" id="texto">'
                f'{escape(t["open"])}</a></p>']
        if paper.abstract:
            body += [f'<h2>{escape(t["abstract"])}</h2>', f"<p>{escape(paper.abstract)}</p>"]
        body.append(f'<h2>{escape(t["cite"])}</h2>')
        for label, text, name, anchor in (("BibTeX", bib, citation.name + ".bib", "bibtex"),
                                          ("RIS", ris, citation.name + ".ris", "ris")):
            link = document_link(on, posixpath.join(folder, name), anchor)
            body += [f'<h3 id="{anchor}">{label}</h3>',
                     f'<pre class="citacao">{escape(text.replace(chr(13), ""))}</pre>',
                     f'<p><a href="{escape(link)}">{escape(t["cite_file"].format(name))}</a></p>']
        return self.page(on, paper.title, "\n".join(body), kind=self.names.sessions)

    def bibtex(self, n):
        return cite.bibtex_entry(self.papers[n], self.citations[n].key, self.booktitle, self.year)

    def ris(self, n):
        return cite.ris_record(self.papers[n], self.booktitle, self.year)

    def search(self):
        on = self.names.search
        body = ('<form action="" onsubmit="return false;">\n'
                f'<p><label for="q">{escape(self.texts["ask"])}</label><br>\n'
                '<input id="q" type="text" size="48" autocomplete="off"></p>\n</form>\n'
                '<p class="nota" id="count" aria-live="polite"></p>\n'
                '<ul class="trabalhos" id="results"></ul>')
        scripts = "\n".join(f'<script src="{escape(posixpath.basename(s))}"></script>'
                            for s in (self.names.index, self.names.script))
        return self.page(on, self.texts["search"], body, scripts=scripts)

    def index(self):
        """The search index as a script: loaded with <script src>, which file: pages may
        do in every engine, where reading a file: address from a script is refused."""
        on = self.names.search
        papers = []
        for n, p in enumerate(self.papers):
            words = dict.fromkeys(fold(p.abstract).split())
            papers.append([document_link(on, p.file).split("?arq=", 1)[1], escape(p.title),
                           escape(", ".join(p.authors)), escape(p.session),
                           " | ".join([fold(p.title), fold("; ".join(p.authors)),
                                       fold("; ".join(p.keywords)), " ".join(words)]),
                           escape(href(on, self.paper_page(n)))])
        texts = {k: escape(self.texts[k]) for k in ("none", "one", "many", "limit", "details")}
        everything = [t for p in self.papers for t in (p.title, p.abstract, *p.authors, *p.keywords)]
        data = dict(page=posixpath.basename(on), limit=SEARCH_LIMIT, texts=texts,
                    fold=table(everything), papers=papers)
        return "window.PROCEEDINGS = " + json.dumps(data, ensure_ascii=True,
                                                    separators=(",", ":")) + ";\n"

    def style(self):
        return STYLE.substitute(self.look._asdict())

    def files(self):
        """{path relative to html/: bytes} of every made file."""
        with open(os.path.join(HERE, "search.js"), "rb") as f:
            script = f.read()
        made = dict(self.session_list())
        made.update(self.author_list())
        if self.programmed:
            made.update(self.programme())
        made[self.names.search] = self.search()
        made[self.names.index] = self.index().encode()
        made[self.names.script] = script
        made[self.names.style] = self.style().encode()
        made[self.names.links] = browser_pages.SCRIPT.read_bytes()
        bibtex, ris = [], []
        for n in range(len(self.papers)):
            name = posixpath.join(self.names.papers, self.citations[n].name)
            made[name + ".htm"] = self.paper(n)
            bibtex.append(self.bibtex(n))
            ris.append(self.ris(n))
            made[name + ".bib"] = bibtex[-1].encode()
            made[name + ".ris"] = ris[-1].encode()
        made[self.names.bibtex] = "\n".join(bibtex).encode()
        made[self.names.ris] = "\r\n".join(ris).encode()
        return made
