"""Bundled exporter: the current animation as an animated PNG with full alpha."""
import qorlimage
from picture_plugins import APNG, export_animation

name = "Export animation as APNG..."
type = "exporter"
doc = """Export animation as APNG

Renders the current animation (the one the animation control shows) frame by
frame, exactly as the view draws it, into an animated PNG that shows each
frame for its own duration (100 ms for a frame without one) and loops
forever. Every pixel keeps its colour and alpha exactly; browsers play it,
and programs that know only still PNGs show the first frame.

Frames are the smallest square that holds every frame of the animation
around the sprite origin at actual size. "Repeat last command" writes the
current animation to the same file again without asking."""


def saveSprite(window, document, repeated=0):
    export_animation(window, document, repeated, name, "APNG", APNG, ".png", qorlimage.export_apng)
