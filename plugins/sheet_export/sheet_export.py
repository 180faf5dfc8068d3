"""Bundled exporter: a sprite sheet with its JSON atlas for game engines."""
import os

import qorlimage
from picture_plugins import PNG, done, export_path, failed, remember, with_extension

name = "Export sprite sheet..."
type = "exporter"
doc = """Export sprite sheet

Renders every frame of every animation, exactly as the view draws it, into
one PNG sheet (cells in rows, left to right from the top, about as many
columns as rows) and writes beside it a JSON atlas of the same name, in the
"JSON hash" layout game engines read: "frames" keyed NAME_aA_fF with their
rectangles on the sheet and a duration of 100 ms (the editor's playback
step), and "meta" with the sheet's size and one frame tag per animation
("anim1", "anim2", ...).

Frames are the smallest square that holds every frame around the sprite
origin at actual size, with a proper alpha channel. The sheet and the atlas
are both written, or neither. "Repeat last command" exports to the same place
again without asking."""


def saveSprite(window, document, repeated=0):
    path = export_path(name, document, repeated, "Export sprite sheet", PNG, "sheet.png")
    if not path:
        return
    sheet = with_extension(path, ".png")
    atlas = os.path.splitext(sheet)[0] + ".json"
    try:
        width, height = qorlimage.export_sheet(document, sheet, atlas)
    except (OSError, ValueError, RuntimeError) as error:
        failed(name, "Exporting the sprite sheet", error)
        return
    remember(name, path)
    done(window, "Sheet of %dx%d pixels written to %s, atlas %s" % (width, height, sheet, atlas))
