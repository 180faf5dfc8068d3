"""Bundled exporter: the current animation as an animated PNG with full alpha."""
import qorlimage
from picture_plugins import APNG, done, export_path, failed, remember, view_filter, with_extension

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
    path = export_path(name, document, repeated, "Export animation as APNG", APNG, "animation.png")
    if not path:
        return
    path = with_extension(path, ".png")
    animation = window.animspin.GetValue() - 1
    try:
        qorlimage.export_apng(document, animation, path, filter=view_filter(window))
    except (OSError, ValueError, RuntimeError) as error:
        failed(name, "Exporting the animation", error)
        return
    remember(name, path)
    done(window, "Animation %d written to %s" % (animation + 1, path))
