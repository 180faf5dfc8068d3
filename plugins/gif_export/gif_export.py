"""Bundled exporter: the current animation as an animated GIF."""
import qorlimage
from picture_plugins import GIF, export_animation

name = "Export animation as GIF..."
type = "exporter"
doc = """Export animation as GIF

Renders the current animation (the one the animation control shows) frame by
frame, exactly as the view draws it, into an animated GIF that shows each
frame for its own duration (100 ms for a frame without one) and loops
forever. GIF delays count hundredths of a second: durations are rounded to
them, and none is written shorter than 20 ms, since viewers play shorter
delays as 100 ms.

Frames are the smallest square that holds every frame of the animation
around the sprite origin at actual size. Pixels less than half opaque are
transparent. Colours are exact while the animation (or each of its frames)
has at most 255; beyond that they are reduced, with dithering, to one
palette for the whole animation. Each frame stores only the part that
changed, so the file stays small. "Repeat last command" writes the current animation to the
same file again without asking."""


def saveSprite(window, document, repeated=0):
    export_animation(window, document, repeated, name, "GIF", GIF, ".gif", qorlimage.export_gif)
