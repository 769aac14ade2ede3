#!/usr/bin/python3
"""A made-up conference's paper table and documents: accented names, three sessions, a
few papers without an abstract, one paper with "Educação" in its title and one author
who comes first in the author index.

    PYTHONPATH=tests:disctools python3 -m harness.paper_table CONTENT_FOLDER COUNT

writes CONTENT_FOLDER/papers.csv and the documents it names, CONTENT_FOLDER/papers/*.doc
(the folder is the content folder: the table's file names are relative to it)."""
import csv
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE_DOCUMENT = os.path.join(HERE, "..", "..", "disc", "content", "html", "Mesa 01.doc")

SESSIONS = ("Formação de professores", "Tecnologias na sala de aula", "Políticas e inclusão")
GIVEN = ("Ana", "José", "Márcia", "Otávio", "Sílvia", "Rogério", "Conceição", "Inês",
         "Luís", "Tânia", "Fábio", "Lúcia", "Nélson", "Cecília", "João", "Mônica")
FAMILY = ("Ferreira", "Nunes", "Gonçalves", "Araújo", "Brandão", "Simões", "Lemos", "Peçanha",
          "Falcão", "Prado", "Caldeira", "Estêvão", "Magalhães", "Quintão", "Rocha", "Sá")
SUBJECTS = ("Laboratórios de informática", "Rádio comunitária", "Jogos digitais",
            "Leitura em tela", "Redes sociais", "Ambientes virtuais", "Robótica livre",
            "Vídeo na escola", "Matemática dinâmica", "Bibliotecas públicas")
PLACES = ("no sertão", "em Campinas", "na periferia", "em escolas rurais", "no ensino médio",
          "na formação inicial", "em cursos técnicos", "na pós-graduação")
WORDS = ("prática", "currículo", "avaliação", "autonomia", "colaboração", "mediação",
         "letramento", "cidadania", "experiência", "análise", "diálogo", "memória")

# The paper found by an unaccented word ("educacao") and nothing else.
EDUCACAO = 137
EDUCACAO_TITLE = "Educação de jovens e adultos no campo"
# The author who comes first in the index: "Ábia" folds to "abia".
FIRST_AUTHOR = "Ábia Assunção"
FIRST_AUTHORS_PAPER = 42
# Papers without an abstract.
NO_ABSTRACT = (5, 77, 250)


def file_name(n, title):
    return f"papers/{n:04d} {title.split(':')[0][:40].strip()}.doc"


def papers(count, seed=2003):
    """[{column: text}] of `count` papers, in table order: the sessions take turns."""
    rng = random.Random(seed)
    rows = []
    for n in range(1, count + 1):
        title = f"{rng.choice(SUBJECTS)} {rng.choice(PLACES)}: {rng.choice(WORDS)} e {rng.choice(WORDS)} #{n}"
        if n == EDUCACAO:
            title = EDUCACAO_TITLE
        authors = [f"{rng.choice(GIVEN)} {rng.choice(FAMILY)} {rng.choice(FAMILY)}"
                   for _ in range(rng.randint(1, 3))]
        if n == FIRST_AUTHORS_PAPER:
            authors.insert(0, FIRST_AUTHOR)
        abstract = "" if n in NO_ABSTRACT else " ".join(
            rng.choice(WORDS + SUBJECTS) for _ in range(rng.randint(20, 60))) + "."
        rows.append({"id": f"p{n}", "title": title, "authors": "; ".join(authors),
                     "file": file_name(n, title), "session": SESSIONS[(n - 1) % len(SESSIONS)],
                     "abstract": abstract, "pages": f"{10 * n}-{10 * n + 9}",
                     "doi": f"10.5555/cbet.{n}" if n % 2 else ""})
    return rows


def write(content, count):
    """Writes the table and its documents into the content folder; returns the rows."""
    rows = papers(count)
    os.makedirs(os.path.join(content, "papers"), exist_ok=True)
    with open(SAMPLE_DOCUMENT, "rb") as f:
        document = f.read()
    for row in rows:
        with open(os.path.join(content, row["file"]), "wb") as f:
            f.write(document)
    with open(os.path.join(content, "papers.csv"), "w", encoding="utf-8", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=list(rows[0]))
        writer.writeheader()
        writer.writerows(rows)
    return rows


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.splitlines()[3].strip())
    write(sys.argv[1], int(sys.argv[2]))
