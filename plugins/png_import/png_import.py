"""Bundled importer: picture files become a new document."""
import qorl
import qorlimage
from picture_plugins import READABLE, failed, remembered, remember

name = "Import pictures..."
type = "importer"
doc = """Import pictures

Asks for one or more picture files (PNG, BMP, GIF, JPEG, TGA, TIFF, PCX, PNM
or ICO) and makes a new document of them: one RGBA image per picture, in the
order chosen, and one animation with a frame per image. Each frame holds one
subframe showing its image unmirrored, centred on the sprite origin.

An animated GIF gives an image and a frame for each of its frames, as a
viewer shows them, each lasting the GIF frame's delay (a delay of 0 or 1
hundredth of a second lasts 100 ms, as browsers play it).

The new document replaces the current one. A picture that cannot be read is
named in a message and nothing changes. "Repeat last command" imports the
same files again without asking."""


def getSprite(window, repeated=0):
    paths = remembered(name, repeated) or qorl.askOpenPath("Import pictures", READABLE, multiple=True)
    if not paths:
        return None
    try:
        document = qorlimage.import_pictures(paths)
    except (OSError, ValueError) as error:
        failed(name, "Importing the pictures", error)
        return None
    remember(name, paths)
    return document
