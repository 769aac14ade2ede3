#!/usr/bin/python3
"""Draws the main window's pictures and the program icon into resources/pictures.

Everything is drawn from shapes and the DejaVu fonts, so running the script again
gives the same files. Needs Debian's python3-pil and fonts-dejavu-core.

    tools/make_artwork.py [output-folder]
"""
import io
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFont

FONTS = "/usr/share/fonts/truetype/dejavu/"
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "resources", "pictures")

SIZE = (800, 600)
SUPERSAMPLE = 4

# Palette of the menu.
HEADER_TOP = (10, 34, 64)
HEADER_BOTTOM = (20, 58, 100)
GOLD = (232, 176, 38)
BAR = (24, 80, 150)
BAR_LIGHT = (62, 120, 186)
BAR_DARK = (16, 52, 90)
LABEL = (255, 255, 255)
OVER_FILL = (255, 200, 0)
OVER_EDGE = (200, 130, 0)
OVER_LABEL = (48, 28, 0)
PAPER = (232, 238, 245)
FRAME = (16, 52, 90)
FOOTER_TEXT = (92, 108, 128)

# Header rows 0..131, button bar 132..174 (its last row is the page frame's top).
HEADER_END = 129
BAR_TOP, BAR_BOTTOM = 132, 174
# The page viewer covers columns 35..765 and rows 175..577: the frame lies just around it.
VIEW_LEFT, VIEW_TOP, VIEW_RIGHT, VIEW_BOTTOM = 35, 175, 765, 577

# Bar buttons: picture name, label, left, top, width, height.
BAR_BUTTONS = [
    ("sair", "Sair", 714, 140, 48, 26),
    ("inicial", "Início", 34, 140, 80, 26),
    ("apresentacao", "Apresentação", 131, 140, 129, 26),
    ("trabalhos", "Trabalhos", 278, 140, 76, 26),
    ("ficha", "Ficha Técnica", 374, 140, 172, 26),
]
# The upright button in the lower right corner.
MORE_BUTTON = ("trabalhos2", "Mais", 768, 536, 22, 53)

CONFERENCE = "IV Congresso Brasileiro de Educação e Tecnologia"
KICKER = "ANAIS EM CD-ROM  ·  CBET 2003"
PLACE = "Campinas, SP  ·  14 a 17 de outubro de 2003"
THEME = "Educação, tecnologia e inclusão: caminhos para a escola do século XXI"
FOOTER = "IV CBET  ·  Sociedade Brasileira de Educação e Tecnologia  ·  Anais em CD-ROM"


def font(name, size):
    return ImageFont.truetype(FONTS + name, size)


def label_font():
    return font("DejaVuSansCondensed-Bold.ttf", 14)


def smooth(size, paint):
    """An RGBA layer of the given size, painted at a larger scale and reduced, for soft edges."""
    big = Image.new("RGBA", (size[0] * SUPERSAMPLE, size[1] * SUPERSAMPLE), (0, 0, 0, 0))
    paint(ImageDraw.Draw(big), SUPERSAMPLE)
    return big.resize(size, Image.LANCZOS)


def blend(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def draw_header(img):
    draw = ImageDraw.Draw(img)
    for y in range(HEADER_END):
        draw.line([(0, y), (SIZE[0], y)], fill=blend(HEADER_TOP, HEADER_BOTTOM, y / HEADER_END))

    def rings(d, s):
        # Faint circles behind the title, like ripples from the emblem.
        for i, r in enumerate(range(70, 420, 38)):
            colour = blend(HEADER_BOTTOM, (70, 120, 170), 0.22 - i * 0.018) + (255,)
            d.ellipse([(68 - r) * s, (64 - r) * s, (68 + r) * s, (64 + r) * s],
                      outline=colour, width=2 * s)

    layer = smooth((SIZE[0], HEADER_END), rings)
    img.paste(layer, (0, 0), layer)
    draw.rectangle([0, HEADER_END, SIZE[0], BAR_TOP - 1], fill=GOLD)

    emblem = smooth((96, 96), paint_book_emblem)
    img.paste(emblem, (20, 16), emblem)

    left = 138
    draw.text((left, 18), KICKER, font=font("DejaVuSans-Bold.ttf", 12), fill=GOLD)
    draw.text((left, 36), CONFERENCE, font=font("DejaVuSerifCondensed-Bold.ttf", 24),
              fill=(255, 255, 255))
    draw.text((left, 72), PLACE, font=font("DejaVuSans.ttf", 15), fill=(196, 220, 244))
    draw.text((left, 96), THEME, font=font("DejaVuSerif-Italic.ttf", 13), fill=(160, 190, 222))


def paint_book_emblem(d, s):
    """An open book inside a gold ring, at 96 x 96."""
    def p(points):
        return [(x * s, y * s) for x, y in points]
    d.ellipse(p([(2, 2), (94, 94)]), fill=(255, 255, 255, 30), outline=GOLD + (255,), width=3 * s)
    # Covers, then the two pages curving to the spine.
    d.polygon(p([(14, 30), (48, 40), (82, 30), (82, 70), (48, 80), (14, 70)]), fill=(12, 38, 70, 255))
    d.polygon(p([(18, 26), (46, 34), (46, 74), (18, 66)]), fill=(250, 247, 238, 255))
    d.polygon(p([(78, 26), (50, 34), (50, 74), (78, 66)]), fill=(250, 247, 238, 255))
    for i in range(5):
        y = 36 + i * 6
        d.line(p([(23, y - 3), (42, y + 2)]), fill=(150, 160, 176, 255), width=s)
        d.line(p([(54, y + 2), (73, y - 3)]), fill=(150, 160, 176, 255), width=s)
    # Bookmark ribbon.
    d.polygon(p([(58, 32), (64, 30), (64, 52), (61, 48), (58, 53)]), fill=(200, 40, 40, 255))


def draw_bar(img):
    draw = ImageDraw.Draw(img)
    draw.rectangle([0, BAR_TOP, SIZE[0], BAR_BOTTOM], fill=BAR)
    draw.line([(0, BAR_TOP), (SIZE[0], BAR_TOP)], fill=BAR_LIGHT)
    # Thin separators between the section buttons.
    for x in (122, 268, 364, 556, 704):
        draw.line([(x, 142), (x, 164)], fill=BAR_DARK)
        draw.line([(x + 1, 142), (x + 1, 164)], fill=BAR_LIGHT)
    for _, text, left, top, width, height in BAR_BUTTONS:
        draw_label(draw, text, left, top, width, height, LABEL)


def draw_label(draw, text, left, top, width, height, colour):
    # Centred on the capitals, so that accents and descenders do not shift a label.
    f = label_font()
    _, cap_top, _, baseline = f.getbbox("H", anchor="ls")
    x0, _, x1, _ = draw.textbbox((0, 0), text, font=f, anchor="ls")
    x = left + (width - (x1 - x0)) // 2 - x0
    y = top + (height - (baseline - cap_top)) // 2 - cap_top
    draw.text((x, y), text, font=f, fill=colour, anchor="ls")


def draw_page_area(img):
    draw = ImageDraw.Draw(img)
    draw.rectangle([0, BAR_BOTTOM + 1, SIZE[0], SIZE[1]], fill=PAPER)
    # Two-pixel frame around the viewer; the bar's last row is its top edge.
    draw.rectangle([VIEW_LEFT - 2, VIEW_TOP - 2, VIEW_RIGHT + 2, VIEW_BOTTOM + 2], outline=FRAME,
                   width=2)
    draw.text((VIEW_LEFT, VIEW_BOTTOM + 3), FOOTER, font=font("DejaVuSans.ttf", 10),
              fill=FOOTER_TEXT)


def draw_more_button(img):
    _, text, left, top, width, height = MORE_BUTTON

    def tab(d, s):
        d.rounded_rectangle([0, 0, (width + 8) * s, height * s - 1], radius=6 * s,
                            fill=GOLD + (255,), outline=OVER_EDGE + (255,), width=s)
    layer = smooth((width, height), tab)
    img.paste(layer, (left, top), layer)
    f = font("DejaVuSansCondensed-Bold.ttf", 12)
    x0, y0, x1, y1 = f.getbbox(text)
    words = Image.new("RGBA", (x1 + 2, y1 + 2), (0, 0, 0, 0))
    ImageDraw.Draw(words).text((0, 0), text, font=f, fill=OVER_LABEL)
    words = words.crop((x0, y0, x1, y1)).rotate(90, expand=True)
    img.paste(words, (left + (width - words.width) // 2 + 1, top + (height - words.height) // 2),
              words)


def over_picture(up, text):
    w, h = up.size

    def fill(d, s):
        d.rounded_rectangle([0, 0, w * s - 1, h * s - 1], radius=5 * s, fill=OVER_FILL + (255,),
                            outline=OVER_EDGE + (255,), width=s)
    over = up.copy()
    layer = smooth((w, h), fill)
    over.paste(layer, (0, 0), layer)
    draw_label(ImageDraw.Draw(over), text, 0, 0, w, h, OVER_LABEL)
    return over


def save_jpeg(img, name):
    img.convert("RGB").save(os.path.join(OUT, name), "JPEG", quality=92, subsampling=0,
                            optimize=False, progressive=False)


def speaker_icon(muted, pressed):
    """A 21 x 21 sound switch face: a speaker with waves, or crossed out when muted."""
    face = (196, 210, 226) if pressed else (238, 243, 249)

    def paint(d, s):
        def p(points):
            return [(x * s, y * s) for x, y in points]
        d.rectangle([0, 0, 21 * s, 21 * s], fill=PAPER + (255,))
        d.rounded_rectangle([0, 0, 21 * s - 1, 21 * s - 1], radius=4 * s, fill=face + (255,),
                            outline=FRAME + (255,), width=s)
        o = 1 if pressed else 0
        d.polygon(p([(4 + o, 8 + o), (7 + o, 8 + o), (11 + o, 4.5 + o), (11 + o, 16.5 + o),
                     (7 + o, 13 + o), (4 + o, 13 + o)]), fill=FRAME + (255,))
        if muted:
            red = (200, 30, 30, 255)
            d.line(p([(13 + o, 7.5 + o), (18 + o, 13.5 + o)]), fill=red, width=2 * s)
            d.line(p([(18 + o, 7.5 + o), (13 + o, 13.5 + o)]), fill=red, width=2 * s)
        else:
            for r in (3.5, 6.5):
                d.arc(p([(10 + o - r, 10.5 + o - r), (10 + o + r, 10.5 + o + r)]), -50, 50,
                      fill=FRAME + (255,), width=int(1.4 * s))
    return smooth((21, 21), paint).convert("RGB")


def save_bmp(img, name):
    # PIL writes RGB as an uncompressed, bottom-up, 24-bit Windows bitmap.
    img.convert("RGB").save(os.path.join(OUT, name), "BMP")


# The program icon: the sizes Windows shows (lists, taskbar, desktop, large views) and
# the emblem, an open book on its cover, drawn on a grid of 32 x 32 pixels.
ICON_SIZES = (16, 24, 32, 48, 256)
ICON_GRID = 32
NAVY, WHITE, GREY, SILVER = (0, 0, 128), (255, 255, 255), (128, 128, 128), (192, 192, 192)
RED, YELLOW = (255, 0, 0), (255, 255, 0)


def emblem(size):
    """The emblem at size x size pixels, RGBA, transparent around the book."""
    def paint(d, s):
        k = s * size / ICON_GRID

        def p(points):  # grid pixels to their centres at this scale
            return [((x + 0.5) * k, (y + 0.5) * k) for x, y in points]
        line = max(1, round(k))
        d.polygon(p([(1, 8), (16, 12), (30, 8), (30, 26), (16, 30), (1, 26)]), fill=NAVY + (255,))
        for page in ([(3, 5), (15, 9), (15, 27), (3, 23)], [(28, 5), (16, 9), (16, 27), (28, 23)]):
            d.polygon(p(page), fill=WHITE + (255,), outline=GREY + (255,), width=line)
        for i in range(4):
            y = 11 + i * 3
            d.line(p([(5, y), (13, y + 2)]), fill=SILVER + (255,), width=line)
            d.line(p([(18, y + 2), (26, y)]), fill=SILVER + (255,), width=line)
        d.polygon(p([(20, 8), (23, 7), (23, 17), (21, 15), (20, 17)]), fill=RED + (255,))
        d.line(p([(4, 28), (15, 31)]), fill=YELLOW + (255,), width=line)
        d.line(p([(16, 31), (27, 28)]), fill=YELLOW + (255,), width=line)
    return smooth((size, size), paint)


def icon_image(img):
    """One image of an icon file as a bitmap: BMP header, 32-bit colour with alpha, and
    AND mask."""
    width, height = img.size
    colour, mask = [], []
    mask_stride = (width + 31) // 32 * 4
    for y in range(height - 1, -1, -1):  # bottom-up
        row = [img.getpixel((x, y)) for x in range(width)]
        colour.append(b"".join(struct.pack("<BBBB", b, g, r, a) for r, g, b, a in row))
        bits = 0
        for _, _, _, a in row:
            bits = (bits << 1) | (a == 0)
        mask.append((bits << (mask_stride * 8 - width)).to_bytes(mask_stride, "big"))
    bits = b"".join(colour) + b"".join(mask)
    return struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0, len(bits), 0, 0, 0, 0) + bits


def png_image(img):
    """One image of an icon file as PNG, as Windows takes its 256-pixel images: small."""
    out = io.BytesIO()
    img.save(out, "PNG", optimize=True)
    return out.getvalue()


def save_icon(name):
    """The program icon in every size of ICON_SIZES, each 32-bit colour with alpha: the
    256-pixel image as PNG, the others as bitmaps, which every reader of icons takes."""
    images = [png_image(emblem(size)) if size == 256 else icon_image(emblem(size)) for size in ICON_SIZES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, image in zip(ICON_SIZES, images):
        side = size % 256  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(os.path.join(OUT, name), "wb") as out:
        out.write(directory + entries + b"".join(images))


def main():
    os.makedirs(OUT, exist_ok=True)
    background = Image.new("RGB", SIZE, PAPER)
    draw_header(background)
    draw_bar(background)
    draw_page_area(background)
    draw_more_button(background)
    save_jpeg(background, "fundo.jpg")

    for name, text, left, top, width, height in BAR_BUTTONS:
        up = background.crop((left, top, left + width, top + height))
        save_jpeg(up, name + "_up.jpg")
        save_jpeg(over_picture(up, text), name + "_over.jpg")
    name, _, left, top, width, height = MORE_BUTTON
    save_jpeg(background.crop((left, top, left + width, top + height)), name + ".jpg")

    for switch, muted in (("ativasom", False), ("desativasom", True)):
        save_bmp(speaker_icon(muted, pressed=False), switch + "_up.bmp")
        save_bmp(speaker_icon(muted, pressed=True), switch + "_down.bmp")
    save_icon("anais.ico")


if __name__ == "__main__":
    main()
