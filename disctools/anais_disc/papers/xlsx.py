"""The first sheet of an XLSX workbook as rows of texts, read with the standard library
(zipfile, xml.etree): shared strings, inline strings, formulas' texts, numbers and
booleans. Dates are numbers in XLSX; they are read as the numbers."""
import io
import posixpath
import re
import xml.etree.ElementTree as ElementTree
import zipfile

MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
RELATIONS = "{http://schemas.openxmlformats.org/package/2006/relationships}"
DOCUMENT_RELATIONS = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
CELL = re.compile(r"([A-Z]+)(\d+)")


class XlsxError(Exception):
    pass


def _texts(item):
    """The text of a string item: its text, or its runs' texts joined (the phonetic
    guides left out)."""
    parts = [t.text or "" for t in item.findall(MAIN + "t")]
    parts += [r.findtext(MAIN + "t") or "" for r in item.findall(MAIN + "r")]
    return "".join(parts)


def _column(letters):
    n = 0
    for c in letters:
        n = n * 26 + ord(c) - ord("A") + 1
    return n - 1


def _number(text):
    """A number as a spreadsheet shows it: 12, not 12.0."""
    try:
        value = float(text)
    except ValueError:
        return text
    return str(int(value)) if value.is_integer() and abs(value) < 1e15 else repr(value)


def _first_sheet(book):
    workbook = ElementTree.fromstring(book.read("xl/workbook.xml"))
    sheet = workbook.find(f"{MAIN}sheets/{MAIN}sheet")
    if sheet is None:
        raise XlsxError("the workbook has no sheet")
    target = "worksheets/sheet1.xml"
    rid = sheet.get(DOCUMENT_RELATIONS + "id")
    if "xl/_rels/workbook.xml.rels" in book.namelist():
        relations = ElementTree.fromstring(book.read("xl/_rels/workbook.xml.rels"))
        for relation in relations.iter(RELATIONS + "Relationship"):
            if relation.get("Id") == rid:
                target = relation.get("Target")
    return target.lstrip("/") if target.startswith("/") else posixpath.normpath(posixpath.join("xl", target))


def rows(data):
    """[(row number, [texts])] of the workbook's first sheet, rows without cells left out."""
    try:
        book = zipfile.ZipFile(io.BytesIO(data))
        shared = []
        if "xl/sharedStrings.xml" in book.namelist():
            strings = ElementTree.fromstring(book.read("xl/sharedStrings.xml"))
            shared = [_texts(item) for item in strings.iter(MAIN + "si")]
        sheet = ElementTree.fromstring(book.read(_first_sheet(book)))
    except (zipfile.BadZipFile, KeyError, ElementTree.ParseError) as e:
        raise XlsxError(f"not an XLSX workbook that can be read ({e}): save it again as "
                        "Excel Workbook (.xlsx), or as CSV UTF-8") from e
    found = []
    for row in sheet.iter(MAIN + "row"):
        cells = {}
        for cell in row.iter(MAIN + "c"):
            place = CELL.fullmatch(cell.get("r", ""))
            column = _column(place.group(1)) if place else len(cells)
            kind = cell.get("t", "n")
            value = cell.find(MAIN + "v")
            if kind == "inlineStr":
                item = cell.find(MAIN + "is")
                text = _texts(item) if item is not None else ""
            elif value is None or value.text is None:
                text = ""
            elif kind == "s":
                try:
                    text = shared[int(value.text)]
                except (ValueError, IndexError) as e:
                    raise XlsxError(f"cell {cell.get('r')}: a shared string the workbook lacks") from e
            elif kind == "b":
                text = "TRUE" if value.text == "1" else "FALSE"
            elif kind in ("str", "e"):
                text = value.text
            else:
                text = _number(value.text)
            cells[column] = text
        if cells:
            number = int(row.get("r")) if row.get("r", "").isdigit() else len(found) + 1
            found.append((number, [cells.get(n, "") for n in range(max(cells) + 1)]))
    return found
