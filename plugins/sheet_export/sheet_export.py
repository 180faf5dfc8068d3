"""Bundled exporter: a sprite sheet with its JSON atlas for game engines."""
import os

import qorl
import qorlimage
from picture_plugins import PNG, done, export_path, failed, remember, remembered, view_filter, with_extension

name = "Export sprite sheet..."
type = "exporter"
doc = """Export sprite sheet

Renders every frame of every animation, exactly as the view draws it, onto
one PNG sheet and writes beside it a JSON atlas of the same name, in the
"JSON hash" layout game engines read: "frames" keyed NAME_aA_fF with their
rectangles on the sheet and each frame's duration in milliseconds (100
for a frame without one), "animations" mapping each animation's name to
its frames, and "meta" with the sheet's size and one frame tag per
animation ("animation 1", "animation 2", ... unless the document names
them).

It asks for the packing:
- "maxrects" (the default) trims each frame to its visible pixels, stores
  frames with identical pixels once, and packs the rectangles tightly, one
  pixel apart. Each entry's "spriteSourceSize" and "sourceSize" tell an
  engine where the trimmed pixels sit in the whole frame.
- "grid" puts every whole frame in a cell of one size, in rows, left to
  right from the top, about as many columns as rows.

Frames are the smallest square that holds every frame around the sprite
origin at actual size, with a proper alpha channel. The sheet and the atlas
are both written, or neither. "Repeat last command" exports to the same place
with the same packing again without asking."""

PACKINGS = ("maxrects", "grid")


def saveSprite(window, document, repeated=0):
    answers = remembered(name, repeated) if document is not None else None
    if not answers:
        path = export_path(name, document, repeated, "Export sprite sheet", PNG, "sheet.png")
        if not path:
            return
        answer = qorl.askText('Packing of the frames: "maxrects" (trimmed and packed) or "grid" (whole '
                              'frames in equal cells)', name, "maxrects")
        if answer is None:
            return
        packing = answer.strip().lower()
        if packing not in PACKINGS:
            qorl.message('The packing must be "maxrects" or "grid", not "%s".' % packing, name)
            return
        answers = (path, packing)
    path, packing = answers
    sheet = with_extension(path, ".png")
    atlas = os.path.splitext(sheet)[0] + ".json"
    try:
        width, height = qorlimage.export_sheet(document, sheet, atlas, pack=packing, filter=view_filter(window))
    except (OSError, ValueError, RuntimeError) as error:
        failed(name, "Exporting the sprite sheet", error)
        return
    remember(name, answers)
    done(window, "Sheet of %dx%d pixels (%s) written to %s, atlas %s" % (width, height, packing, sheet, atlas))
