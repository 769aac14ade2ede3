"""The main window's controls: the one table that its layout is written from and that
its pictures are drawn to. The positions are the program's and do not change; the
artwork adapts to them."""
import collections

Rect = collections.namedtuple("Rect", "left top width height")

# kind: "bar" (up and over pictures, a label), "upright" (one picture, a label),
# "switch" (a sound button: up and down bitmaps, no over picture).
# label and hint name the settings' [labels] and [hints] entries; slot is the part of
# the bar a bar button owns, with a separator line at each inner edge; page is the
# page the button opens.
Button = collections.namedtuple("Button", "name kind rect label hint visible slot page")


def _button(name, kind, rect, label=None, hint=None, visible=True, slot=None, page=None):
    return Button(name, kind, Rect(*rect), label, hint, visible, slot, page)


SIZE = (800, 600)
WINDOW_WIDTH = 790  # the background's rightmost 10 columns are not shown
BACKGROUND = "fundo.jpg"

# In creation order, which is also the stacking order.
BUTTONS = (
    _button("sair_btn", "bar", (714, 140, 48, 26), label="exit", hint="exit", slot=(704, 800)),
    _button("inicial_btn", "bar", (34, 140, 80, 26), label="home", slot=(0, 122),
            page="index.htm"),
    _button("apresentacao_btn", "bar", (131, 140, 129, 26), label="presentation",
            slot=(122, 268), page="apresentacao.htm"),
    _button("desativasom_btn", "switch", (812, 518, 21, 21), hint="sound_on", visible=False),
    _button("ativasom_btn", "switch", (808, 502, 21, 21), hint="sound_off"),
    _button("trabalhos2_btn", "upright", (768, 536, 22, 53), label="more", page="zaplo.htm"),
    _button("trabalhos_btn", "bar", (278, 140, 76, 26), label="papers", slot=(268, 364),
            page="livros.htm"),
    _button("ficha_btn", "bar", (374, 140, 172, 26), label="credits", slot=(364, 556),
            page="ficha.htm"),
)

# The bar runs across the window; the page viewer covers this area below it.
BAR_TOP, BAR_BOTTOM = 132, 174
SEPARATOR_ROWS = (142, 164)  # a separator line, 2 pixels wide, beside the buttons' row
VIEWER = Rect(35, 175, 731, 403)


def picture_names(button):
    """The button's up, over and down pictures (None: no picture)."""
    stem = button.name[:-len("_btn")]
    if button.kind == "bar":
        return stem + "_up.jpg", stem + "_over.jpg", stem + "_up.jpg"
    if button.kind == "upright":
        return (stem + ".jpg",) * 3
    return stem + "_up.bmp", None, stem + "_down.bmp"


def separators():
    """The x of each separator line of the bar, left to right."""
    edges = {x for b in BUTTONS if b.slot for x in b.slot}
    return sorted(x for x in edges if 0 < x < SIZE[0])


def tab_orders():
    """{button name: its place for the keyboard}: the bar left to right, the upright
    button, then the sound switch, whose two buttons share one place."""
    rank = {"bar": 0, "upright": 1, "switch": 2}
    keys = {b.name: (rank[b.kind], b.rect.left if b.kind == "bar" else 0) for b in BUTTONS}
    places = sorted(set(keys.values()))
    return {name: places.index(key) for name, key in keys.items()}


def quoted(text):
    return "'" + text.replace("'", "''") + "'"


def layout(hints, source, labels):
    """The main window's layout text, with the given {hint name: text} and {label name:
    text} (the buttons' names for screen readers)."""
    orders = tab_orders()
    lines = [
        f"# The main window: the disc's start-up menu. Made by tools/make_artwork.py from {source}.",
        "object fPrinc: TfPrinc",
        "  Left = 191",
        "  Top = 103",
        "  BorderStyle = bsNone",
        "  Caption = 'fPrinc'",
        "  ClientHeight = 608",
        "  ClientWidth = 797",
        "  Color = clWhite",
        "  FormStyle = fsNormal",
        "  Icon = 'pictures/anais.ico'",
        "  OnCreate = FormCreate",
        "  OnDestroy = FormDestroy",
        "  object Image1: TImage",
        "    Left = -4",
        "    Top = -6",
        f"    Width = {SIZE[0]}",
        f"    Height = {SIZE[1]}",
        "    AutoSize = True",
        f"    Picture = 'pictures/{BACKGROUND}'",
        "  end",
    ]
    for b in BUTTONS:
        up, over, down = picture_names(b)
        lines += [f"  object {b.name}: TImage3StateButton",
                  f"    Left = {b.rect.left}",
                  f"    Top = {b.rect.top}",
                  f"    Width = {b.rect.width}",
                  f"    Height = {b.rect.height}"]
        if b.label:
            lines.append(f"    Caption = {quoted(labels[b.label])}")
        lines.append(f"    TabOrder = {orders[b.name]}")
        if b.hint:
            lines.append(f"    Hint = {quoted(hints[b.hint])}")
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
        lines += [f"    OnClick = {b.name}Click", "  end"]
    lines.append("end")
    return "\n".join(lines) + "\n"
