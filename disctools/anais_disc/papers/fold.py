"""Text folded for sorting and searching: lower case, accents dropped ("Educação" ->
"educacao"), one character at a time, so that the search page's script folds a query
with the same table as the index was folded with."""
import unicodedata

# Letters that Unicode does not decompose into a base letter and a mark.
LETTERS = {"ß": "ss", "æ": "ae", "Æ": "ae", "œ": "oe", "Œ": "oe", "ø": "o", "Ø": "o",
           "ł": "l", "Ł": "l", "đ": "d", "Đ": "d", "ð": "d", "Ð": "d", "þ": "th", "Þ": "th",
           "ı": "i"}
# The characters a reader may type, beyond those of the papers: Latin letters with
# marks, and the marks themselves.
TYPED = [chr(c) for c in range(0xC0, 0x250)] + [chr(c) for c in range(0x300, 0x370)]


def fold_char(c):
    if c in LETTERS:
        return LETTERS[c]
    # The script folds UTF-16 units: characters beyond them stay as they are.
    if c.isascii() or ord(c) > 0xFFFF:
        return c.lower()
    parts = unicodedata.normalize("NFKD", c)
    return "".join(p for p in parts if not unicodedata.combining(p)).lower()


class _Folded(dict):
    """fold_char() by code point, for str.translate, each worked out once."""

    def __missing__(self, code):
        self[code] = fold_char(chr(code))
        return self[code]


_FOLDED = _Folded()


def fold(text):
    return text.translate(_FOLDED)


def table(texts):
    """{character: folded} for every non-ASCII character of the texts and of TYPED whose
    folded form differs from the script's own toLowerCase()."""
    chars = set(TYPED)
    for text in texts:
        chars.update(c for c in text if not c.isascii())
    return {c: fold(c) for c in sorted(chars) if fold(c) != c.lower()}
