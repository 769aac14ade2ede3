"""The main window's pictures: the background, the bar buttons' up and over pictures,
the upright button and the sound switch's bitmaps. Drawn from shapes, the DejaVu fonts
and the conference's logo, so the same settings give the same files. Each is drawn at
a scale: 1, and 2 for screens of twice the density (the same drawing with every length
doubled, the logo reduced from its source)."""
import io

from PIL import Image, ImageDraw, ImageFont, ImageOps

from . import main_window as mw
from ..places import FONTS

SUPERSAMPLE = 4
SCALES = (1, 2)
SMALLEST_TEXT = 7  # points; a text that needs less is refused

# Header rows 0..128, a rule of the accent colour, then the bar.
HEADER_END = 129
EMBLEM = mw.Rect(20, 16, 96, 96)
TEXT_LEFT = 138
TEXT_RIGHT = mw.WINDOW_SIZE[0] - 12
# Header lines: settings entry, font, size, top.
HEADER_LINES = (
    ("kicker", "DejaVuSans-Bold.ttf", 12, 18),
    ("title", "DejaVuSerifCondensed-Bold.ttf", 24, 36),
    ("place", "DejaVuSans.ttf", 15, 72),
    ("theme", "DejaVuSerif-Italic.ttf", 13, 96),
)
FOOTER_FONT = ("DejaVuSans.ttf", 10)
LABEL_FONT = ("DejaVuSansCondensed-Bold.ttf", 14)
UPRIGHT_FONT = ("DejaVuSansCondensed-Bold.ttf", 12)
# Room a label keeps from its button's edges.
LABEL_MARGIN_X, LABEL_MARGIN_Y = 3, 1


class ArtworkError(Exception):
    pass


def blend(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def lighter(colour, amount=38):
    return tuple(max(0, min(255, c + amount)) for c in colour)


def darker(colour, factor=0.63):
    return tuple(round(c * factor) for c in colour)


class Palette:
    """The settings' colours and the shades drawn from them. The shades' amounts give the
    sample disc's colours within a step or two of those it was first drawn with."""

    def __init__(self, colours):
        self.header_top, self.header_bottom = colours["header"]
        self.accent = colours["accent"]
        self.bar = colours["bar"]
        self.bar_light = lighter(self.bar)
        self.bar_dark = darker(self.bar)
        self.text = colours["text"]
        self.place = blend(self.text, self.bar_light, 0.3)
        self.theme = blend(self.text, self.bar_light, 0.5)
        self.highlight = colours["highlight"]
        self.highlight_edge = lighter(self.highlight, -62)
        self.highlight_text = colours["highlight_text"]
        self.paper = colours["background"]
        self.footer = blend(self.paper, self.header_top, 0.637)


def font(name, size):
    return ImageFont.truetype(str(FONTS / name), size)


def fitted(face, size, text, fits, what):
    """The largest font of that face, at most `size`, for which fits(font) holds."""
    for s in range(size, SMALLEST_TEXT - 1, -1):
        f = font(face, s)
        if fits(f):
            return f
    raise ArtworkError(f"{what} \"{text}\" does not fit in its place even at {SMALLEST_TEXT} "
                       "points: shorten it")


def fitted_line(face, size, text, width, what):
    def fits(f):
        x0, _, x1, _ = f.getbbox(text)
        return x1 - x0 <= width
    return fitted(face, size, text, fits, what)


def at_scale(f, k):
    """The font at k times its size."""
    return f if k == 1 else ImageFont.truetype(f.path, f.size * k)


def scaled(rect, k):
    return mw.Rect(*(n * k for n in rect))


def cells(draw, box, fill, k):
    """Fills the pixels x0..x1, y0..y1 of the picture at scale 1 (box, inclusive), as
    k x k blocks each."""
    x0, y0, x1, y1 = box
    draw.rectangle([x0 * k, y0 * k, x1 * k + k - 1, y1 * k + k - 1], fill=fill)


def rounded_box(d, box, radius, fill, outline, width):
    """A box with rounded corners that do not meet, filled and outlined: what ImageDraw's
    rounded_rectangle draws (Pillow 8.2 and later), made of the shapes that Debian 11's
    Pillow 8.1 has too, in the same order, so that each Pillow draws its usual pixels."""
    x0, y0, x1, y1 = box
    r = radius
    corners = (((x1 - 2 * r, y0, x1, y0 + 2 * r), 270, 360), ((x1 - 2 * r, y1 - 2 * r, x1, y1), 0, 90),
               ((x0, y1 - 2 * r, x0 + 2 * r, y1), 90, 180), ((x0, y0, x0 + 2 * r, y0 + 2 * r), 180, 270))
    for corner in corners:
        d.pieslice(*corner, fill=fill)
    d.rectangle((x0 + r + 1, y0, x1 - r - 1, y1), fill=fill)
    d.rectangle((x0, y0 + r + 1, x0 + r, y1 - r - 1), fill=fill)
    d.rectangle((x1 - r, y0 + r + 1, x1, y1 - r - 1), fill=fill)
    for corner in corners:
        d.arc(*corner, fill=outline, width=width)
    d.rectangle((x0 + r + 1, y0, x1 - r - 1, y0 + width - 1), fill=outline)
    d.rectangle((x0 + r + 1, y1 - width + 1, x1 - r - 1, y1), fill=outline)
    d.rectangle((x0, y0 + r + 1, x0 + width - 1, y1 - r - 1), fill=outline)
    d.rectangle((x1 - width + 1, y0 + r + 1, x1, y1 - r - 1), fill=outline)


def smooth(size, paint, k):
    """An RGBA layer of the given size at scale k, painted at a larger scale and reduced,
    for soft edges. paint(draw, s) draws the scale-1 shapes with every length times s."""
    s = k * SUPERSAMPLE
    big = Image.new("RGBA", (size[0] * s, size[1] * s), (0, 0, 0, 0))
    paint(ImageDraw.Draw(big), s)
    return big.resize((size[0] * k, size[1] * k), Image.LANCZOS)


def load_logo(path):
    try:
        with Image.open(path) as img:
            if img.format not in ("PNG", "JPEG"):
                raise ArtworkError(f"{path}: a {img.format} picture; the logo must be PNG or JPEG")
            return ImageOps.exif_transpose(img).convert("RGBA")
    except OSError as e:
        raise ArtworkError(f"{path}: cannot read the logo: {e}") from e


def fitted_picture(picture, width, height):
    """The picture scaled to fit width x height, keeping its proportions, centred on a
    transparent layer of that size."""
    scale = min(width / picture.width, height / picture.height)
    size = (max(1, round(picture.width * scale)), max(1, round(picture.height * scale)))
    layer = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    layer.paste(picture.resize(size, Image.LANCZOS),
                ((width - size[0]) // 2, (height - size[1]) // 2))
    return layer


def draw_header(img, settings, palette, logo, k):
    draw = ImageDraw.Draw(img)
    rows = HEADER_END * k
    for y in range(rows):
        draw.line([(0, y), (mw.SIZE[0] * k, y)],
                  fill=blend(palette.header_top, palette.header_bottom, y / rows))

    centre = (EMBLEM.left + EMBLEM.width // 2, EMBLEM.top + EMBLEM.height // 2)

    def rings(d, s):
        # Faint circles behind the title, like ripples from the emblem.
        for i, r in enumerate(range(70, 420, 38)):
            colour = blend(palette.header_bottom, palette.bar_light, 0.22 - i * 0.018) + (255,)
            d.ellipse([(centre[0] - r) * s, (centre[1] - r) * s, (centre[0] + r) * s,
                       (centre[1] + r) * s], outline=colour, width=2 * s)

    layer = smooth((mw.SIZE[0], HEADER_END), rings, k)
    img.paste(layer, (0, 0), layer)
    cells(draw, (0, HEADER_END, mw.SIZE[0], mw.BAR_TOP - 1), palette.accent, k)

    emblem = fitted_picture(logo, EMBLEM.width * k, EMBLEM.height * k)
    img.paste(emblem, (EMBLEM.left * k, EMBLEM.top * k), emblem)

    colours = {"kicker": palette.accent, "title": palette.text, "place": palette.place,
               "theme": palette.theme}
    for key, face, size, top in HEADER_LINES:
        text = settings.header[key]
        # Fitted at scale 1: at scale 2 the same size doubled fills the same room.
        f = fitted_line(face, size, text, TEXT_RIGHT - TEXT_LEFT, f"[header] {key}")
        draw.text((TEXT_LEFT * k, top * k), text, font=at_scale(f, k), fill=colours[key])


def draw_bar(img, buttons, label_font, palette, k):
    draw = ImageDraw.Draw(img)
    cells(draw, (0, mw.BAR_TOP, mw.SIZE[0], mw.BAR_BOTTOM), palette.bar, k)
    cells(draw, (0, mw.BAR_TOP, mw.SIZE[0], mw.BAR_TOP), palette.bar_light, k)
    for x in mw.separators(buttons):
        top, bottom = mw.SEPARATOR_ROWS
        cells(draw, (x, top, x, bottom), palette.bar_dark, k)
        cells(draw, (x + 1, top, x + 1, bottom), palette.bar_light, k)
    for b in buttons:
        if b.kind == "bar":
            draw_label(draw, b.label, scaled(b.rect, k), at_scale(label_font, k), palette.text)


def text_width(f, text):
    x0, _, x1, _ = f.getbbox(text, anchor="ls")
    return x1 - x0


def bar(settings):
    """(the labels' font, the bar's buttons): the largest size, at most the bar's, at
    which every label fits on the bar and stays inside its button's height."""
    for size in range(LABEL_FONT[1], SMALLEST_TEXT - 1, -1):
        f = font(LABEL_FONT[0], size)
        buttons = mw.bar_buttons(settings, lambda text: text_width(f, text))
        if buttons and all(fits_height(b.label, b.rect, f) for b in buttons):
            return f, buttons
    raise ArtworkError(f"the labels of the {len(settings.sections)} [[section]] entries and "
                       f"[labels] exit do not fit on the bar even at {SMALLEST_TEXT} points: "
                       "shorten the longest")


def fits_height(text, rect, f):
    _, y0, _, y1 = label_box(text, rect, f)
    return y0 >= rect.top + LABEL_MARGIN_Y and y1 <= rect.top + rect.height - LABEL_MARGIN_Y


def label_origin(text, rect, f):
    # Centred on the capitals, so that accents and descenders do not shift a label.
    _, cap_top, _, baseline = f.getbbox("H", anchor="ls")
    x0, _, x1, _ = f.getbbox(text, anchor="ls")
    return (rect.left + (rect.width - (x1 - x0)) // 2 - x0,
            rect.top + (rect.height - (baseline - cap_top)) // 2 - cap_top)


def label_box(text, rect, f):
    x, y = label_origin(text, rect, f)
    x0, y0, x1, y1 = f.getbbox(text, anchor="ls")
    return x + x0, y + y0, x + x1, y + y1


def draw_label(draw, text, rect, f, colour):
    draw.text(label_origin(text, rect, f), text, font=f, fill=colour, anchor="ls")


def draw_page_area(img, settings, palette, k):
    draw = ImageDraw.Draw(img)
    v = mw.VIEWER
    right, bottom = v.left + v.width - 1, v.top + v.height - 1
    cells(draw, (0, mw.BAR_BOTTOM + 1, mw.SIZE[0], mw.SIZE[1]), palette.paper, k)
    # Two-pixel frame around the viewer; the bar's last row is its top edge.
    draw.rectangle([(v.left - 2) * k, (v.top - 2) * k, (right + 2) * k + k - 1,
                    (bottom + 2) * k + k - 1], outline=palette.bar_dark, width=2 * k)
    f = fitted_line(*FOOTER_FONT, settings.footer, v.width, "footer")
    draw.text((v.left * k, (bottom + 3) * k), settings.footer, font=at_scale(f, k),
              fill=palette.footer)


def draw_upright_button(img, button, palette, k):
    r = button.rect
    text = button.label

    def tab(d, s):
        rounded_box(d, [0, 0, (r.width + 8) * s, r.height * s - 1], 6 * s,
                    palette.accent + (255,), palette.highlight_edge + (255,), s)
    layer = smooth((r.width, r.height), tab, k)
    img.paste(layer, (r.left * k, r.top * k), layer)

    # Written upwards: its length runs along the button's height.
    def fits(f):
        x0, y0, x1, y1 = f.getbbox(text)
        return (x1 - x0 <= r.height - 2 * LABEL_MARGIN_X
                and y1 - y0 <= r.width - 2 * LABEL_MARGIN_Y - 2)
    f = at_scale(fitted(*UPRIGHT_FONT, text, fits, "[labels] more"), k)
    x0, y0, x1, y1 = f.getbbox(text)
    words = Image.new("RGBA", (x1 + 2, y1 + 2), (0, 0, 0, 0))
    ImageDraw.Draw(words).text((0, 0), text, font=f, fill=palette.highlight_text)
    words = words.crop((x0, y0, x1, y1)).rotate(90, expand=True)
    img.paste(words, (r.left * k + (r.width * k - words.width) // 2 + k,
                      r.top * k + (r.height * k - words.height) // 2), words)


def over_picture(up, button, label_font, palette, k):
    w, h = button.rect.width, button.rect.height

    def fill(d, s):
        rounded_box(d, [0, 0, w * s - 1, h * s - 1], 5 * s, palette.highlight + (255,),
                    palette.highlight_edge + (255,), s)
    over = up.copy()
    layer = smooth((w, h), fill, k)
    over.paste(layer, (0, 0), layer)
    draw_label(ImageDraw.Draw(over), button.label, mw.Rect(0, 0, w * k, h * k),
               at_scale(label_font, k), palette.highlight_text)
    return over


def speaker(palette, muted, pressed, k):
    """A sound switch face: a speaker with waves, or crossed out when muted."""
    face = blend(palette.paper, palette.bar, 0.15) if pressed else blend(palette.paper,
                                                                          (255, 255, 255), 0.3)
    frame = palette.bar_dark

    def paint(d, s):
        def p(points):
            return [(x * s, y * s) for x, y in points]
        d.rectangle([0, 0, 21 * s, 21 * s], fill=palette.paper + (255,))
        rounded_box(d, [0, 0, 21 * s - 1, 21 * s - 1], 4 * s, face + (255,), frame + (255,), s)
        o = 1 if pressed else 0
        d.polygon(p([(4 + o, 8 + o), (7 + o, 8 + o), (11 + o, 4.5 + o), (11 + o, 16.5 + o),
                     (7 + o, 13 + o), (4 + o, 13 + o)]), fill=frame + (255,))
        if muted:
            red = (200, 30, 30, 255)
            d.line(p([(13 + o, 7.5 + o), (18 + o, 13.5 + o)]), fill=red, width=2 * s)
            d.line(p([(18 + o, 7.5 + o), (13 + o, 13.5 + o)]), fill=red, width=2 * s)
        else:
            for r in (3.5, 6.5):
                d.arc(p([(10 + o - r, 10.5 + o - r), (10 + o + r, 10.5 + o + r)]), -50, 50,
                      fill=frame + (255,), width=int(1.4 * s))
    return smooth((21, 21), paint, k).convert("RGB")


def jpeg(img, k):
    # At scale 2 the colour is kept at half the resolution (4:2:0), as fine as at scale 1:
    # a smaller file that decodes in two thirds of the time; the edges are in the brightness.
    out = io.BytesIO()
    img.convert("RGB").save(out, "JPEG", quality=92, subsampling=0 if k == 1 else 2,
                            optimize=False, progressive=False)
    return out.getvalue()


def bmp(img):
    # PIL writes RGB as an uncompressed, bottom-up, 24-bit Windows bitmap.
    out = io.BytesIO()
    img.convert("RGB").save(out, "BMP")
    return out.getvalue()


def background(settings, logo, buttons, label_font, k):
    palette = Palette(settings.colours)
    img = Image.new("RGB", (mw.SIZE[0] * k, mw.SIZE[1] * k), palette.paper)
    draw_header(img, settings, palette, logo, k)
    draw_bar(img, buttons, label_font, palette, k)
    draw_page_area(img, settings, palette, k)
    draw_upright_button(img, next(b for b in buttons if b.kind == "upright"), palette, k)
    return img


def pictures(settings, logo, buttons, label_font, k):
    """{file name (main_window.picture_names): contents} of every picture of the main
    window with these buttons (main_window.controls), whose labels are drawn in
    label_font, at scale k."""
    palette = Palette(settings.colours)
    img = background(settings, logo, buttons, label_font, k)
    files = {mw.BACKGROUND: jpeg(img, k)}
    for b in buttons:
        up_name, over_name, down_name = mw.picture_names(b)
        if b.kind == "switch":
            # The switch that turns the sound on shows it off.
            muted = b.name == "desativasom_btn"
            files[up_name] = bmp(speaker(palette, muted, pressed=False, k=k))
            files[down_name] = bmp(speaker(palette, muted, pressed=True, k=k))
            continue
        r = scaled(b.rect, k)
        up = img.crop((r.left, r.top, r.left + r.width, r.top + r.height))
        files[up_name] = jpeg(up, k)
        if b.kind == "bar":
            files[over_name] = jpeg(over_picture(up, b, label_font, palette, k), k)
    return files
