"""Draws the application icon, qorl.png, at the given sizes: a violet rounded
square with a ball bouncing across it, two fading copies behind it for the
frames before. Every edge is smoothed from its exact distance to the pixel
centre, so each size is drawn sharp rather than shrunk from a large one.

    python3 draw_icon.py OUTDIR SIZE...    # writes OUTDIR/SIZExSIZE/qorl.png
"""
import math
import os
import struct
import sys
import zlib


def coverage(distance):
    """Share of a pixel covered by a shape whose edge is `distance` pixels
    away from its centre (negative inside)."""
    return min(1.0, max(0.0, 0.5 - distance))


def rounded_square_distance(x, y, left, top, side, radius):
    cx, cy = left + side / 2, top + side / 2
    qx = abs(x - cx) - (side / 2 - radius)
    qy = abs(y - cy) - (side / 2 - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def over(base, colour, alpha):
    """`colour` with `alpha` over the straight-alpha pixel `base`."""
    r, g, b, a = base
    out_a = alpha + a * (1 - alpha)
    if out_a == 0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = [(c * alpha + bc * a * (1 - alpha)) / out_a for c, bc in zip(colour, (r, g, b))]
    return (mix[0], mix[1], mix[2], out_a)


# The ball's three places (centre x, centre y, radius) as shares of the
# icon's side, and how strongly each is drawn: the last is the current frame.
BALLS = [(0.27, 0.62, 0.095, 0.30), (0.45, 0.36, 0.11, 0.55), (0.66, 0.55, 0.14, 1.0)]
BACKGROUND_TOP = (0.47, 0.33, 0.80)
BACKGROUND_BOTTOM = (0.25, 0.16, 0.50)
BALL = (1.0, 0.70, 0.16)
BALL_SHADE = (0.85, 0.42, 0.05)
OUTLINE = (0.13, 0.07, 0.22)
GROUND = (0.95, 0.92, 1.0)


def pixel(x, y, size):
    """The icon's colour at pixel centre (x, y) of a size x size picture,
    as straight-alpha floats."""
    colour = (0.0, 0.0, 0.0, 0.0)
    inset, radius = size * 0.06, size * 0.2
    square = rounded_square_distance(x, y, inset, inset, size - 2 * inset, radius)
    t = min(1.0, max(0.0, (y - inset) / (size - 2 * inset)))
    background = tuple(a + (b - a) * t for a, b in zip(BACKGROUND_TOP, BACKGROUND_BOTTOM))
    colour = over(colour, background, coverage(square))
    # The ground line the ball bounces on.
    ground = abs(y - size * 0.80) - max(0.5, size * 0.018)
    ground = max(ground, abs(x - size / 2) - size * 0.32)
    colour = over(colour, GROUND, 0.8 * coverage(ground) * coverage(square))
    outline_width = max(1.0, size * 0.025)
    for bx, by, br, strength in BALLS:
        cx, cy, r = bx * size, by * size, br * size
        distance = math.hypot(x - cx, y - cy) - r
        if distance > 1.0:
            continue
        # Lit from the upper left: lighter towards that side.
        light = min(1.0, max(0.0, ((x - cx) + (y - cy)) / (2 * r) + 0.5))
        fill = tuple(a + (b - a) * light for a, b in zip(BALL, BALL_SHADE))
        if strength == 1.0:
            colour = over(colour, OUTLINE, coverage(distance))
            colour = over(colour, fill, coverage(distance + outline_width))
        else:
            colour = over(colour, fill, strength * coverage(distance))
    return colour


def png_bytes(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def draw(size):
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            r, g, b, a = pixel(x + 0.5, y + 0.5, size)
            row += bytes(round(max(0.0, min(1.0, c)) * 255) for c in (r, g, b, a))
        rows.append(bytes(row))
    return png_bytes(size, rows)


def main(argv):
    if len(argv) < 2:
        sys.stderr.write("usage: draw_icon.py OUTDIR SIZE...\n")
        return 2
    outdir = argv[0]
    for size in (int(text) for text in argv[1:]):
        folder = os.path.join(outdir, "%dx%d" % (size, size))
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "qorl.png")
        with open(path + ".part", "wb") as out:
            out.write(draw(size))
        os.replace(path + ".part", path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
