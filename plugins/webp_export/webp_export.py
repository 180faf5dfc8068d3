"""Bundled exporter: the current animation as an animated WebP with full alpha."""
import qorlimage
from picture_plugins import WEBP, done, export_path, failed, remember, view_filter, with_extension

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
    path = export_path(name, document, repeated, "Export animation as WebP", WEBP, "animation.webp")
    if not path:
        return
    path = with_extension(path, ".webp")
    animation = window.animspin.GetValue() - 1
    try:
        qorlimage.export_webp(document, animation, path, filter=view_filter(window))
    except (OSError, ValueError, RuntimeError) as error:
        failed(name, "Exporting the animation", error)
        return
    remember(name, path)
    done(window, "Animation %d written to %s" % (animation + 1, path))
