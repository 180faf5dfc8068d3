"""Example importer plugin: brings in a new document holding one RGBA
checkerboard image shown by a single frame."""
import sprite

name = "New checkerboard"
type = "importer"
doc = """New checkerboard

Makes a new document with one 32 x 32 checkerboard image (RGBA) and one
animation of one frame that shows it. The current document is replaced."""

SIZE = 32
SQUARE = 8


def _checkerboard():
    light = bytes((230, 230, 230, 255))
    dark = bytes((60, 60, 90, 255))
    rows = []
    for y in range(SIZE):
        row = b"".join(light if (x // SQUARE + y // SQUARE) % 2 == 0 else dark for x in range(SIZE))
        rows.append(row)
    return b"".join(rows)


def _subframe():
    return {"x": 0, "y": 0, "imageNum": 0, "direction": 1, "red": 255, "green": 255, "blue": 255,
            "alpha": 255, "scaleX": 1.0, "scaleY": 1.0, "rgba": 1}


def getSprite(window, repeated=0):
    document = sprite.Sprite()
    document.images = []
    document.nImages = 0
    document.rgbaImages = [(SIZE, SIZE, _checkerboard())]
    document.ntextures = 1
    document.pal = bytes(1024)
    document.palR = [0] * 256
    document.palG = [0] * 256
    document.palB = [0] * 256
    document.animations = [[{"extraX": 99999, "extraY": 99999, "subframes": [_subframe()]}]]
    return document
