"""Picture files for tests, written and read here without the editor's own
code: PNG (8-bit RGBA or RGB, not interlaced) through zlib, and the block
structure of GIF files. Pixels are RGBA bytes with the TOP row first, as the
files store them; `bottom_first` turns them into a document's order."""

import struct
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png_bytes(width, height, rgba):
    """An RGBA PNG of the given top-first pixels."""
    stride = width * 4
    raw = b"".join(b"\0" + rgba[y * stride:(y + 1) * stride] for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return PNG_SIGNATURE + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(raw)) + _chunk(b"IEND", b"")


def write_png(path, width, height, rgba):
    with open(path, "wb") as out:
        out.write(png_bytes(width, height, rgba))


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def read_png(path):
    """(width, height, top-first RGBA bytes) of an 8-bit RGBA or RGB PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != PNG_SIGNATURE:
        raise ValueError("%s is no PNG" % path)
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError("%s: only 8-bit RGB(A) PNGs are read here" % path)
        elif kind == b"IDAT":
            idat += body
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            line[i] = (line[i] + (0, a, b, (a + b) // 2, _paeth(a, b, c))[kind]) & 0xFF
        rows.append(bytes(line))
        previous = line
    if bpp == 3:
        rows = [b"".join(r[i:i + 3] + b"\xff" for i in range(0, len(r), 3)) for r in rows]
    return width, height, b"".join(rows)


def bottom_first(width, height, rgba):
    stride = width * 4
    return b"".join(rgba[y * stride:(y + 1) * stride] for y in reversed(range(height)))


def crop(width, rgba, x, y, w, h):
    """The w x h block at (x, y) of top-first pixels."""
    stride = width * 4
    return b"".join(rgba[(y + r) * stride + x * 4:(y + r) * stride + (x + w) * 4] for r in range(h))


def gif_blocks(path):
    """What a GIF holds: {"size", "frames" (each {"delay_cs", "disposal",
    "transparent"}), "loops" (the NETSCAPE2.0 count, or None)}."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:6] not in (b"GIF87a", b"GIF89a"):
        raise ValueError("%s is no GIF" % path)
    width, height, flags = struct.unpack("<HHB", data[6:11])
    pos = 13 + (3 << ((flags & 7) + 1) if flags & 0x80 else 0)

    def skip_sub_blocks(i):
        while data[i]:
            i += data[i] + 1
        return i + 1

    result = {"size": (width, height), "frames": [], "loops": None}
    control = None
    while data[pos] != 0x3B:
        if data[pos] == 0x21:
            label = data[pos + 1]
            if label == 0xF9:
                packed, delay, _ = struct.unpack("<BHB", data[pos + 3:pos + 7])
                control = {"delay_cs": delay, "disposal": (packed >> 2) & 7, "transparent": bool(packed & 1)}
            elif label == 0xFF and data[pos + 3:pos + 14] == b"NETSCAPE2.0":
                result["loops"] = struct.unpack("<H", data[pos + 16:pos + 18])[0]
            pos = skip_sub_blocks(pos + 2)
        elif data[pos] == 0x2C:
            local = data[pos + 9]
            pos += 10 + (3 << ((local & 7) + 1) if local & 0x80 else 0)
            pos = skip_sub_blocks(pos + 1)
            result["frames"].append(control)
            control = None
        else:
            raise ValueError("%s: unknown GIF block %#x at %d" % (path, data[pos], pos))
    return result
