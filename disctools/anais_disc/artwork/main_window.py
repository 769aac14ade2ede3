"""The main window's controls, made from a conference's settings: the one table that its
layout, its section table and the page viewer's layout are written from and that its
pictures are drawn to; the program takes the window's and the viewer's sizes and places
from these layouts. The window, the viewer, the upright button and the sound switch keep
their places; the bar's buttons are as wide as their labels."""
import collections
import os

Rect = collections.namedtuple("Rect", "left top width height")

# kind: "bar" (up and over pictures, a label), "upright" (one picture, a label),
# "switch" (a sound button: up and down bitmaps, no over picture). label and hint are
# texts (None: none); page is the page the button opens, relative to html/.
Button = collections.namedtuple("Button", "name kind rect label hint visible page keep_viewer")


def _button(name, kind, rect, label=None, hint=None, visible=True, page=None, keep_viewer=False):
    return Button(name, kind, Rect(*rect), label, hint, visible, page, keep_viewer)


# The program's windows carry their layouts' names as their X roles.
MAIN_ROLE = "princ"
VIEWER_ROLE = "html_frm"

SIZE = (800, 600)
WINDOW_SIZE = (790, 593)  # the background's rightmost 10 columns and bottom 7 rows are not shown
BACKGROUND = "fundo.jpg"

# The bar runs across the window; the page viewer covers this area below it.
BAR_TOP, BAR_BOTTOM = 132, 174
SEPARATOR_ROWS = (142, 164)  # a separator line, 2 pixels wide, beside the buttons' row
VIEWER = Rect(35, 175, 731, 403)
# The viewer's browser, in the viewer: its outer 2 columns left and right and its top 2
# rows are cut off, and 2 white rows stay below it.
BROWSER = Rect(-2, -2, 735, 403)

# The bar's buttons: one row; the sections from the left, the exit button at the right end.
BUTTON_TOP, BUTTON_HEIGHT = 140, 26
BAR_LEFT = 34
EXIT_RIGHT = 762
LABEL_PAD = 14  # room left and right of a label inside its button
BUTTON_GAP = 18  # between two buttons, with a separator line in its middle

UPRIGHT_PAGE = "zaplo.htm"


def section_name(number):
    return f"secao{number}_btn"


def bar_buttons(settings, width_of):
    """The sections' buttons from the left, then the exit button at the bar's right end,
    each as wide as its label (width_of(text) pixels) and LABEL_PAD either side; None
    when they do not fit on the bar."""
    def width(text):
        return width_of(text) + 2 * LABEL_PAD

    exit_width = width(settings.labels["exit"])
    exit_left = EXIT_RIGHT - exit_width
    buttons, x = [], BAR_LEFT
    for number, section in enumerate(settings.sections, start=1):
        w = width(section.label)
        buttons.append(_button(section_name(number), "bar", (x, BUTTON_TOP, w, BUTTON_HEIGHT),
                               label=section.label, hint=section.hint, page=section.page,
                               keep_viewer=section.keep_viewer))
        x += w + BUTTON_GAP
    if x > exit_left:
        return None
    buttons.append(_button("sair_btn", "bar", (exit_left, BUTTON_TOP, exit_width, BUTTON_HEIGHT),
                           label=settings.labels["exit"], hint=settings.hints["exit"]))
    return buttons


def controls(settings, bar):
    """Every button of the window in creation order, which is also the stacking order:
    the bar's (from bar_buttons), the sound switch and the upright button."""
    exit_button = bar[-1]
    return (exit_button, *bar[:-1],
            _button("desativasom_btn", "switch", (812, 518, 21, 21),
                    hint=settings.hints["sound_on"], visible=False),
            _button("ativasom_btn", "switch", (808, 502, 21, 21), hint=settings.hints["sound_off"]),
            _button("trabalhos2_btn", "upright", (768, 536, 22, 53), label=settings.labels["more"],
                    page=UPRIGHT_PAGE))


def opened_pages(settings):
    """(the settings entry, the page relative to html/) of every button that opens one."""
    pages = [(f"[[section]] {n} ({s.label})", s.page)
             for n, s in enumerate(settings.sections, start=1)]
    return pages + [("the upright button ([labels] more)", UPRIGHT_PAGE)]


def picture_names(button):
    """The button's up, over and down pictures (None: no picture)."""
    stem = button.name[:-len("_btn")]
    if button.kind == "bar":
        return stem + "_up.jpg", stem + "_over.jpg", stem + "_up.jpg"
    if button.kind == "upright":
        return (stem + ".jpg",) * 3
    return stem + "_up.bmp", None, stem + "_down.bmp"


def scaled_name(name, k):
    """The name of a picture drawn at scale k (1 or 2): fundo.jpg, fundo@2x.jpg, which
    the program reads on screens of twice the density."""
    stem, ext = os.path.splitext(name)
    return name if k == 1 else f"{stem}@{k}x{ext}"


def separators(buttons):
    """The x of each separator line of the bar, left to right: in the gap after each
    section and in the one before the exit button."""
    bar = [b for b in buttons if b.kind == "bar"]
    exit_rect = next(b.rect for b in bar if not b.page)
    after = {b.rect.left + b.rect.width + BUTTON_GAP // 2 for b in bar if b.page}
    return sorted(after | {exit_rect.left - BUTTON_GAP // 2})


def tab_orders(buttons):
    """{button name: its place for the keyboard}: the bar left to right, the upright
    button, then the sound switch, whose two buttons share one place."""
    rank = {"bar": 0, "upright": 1, "switch": 2}
    keys = {b.name: (rank[b.kind], b.rect.left if b.kind == "bar" else 0) for b in buttons}
    places = sorted(set(keys.values()))
    return {name: places.index(key) for name, key in keys.items()}


def quoted(text):
    return "'" + text.replace("'", "''") + "'"


def layout(buttons, title, source):
    """The main window's layout text, titled `title`; each button is named by its label
    (for screen readers) and has its place for the keyboard."""
    orders = tab_orders(buttons)
    lines = [
        f"# The main window: the disc's start-up menu. Made by make_artwork from {source}.",
        "object fPrinc: TfPrinc",
        "  Left = 191",
        "  Top = 103",
        "  BorderStyle = bsNone",
        f"  Caption = {quoted(title)}",
        f"  ClientHeight = {WINDOW_SIZE[1]}",
        f"  ClientWidth = {WINDOW_SIZE[0]}",
        "  Color = clWhite",
        "  FormStyle = fsNormal",
        "  Icon = 'pictures/anais.ico'",
        "  OnCreate = FormCreate",
        "  OnDestroy = FormDestroy",
        "  object Image1: TImage",
        "    Left = 0",
        "    Top = 0",
        f"    Width = {SIZE[0]}",
        f"    Height = {SIZE[1]}",
        "    AutoSize = True",
        f"    Picture = 'pictures/{BACKGROUND}'",
        "  end",
    ]
    for b in buttons:
        up, over, down = picture_names(b)
        lines += [f"  object {b.name}: TImage3StateButton",
                  f"    Left = {b.rect.left}",
                  f"    Top = {b.rect.top}",
                  f"    Width = {b.rect.width}",
                  f"    Height = {b.rect.height}"]
        if b.label:
            lines.append(f"    Caption = {quoted(b.label)}")
        lines.append(f"    TabOrder = {orders[b.name]}")
        if b.hint:
            lines.append(f"    Hint = {quoted(b.hint)}")
        lines += ["    AutoSize = True", "    ChangeMouseCursor = False"]
        if b.hint:
            lines.append("    ParentShowHint = False")
        lines.append(f"    PictureUp = 'pictures/{up}'")
        if over:
            lines.append(f"    PictureOver = 'pictures/{over}'")
        lines.append(f"    PictureDown = 'pictures/{down}'")
        if b.hint:
            lines.append("    ShowHint = True")
        if not b.visible:
            lines.append("    Visible = False")
        handler = "section_btnClick" if b.page else f"{b.name}Click"
        lines += [f"    OnClick = {handler}", "  end"]
    lines.append("end")
    return "\n".join(lines) + "\n"


def section_table(buttons, source):
    """The table the program reads at start, in the layouts' format: each button that
    opens a page, in the order of `buttons` (main_window.controls: the bar's from the
    left, then the upright one), with its page relative to html/ and whether it keeps
    the viewer that is open."""
    lines = [f"# The main window's sections: the buttons that open a page, in the bar's order, "
             f"then the upright one. Made by make_artwork from {source}.",
             "object sections: TSections"]
    for b in (b for b in buttons if b.page):
        lines += [f"  object {b.name}: TSection", f"    Page = {quoted(b.page)}"]
        if b.keep_viewer:
            lines.append("    KeepViewer = True")
        lines.append("  end")
    lines.append("end")
    return "\n".join(lines) + "\n"


def viewer_layout(source):
    """The page viewer's layout text: its size, and where it is shown (PageAreaLeft,
    PageAreaTop: the main window's client point its top left corner covers); its browser."""
    lines = [
        "# The page viewer: a borderless window holding only the browser, kept above the main",
        "# window (its popup parent, set at creation) and only above it, over the main window's",
        f"# page area. Made by make_artwork from {source}.",
        "object html_form: Thtml_form",
        "  Left = -176",
        "  Top = 152",
        "  BorderStyle = bsNone",
        f"  ClientHeight = {VIEWER.height}",
        f"  ClientWidth = {VIEWER.width}",
        "  Color = clBtnFace",
        "  Font.Charset = DEFAULT_CHARSET",
        "  Font.Color = clBlack",
        "  Font.Height = -11",
        "  Font.Name = 'MS Sans Serif'",
        "  FormStyle = fsNormal",
        "  PixelsPerInch = 96",
        f"  PageAreaLeft = {VIEWER.left}",
        f"  PageAreaTop = {VIEWER.top}",
        "  OnCreate = FormCreate",
        "  OnShow = FormShow",
        "  object WebBrowser1: TWebBrowser",
        f"    Left = {BROWSER.left}",
        f"    Top = {BROWSER.top}",
        f"    Width = {BROWSER.width}",
        f"    Height = {BROWSER.height}",
        "    TabOrder = 0",
        "    OnNavigateComplete2 = WebBrowser1NavigateComplete2",
        "    OnTitleChange = WebBrowser1TitleChange",
        f"    ControlData = 'extent {BROWSER.width} {BROWSER.height}; no page'",
        "  end",
        "end",
    ]
    return "\n".join(lines) + "\n"
