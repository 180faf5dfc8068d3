"""Bundled exporter: the current animation as an animated WebP with full alpha."""
import qorlimage
from picture_plugins import WEBP, export_animation

name = "Export animation as WebP..."
type = "exporter"
doc = """Export animation as WebP

Renders the current animation (the one the animation control shows) frame by
frame, exactly as the view draws it, into a lossless animated WebP that
shows each frame for its own duration (100 ms for a frame without one) and
loops forever. Unlike a GIF it keeps every pixel's alpha, so soft edges and
shadows look as they do in the view over any background; browsers play it.
A frame identical to the one before is stored once, shown for both.

Frames are the smallest square that holds every frame of the animation
around the sprite origin at actual size. "Repeat last command" writes the
current animation to the same file again without asking."""


def saveSprite(window, document, repeated=0):
    export_animation(window, document, repeated, name, "WebP", WEBP, ".webp", qorlimage.export_webp)
