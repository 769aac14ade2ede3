"""Warns of what keeps readers from a disc's pages: text whose colour contrasts too little
with its background, pages that do not say their language, pictures without a text.

    check_disc [conference.toml] DISC_FOLDER (after the links)

Every page (.htm, .html) below the folder is read with its style sheets (linked files and
<style> blocks, in their order; inline styles last) and each element that holds text
gets its colour, its background (the nearest one behind it, gradients at their worst
stop, opacity blended in) and its size as a browser works them out from the rules
whose selectors are made of tags, classes, ids, "*", descendant and child combinators
(rules inside @media and those for states such as :hover are left out). Text needs a
contrast of 4.5:1, large text (24 px, or 18.66 px and bold) 3:1, as WCAG 2 asks; <html>
needs lang and <img> alt. Each warning names the page and the line. Warnings fail nothing.
"""
import collections
import html.parser
import logging
import os
import re

PAGE_ENDINGS = (".htm", ".html")
NORMAL_RATIO, LARGE_RATIO = 4.5, 3.0
LARGE_PX, LARGE_BOLD_PX = 24.0, 18.66

log = logging.getLogger(__name__)

NAMED = {"white": (255, 255, 255), "black": (0, 0, 0), "red": (255, 0, 0), "green": (0, 128, 0),
         "blue": (0, 0, 255), "yellow": (255, 255, 0), "gray": (128, 128, 128),
         "grey": (128, 128, 128), "silver": (192, 192, 192), "navy": (0, 0, 128),
         "maroon": (128, 0, 0), "purple": (128, 0, 128), "orange": (255, 165, 0)}
COLOUR = re.compile(r"#[0-9a-fA-F]{3,8}\b|rgba?\([^)]*\)|\b(?:%s|transparent)\b" % "|".join(NAMED))
# What a browser's own style sheet gives the elements these pages use.
LINK_COLOUR = (0, 0, 238, 1.0)
HEADING_SIZES = {"h1": 2.0, "h2": 1.5, "h3": 1.17, "h4": 1.0, "h5": 0.83, "h6": 0.67}
BOLD_TAGS = set(HEADING_SIZES) | {"b", "strong", "th"}
SKIPPED_TAGS = {"script", "style", "head", "title"}
VOID_TAGS = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
             "param", "source", "track", "wbr"}

Warning = collections.namedtuple("Warning", "page line what")
Rule = collections.namedtuple("Rule", "selector specificity order declarations")


class Element:
    def __init__(self, tag, attrs, parent, line):
        self.tag, self.attrs, self.parent, self.line = tag, attrs, parent, line
        self.classes = set((attrs.get("class") or "").split())
        self.children = []
        self.text = ""


class PageParser(html.parser.HTMLParser):
    """The page as a tree of elements, and its style sheets in their order."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Element("#document", {}, None, 1)
        self.current = self.root
        self.sheets = []  # ("file", href) or ("text", css)
        self.in_style = False

    def handle_starttag(self, tag, attrs):
        attrs = {k: (v or "") for k, v in attrs}
        element = Element(tag, attrs, self.current, self.getpos()[0])
        self.current.children.append(element)
        if tag == "link" and "stylesheet" in attrs.get("rel", "").lower().split():
            self.sheets.append(("file", attrs.get("href", "")))
        self.in_style = tag == "style"
        if tag not in VOID_TAGS:
            self.current = element

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in VOID_TAGS:
            self.current = self.current.parent

    def handle_endtag(self, tag):
        self.in_style = False
        node = self.current
        while node is not self.root and node.tag != tag:
            node = node.parent
        if node is not self.root:
            self.current = node.parent

    def handle_data(self, data):
        if self.in_style:
            self.sheets.append(("text", data))
        else:
            self.current.text += data


# --- style sheets ---

def strip_media(css):
    """The sheet without its @-blocks (@media and the like) and @-statements."""
    out, i = [], 0
    while i < len(css):
        if css[i] == "@":
            end = css.find(";", i)
            brace = css.find("{", i)
            if brace == -1 or (end != -1 and end < brace):
                i = len(css) if end == -1 else end + 1
                continue
            depth, i = 0, brace
            while i < len(css):
                depth += {"{": 1, "}": -1}.get(css[i], 0)
                i += 1
                if depth == 0:
                    break
            continue
        out.append(css[i])
        i += 1
    return "".join(out)


def declarations(text):
    result = {}
    for part in text.split(";"):
        if ":" in part:
            name, value = part.split(":", 1)
            result[name.strip().lower()] = value.replace("!important", "").strip()
    return result


def parse_selector(text):
    """[(combinator, compound)], or None for a selector this check leaves out."""
    text = re.sub(r"\s*>\s*", " > ", text.strip())
    steps, combinator = [], " "
    for token in text.split():
        if token == ">":
            combinator = ">"
            continue
        if not re.fullmatch(r"(\*|[a-zA-Z][a-zA-Z0-9]*)?([.#][-_a-zA-Z0-9]+)*(:link|:visited)?", token):
            return None
        token = re.sub(r":(link|visited)$", "", token)
        tag = re.match(r"\*|[a-zA-Z][a-zA-Z0-9]*", token)
        steps.append((combinator, (tag.group(0).lower() if tag else "*",
                                   set(re.findall(r"\.([-_a-zA-Z0-9]+)", token)),
                                   set(re.findall(r"#([-_a-zA-Z0-9]+)", token)))))
        combinator = " "
    return steps or None


def specificity(steps):
    ids = sum(len(c[2]) for _, c in steps)
    classes = sum(len(c[1]) for _, c in steps)
    tags = sum(c[0] != "*" for _, c in steps)
    return ids, classes, tags


def parse_sheet(css, first_order):
    css = strip_media(re.sub(r"/\*.*?\*/", "", css, flags=re.S))
    rules = []
    for selectors, body in re.findall(r"([^{}]+)\{([^{}]*)\}", css):
        decls = declarations(body)
        for text in selectors.split(","):
            steps = parse_selector(text)
            if steps:
                rules.append(Rule(steps, specificity(steps), first_order + len(rules), decls))
    return rules


def matches_compound(element, compound):
    tag, classes, ids = compound
    return ((tag == "*" or element.tag == tag) and classes <= element.classes
            and all(element.attrs.get("id") == i for i in ids))


def matches(element, steps):
    if not matches_compound(element, steps[-1][1]):
        return False
    combinator, rest = steps[-1][0], steps[:-1]
    if not rest:
        return True
    ancestor = element.parent
    while ancestor is not None and ancestor.tag != "#document":
        if matches(ancestor, rest):
            return True
        if combinator == ">":
            return False
        ancestor = ancestor.parent
    return False


# --- colours ---

def parse_colour(text):
    """(r, g, b, alpha) of a CSS colour, or None."""
    text = text.strip().lower()
    if text == "transparent":
        return (0, 0, 0, 0.0)
    if text in NAMED:
        return (*NAMED[text], 1.0)
    if text.startswith("#"):
        digits = text[1:]
        if len(digits) in (3, 4):
            digits = "".join(c * 2 for c in digits)
        if len(digits) in (6, 8):
            alpha = int(digits[6:8], 16) / 255 if len(digits) == 8 else 1.0
            return (int(digits[0:2], 16), int(digits[2:4], 16), int(digits[4:6], 16), alpha)
        return None
    numbers = re.findall(r"[\d.]+%?", text)
    if text.startswith("rgb") and len(numbers) >= 3:
        channels = [float(n[:-1]) * 2.55 if n.endswith("%") else float(n) for n in numbers[:3]]
        alpha = float(numbers[3].rstrip("%")) / (100 if numbers[3].endswith("%") else 1) \
            if len(numbers) > 3 else 1.0
        return (*channels, alpha)
    return None


def blend(top, under, alpha):
    return tuple(t * alpha + u * (1 - alpha) for t, u in zip(top[:3], under[:3]))


def luminance(rgb):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def hex_colour(rgb):
    return "#" + "".join(f"{round(c):02X}" for c in rgb[:3])


def background_colours(value):
    """The colours a background value paints: one, every stop of a gradient, or None
    for a picture (whose colours this check cannot know)."""
    if "url(" in value:
        return None
    return [c for c in (parse_colour(m) for m in COLOUR.findall(value)) if c]


def font_px(value, inherited):
    match = re.fullmatch(r"([\d.]+)(px|pt|em|rem|%)", value.strip())
    if not match:
        return {"small": 13.0, "smaller": inherited * 0.83, "larger": inherited * 1.2}.get(
            value.strip(), inherited)
    number, unit = float(match.group(1)), match.group(2)
    return {"px": number, "pt": number * 4 / 3, "em": number * inherited,
            "rem": number * 16, "%": number * inherited / 100}[unit]


# --- the check ---

class Style:
    """What an element's text is drawn with."""

    def __init__(self, colour, backgrounds, size, bold, opacity):
        self.colour, self.backgrounds = colour, backgrounds
        self.size, self.bold, self.opacity = size, bold, opacity


def cascade(element, rules):
    values = {}
    for rule in sorted((r for r in rules if matches(element, r.selector)),
                       key=lambda r: (r.specificity, r.order)):
        values.update(rule.declarations)
    values.update(declarations(element.attrs.get("style", "")))
    return values


def check_tree(page, root, rules, warnings):
    white = (255, 255, 255, 1.0)

    def visit(element, parent):
        values = cascade(element, rules)
        colour = parse_colour(values["color"]) if "color" in values else None
        if colour is None:
            # A link is the browser's blue unless a rule says otherwise.
            colour = LINK_COLOUR if element.tag == "a" and "color" not in values else parent.colour
        size = parent.size * HEADING_SIZES[element.tag] if element.tag in HEADING_SIZES \
            else parent.size * 0.83 if element.tag == "small" else parent.size
        size = font_px(values["font-size"], parent.size) if "font-size" in values else size
        weight = values.get("font-weight", "")
        bold = weight in ("bold", "bolder") or (weight.isdigit() and int(weight) >= 700) \
            or (not weight and (parent.bold or element.tag in BOLD_TAGS))
        backgrounds, opacity = parent.backgrounds, parent.opacity
        try:
            element_opacity = float(values.get("opacity", "1"))
        except ValueError:
            element_opacity = 1.0
        painted = None
        for name in ("background", "background-color"):
            if name in values:
                painted = background_colours(values[name])
        if painted is None and any(n in values for n in ("background", "background-color")):
            backgrounds = None  # a picture: unknown
        elif painted:
            under = backgrounds or [white]
            backgrounds = [blend(c, u, c[3] * element_opacity) + (1.0,)
                           for c in painted for u in under]
            opacity = 1.0
        opacity *= element_opacity
        style = Style(colour, backgrounds, size, bold, opacity)
        if element.text.strip() and backgrounds is not None and element.tag not in SKIPPED_TAGS:
            large = size >= LARGE_PX or (bold and size >= LARGE_BOLD_PX)
            needed = LARGE_RATIO if large else NORMAL_RATIO
            for back in backgrounds:
                seen = blend(colour, back, colour[3] * opacity)
                ratio = contrast(seen, back)
                if ratio < needed - 1e-9:
                    sample = " ".join(element.text.split())[:40]
                    warnings.append(Warning(page, element.line, (
                        f"text \"{sample}\" is {hex_colour(seen)} on {hex_colour(back)}: a "
                        f"contrast of {ratio:.2f}:1, {needed:g}:1 needed"
                        f"{' (large text)' if large else ''}")))
                    break
        for child in element.children:
            visit(child, style)

    start = Style((0, 0, 0, 1.0), [white], 16.0, False, 1.0)
    for child in root.children:
        visit(child, start)


def check_elements(page, element, warnings):
    if element.tag == "html" and not element.attrs.get("lang", "").strip():
        warnings.append(Warning(page, element.line, "<html> without lang: screen readers "
                                "cannot tell the page's language"))
    if element.tag == "img" and "alt" not in element.attrs:
        warnings.append(Warning(page, element.line, f"<img src=\"{element.attrs.get('src', '')}\"> "
                                "without alt: say what it shows, or alt=\"\" for decoration"))
    for child in element.children:
        check_elements(page, child, warnings)


def check_page(root_folder, relative):
    path = os.path.join(root_folder, relative)
    with open(path, encoding="utf-8", errors="replace") as f:
        parser = PageParser()
        parser.feed(f.read())
        parser.close()
    rules = []
    for kind, value in parser.sheets:
        css = value
        if kind == "file":
            sheet = os.path.join(os.path.dirname(path), value.split("?")[0].split("#")[0])
            try:
                with open(sheet, encoding="utf-8", errors="replace") as f:
                    css = f.read()
            except OSError:
                continue  # the link check reports a missing file
        rules += parse_sheet(css, len(rules))
    warnings = []
    check_elements(relative, parser.root, warnings)
    check_tree(relative, parser.root, rules, warnings)
    return warnings


def pages(root_folder):
    for folder, dirs, files in os.walk(root_folder):
        dirs.sort()
        for name in sorted(files):
            if name.lower().endswith(PAGE_ENDINGS):
                yield os.path.relpath(os.path.join(folder, name), root_folder)


def check(root):
    """Warns of the pages below the folder `root`; warnings fail nothing."""
    found = list(pages(root))
    warnings = [w for page in found for w in check_page(root, page)]
    for w in sorted(warnings, key=lambda w: (w.page, w.line)):
        log.warning("warning: %s:%s: %s", w.page, w.line, w.what)
    log.info("Pages of %s for every reader: %d pages, %d warnings", root, len(found), len(warnings))
