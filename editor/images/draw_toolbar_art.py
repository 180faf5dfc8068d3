#!/usr/bin/env python3
"""Draws the toolbar pictures (open folder, play, loop play, ping-pong play,
stop) pixel by
pixel and writes them as 8-bit RGBA PNG files next to this script.

Run it again after changing a picture and commit the PNG files; the build
embeds the committed files and does not run this script."""
import os
import struct
import zlib

CLEAR = (0, 0, 0, 0)
BLACK = (0, 0, 0, 255)


def png_bytes(pixels):
    """pixels: list of rows (top row first) of RGBA tuples."""
    height = len(pixels)
    width = len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter type None
        for px in row:
            raw.extend(px)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def canvas(w, h):
    return [[CLEAR] * w for _ in range(h)]


def draw_open():
    """An opening yellow folder with a black outline and a small arrow above."""
    img = canvas(16, 15)
    yellow = (250, 210, 60, 255)
    dark_yellow = (200, 150, 20, 255)
    # back of the folder with its tab
    for x in range(1, 6):
        img[4][x] = BLACK
    for y in range(5, 14):
        img[y][0] = BLACK
    for x in range(6, 11):
        img[5][x] = BLACK
    for y in range(5, 14):
        for x in range(1, 11):
            if y > 5 or x < 6:
                img[y][x] = dark_yellow
    # front flap, tilted open
    for y in range(8, 14):
        shift = 13 - y
        for x in range(1 + shift // 2, 15 - shift // 3):
            img[y][x] = yellow
        img[y][shift // 2] = BLACK
        img[y][15 - shift // 3] = BLACK
    for x in range(3, 16):
        img[7][x] = BLACK
    for x in range(0, 15):
        img[14][x] = BLACK
    # arrow above the folder, pointing up and to the right
    for i in range(4):
        img[3 - i][9 + i] = BLACK
    img[0][11] = BLACK
    img[0][13] = BLACK
    img[1][13] = BLACK
    img[0][12] = BLACK
    return img


def triangle(img, lavender, shade):
    # right-pointing triangle, apex at (13, 7.5)
    for y in range(2, 14):
        half = 6 - abs(y - 7.5)
        xmax = int(3 + half * 10 / 6)
        for x in range(3, xmax + 1):
            img[y][x] = lavender
        img[y][xmax] = shade
        if y >= 8:
            img[y][3] = lavender
    for x in range(3, 14):
        y_low = int(7.5 + (13 - x) * 6 / 10)
        if 2 <= y_low < 14:
            img[y_low][x] = shade
    for y in range(2, 14):
        img[y][3] = shade if y > 7 else lavender


def draw_play():
    img = canvas(16, 16)
    triangle(img, (190, 170, 240, 255), (110, 80, 170, 255))
    return img


def draw_play_loop():
    img = draw_play()
    purple = (120, 30, 150, 255)
    # a small ring with an arrow head at the lower right
    ring = [(11, 11), (12, 10), (13, 10), (14, 11), (14, 12), (13, 13), (12, 13), (11, 12)]
    for x, y in ring:
        img[y][x] = purple
    img[10][10] = purple
    img[11][10] = purple
    img[9][11] = purple
    return img


def draw_ping_pong():
    """Two small triangles, one pointing right over one pointing left."""
    img = canvas(16, 16)
    lavender = (190, 170, 240, 255)
    shade = (110, 80, 170, 255)
    for top, pointing_right in ((1, True), (8, False)):
        for dy in range(7):
            half = 3 - abs(dy - 3)
            length = half * 3
            for i in range(length + 1):
                x = 3 + i if pointing_right else 12 - i
                img[top + dy][x] = shade if i == length or dy in (0, 6) or i == 0 else lavender
    return img


def draw_stop():
    img = canvas(16, 16)
    blue = (40, 90, 210, 255)
    light = (150, 190, 255, 255)
    dark = (10, 30, 100, 255)
    for y in range(2, 14):
        for x in range(2, 14):
            img[y][x] = blue
    for i in range(2, 14):
        img[2][i] = light
        img[i][2] = light
        img[13][i] = dark
        img[i][13] = dark
    return img


PICTURES = {
    "open.png": draw_open,
    "play.png": draw_play,
    "playloop.png": draw_play_loop,
    "pingpong.png": draw_ping_pong,
    "stop.png": draw_stop,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, draw in PICTURES.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(png_bytes(draw()))


if __name__ == "__main__":
    main()
