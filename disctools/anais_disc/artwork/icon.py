"""The program icon: the logo at each size a desktop asks for, 32 bits per pixel with
alpha; the 256-pixel image as PNG, as Windows takes it, the others as bitmaps, which
every reader of icons takes."""
import io
import struct

from .pictures import fitted_picture

SIZES = (16, 24, 32, 48, 256)


def icon_image(picture):
    """One icon image: BITMAPINFOHEADER, BGRA rows bottom-up, then the AND mask."""
    w, h = picture.size
    pixels = picture.load()
    colour, mask = bytearray(), bytearray()
    mask_stride = (w + 31) // 32 * 4
    for y in range(h - 1, -1, -1):
        row_mask = bytearray(mask_stride)
        for x in range(w):
            r, g, b, a = pixels[x, y]
            colour += bytes((b, g, r, a))
            if a == 0:
                row_mask[x // 8] |= 0x80 >> (x % 8)
        mask += row_mask
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(colour) + len(mask),
                         0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def png_image(picture):
    out = io.BytesIO()
    picture.save(out, "PNG", optimize=True)
    return out.getvalue()


def icon_file(logo):
    images = [(png_image if s == 256 else icon_image)(fitted_picture(logo, s, s)) for s in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, image in zip(SIZES, images):
        side = size % 256  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return directory + entries + b"".join(images)
