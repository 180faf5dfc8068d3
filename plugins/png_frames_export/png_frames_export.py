"""Bundled exporter: every frame to its own PNG file."""
import os

import qorlimage
from picture_plugins import PNG, done, export_path, failed, remember, stem, view_filter

name = "Export frames as PNG..."
type = "exporter"
doc = """Export frames as PNG

Renders every frame of every animation, exactly as the view draws it, to its
own PNG file. Asks for a file name, say "walk.png" in a folder: the frames go
to that folder as walk_a1_f1.png, walk_a1_f2.png, ... (animation and frame
counted from 1, as the editor's controls count).

Frames are all the same size, the smallest square that holds every frame
around the sprite origin at actual size (one sprite pixel is one picture
pixel), with a proper alpha channel. Files of those names are replaced;
nothing is written when any frame cannot be drawn. "Repeat last command"
exports to the same place again without asking."""


def saveSprite(window, document, repeated=0):
    path = export_path(name, document, repeated, "Export frames as PNG: folder and name", PNG, "frames.png")
    if not path:
        return
    try:
        written = qorlimage.export_frames(document, os.path.dirname(path) or ".", stem(path),
                                           filter=view_filter(window))
    except (OSError, ValueError, RuntimeError) as error:
        failed(name, "Exporting the frames", error)
        return
    remember(name, path)
    done(window, "%d frames written to %s" % (len(written), os.path.dirname(path) or "."))
