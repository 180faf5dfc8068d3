#!/usr/bin/python3
"""Writes the picture fuzzer's seed corpus: small PNG, GIF and BMP files in
the shapes the readers meet (alpha, palettes, interlacing, animations,
top-down and OS/2 bitmaps, run-length coding), plus a few whose headers
claim far more pixels than they hold. Standard library only.

    make_seeds.py DIR
"""
import os
import struct
import sys
import zlib


def png(width, height, colour_type, depth, rows, palette=None, transparency=None, interlace=0):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type,
                                                              0, 0, interlace))
    if palette:
        out += chunk(b"PLTE", palette)
    if transparency:
        out += chunk(b"tRNS", transparency)
    if interlace:  # Adam7: each pass's rows, filtered on their own
        channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
        size = channels * depth // 8
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
        raw = b"".join(b"\0" + b"".join(rows[y][x * size:(x + 1) * size] for x in range(x0, width, dx))
                       for x0, y0, dx, dy in passes if x0 < width for y in range(y0, height, dy))
    else:
        raw = b"".join(b"\0" + row for row in rows)
    return out + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def lzw(indices, code_size):
    """GIF LZW data that never grows its table: a clear code before the
    table would need wider codes, so every code has code_size + 1 bits."""
    clear, end = 1 << code_size, (1 << code_size) + 1
    width = code_size + 1
    codes, since_clear = [clear], 0
    for index in indices:
        if since_clear == (1 << width) - (1 << code_size) - 3:
            codes.append(clear)
            since_clear = 0
        codes.append(index)
        since_clear += 1
    codes.append(end)
    bits, count, data = 0, 0, bytearray()
    for code in codes:
        bits |= code << count
        count += width
        while count >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        data.append(bits)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    return bytes([code_size]) + blocks + b"\0"


def gif(version, width, height, frames, palette, loop=False):
    """frames: (left, top, w, h, indices, delay, transparent, interlaced[,
    disposal])."""
    bits = max(1, (len(palette) // 3 - 1).bit_length())
    palette = palette.ljust(3 << bits, b"\0")
    out = b"GIF" + version + struct.pack("<HHBBB", width, height, 0x80 | (bits - 1), 0, 0) + palette
    if loop:
        out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    for left, top, w, h, indices, delay, transparent, interlaced, *disposal in frames:
        if delay is not None:
            flags = (disposal[0] if disposal else 2) << 2 | (1 if transparent is not None else 0)
            out += b"\x21\xf9\x04" + struct.pack("<BHB", flags, delay, transparent or 0) + b"\0"
        out += b"\x2c" + struct.pack("<HHHHB", left, top, w, h, 0x40 if interlaced else 0)
        out += lzw(indices, max(2, bits))
    return out + b"\x3b"


def bmp(width, height, bits, pixel_rows, palette=b"", compression=0, top_down=False, os2=False):
    if os2:
        header = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        header = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits, compression,
                             0, 2835, 2835, len(palette) // 4, 0)
    pixels = pixel_rows if isinstance(pixel_rows, bytes) else b"".join(
        row.ljust((len(row) + 3) & ~3, b"\0") for row in pixel_rows)
    offset = 14 + len(header) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + header + palette + pixels


# The VP8L chunk of a lossless 1 x 1 WebP picture (one pixel at alpha 128).
VP8L_1X1 = bytes.fromhex("5650384c120000002f000000100750b22257a6808188e87f0000")


def webp(chunks):
    body = b"WEBP" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def webp_chunk(kind, data):
    return kind + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def animated_webp(width, height, frames):
    """An animated WebP of 1 x 1 frames: (x, y, duration_ms) each."""
    canvas = webp_chunk(b"VP8X", bytes((0x12, 0, 0, 0)) + (width - 1).to_bytes(3, "little") +
                        (height - 1).to_bytes(3, "little"))
    animation = webp_chunk(b"ANIM", bytes(4) + struct.pack("<H", 0))
    anmf = [webp_chunk(b"ANMF", (x // 2).to_bytes(3, "little") + (y // 2).to_bytes(3, "little") + bytes(6) +
                       duration.to_bytes(3, "little") + b"\0" + VP8L_1X1) for x, y, duration in frames]
    return webp([canvas, animation] + anmf)


def seeds():
    rgba = [b"".join(bytes((x * 60, y * 90, 128, 255 - x * 50)) for x in range(3)) for y in range(2)]
    yield "rgba.png", png(3, 2, 6, 8, rgba)
    yield "palette.png", png(4, 4, 3, 8, [bytes((x + y) % 3 for x in range(4)) for y in range(4)],
                             palette=b"\xff\0\0\0\xff\0\0\0\xff", transparency=b"\0")
    yield "grey16.png", png(2, 2, 0, 16, [b"\x12\x34\xff\xff", b"\0\0\x80\x00"])
    yield "interlaced.png", png(5, 3, 2, 8, [bytes(range(y, y + 15)) for y in range(3)], interlace=1)
    yield "bits1.png", png(9, 2, 0, 1, [b"\xa5\x80", b"\x5a\x00"])

    palette = b"\0\0\0\xff\0\0\0\xff\0\0\0\xff"
    yield "still.gif", gif(b"89a", 4, 4, [(0, 0, 4, 4, [i % 4 for i in range(16)], None, None, False)], palette)
    yield "old.gif", gif(b"87a", 3, 2, [(0, 0, 3, 2, [1, 2, 3, 0, 1, 2], None, None, False)], palette)
    yield "animated.gif", gif(b"89a", 4, 3, [
        (0, 0, 4, 3, [1] * 12, 10, 0, False),
        (1, 1, 2, 2, [2, 0, 0, 2], 10, 0, False),
        (0, 0, 4, 3, [3] * 6 + [0] * 6, 20, None, True),
    ], palette, loop=True)
    # Partial frames over what the earlier ones left: kept (1), cleared (2),
    # put back (3); delays of 0 and 1 hundredth play as 100 ms.
    yield "disposal.gif", gif(b"89a", 5, 4, [
        (0, 0, 5, 4, [1] * 20, 0, None, False, 1),
        (1, 1, 3, 2, [2, 0, 2, 3, 3, 3], 1, 0, False, 2),
        (2, 0, 2, 3, [3, 3, 0, 0, 1, 1], 7, 0, True, 3),
        (4, 3, 3, 3, [2] * 9, 250, None, False, 1),
    ], palette, loop=True)
    yield "interlaced.gif", gif(b"89a", 2, 9, [(0, 0, 2, 9, [i % 4 for i in range(18)], None, None, True)],
                                palette)
    yield "wide_first_frame.gif", gif(b"89a", 1, 1, [(0, 0, 3, 2, [1] * 6, 10, None, False)], palette)

    bgr = [b"".join(bytes((x * 80, y * 70, 200)) for x in range(3)) for y in range(2)]
    yield "rgb24.bmp", bmp(3, 2, 24, bgr)
    yield "top_down32.bmp", bmp(2, 2, 32, [b"\1\2\3\4\5\6\7\x08", b"\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10"],
                                top_down=True)
    yield "palette8.bmp", bmp(3, 3, 8, [bytes((x + y) % 3 for x in range(3)) for y in range(3)],
                              palette=b"\0\0\xff\0\0\xff\0\0\xff\0\0\0")
    yield "bits1.bmp", bmp(10, 2, 1, [b"\xaa\x40", b"\x55\x80"], palette=b"\0\0\0\0\xff\xff\xff\0")
    rle8 = b"\x03\x01\x00\x03\x02\x00\x01\x00\x00\x02\x02\x01\x00\x01"  # run, literal, end of line, end
    yield "rle8.bmp", bmp(3, 2, 8, rle8, palette=b"\0\0\xff\0\0\xff\0\0\xff\0\0\0", compression=1)
    yield "os2.bmp", bmp(2, 2, 24, [b"\1\2\3\4\5\6", b"\7\x08\x09\x0a\x0b\x0c"], os2=True)

    # Headers that claim more than they hold: refused before decoding.
    yield "claims_huge.png", png(60000, 60000, 6, 8, [b""])[:33] + b"\0" * 16
    yield "still.webp", webp([VP8L_1X1])
    yield "animated.webp", animated_webp(4, 2, [(0, 0, 40), (2, 0, 250), (2, 1, 0)])
    yield "claims_huge.webp", animated_webp(65535, 65535, [(0, 0, 100)])
    yield "claims_huge_frame.gif", gif(b"89a", 1, 1, [(0, 0, 65535, 65535, [1], None, None, False)], palette)
    # Two one-pixel frames on a screen of 2^30 pixels: each a whole screen
    # once composited.
    yield "claims_many_screens.gif", gif(b"89a", 32768, 32768, [(0, 0, 1, 1, [1], 10, None, False)] * 2,
                                         palette)
    yield "claims_huge.bmp", bmp(40000, 40000, 24, [b"\0\0\0"])
    yield "claims_huge_os2.bmp", bmp(65535, 65535, 24, [b"\0\0\0"], os2=True)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
