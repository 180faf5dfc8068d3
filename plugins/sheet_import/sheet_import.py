"""Bundled importer: a sprite sheet cut into equal cells."""
import qorl
import qorlimage
from picture_plugins import READABLE, failed, remembered, remember

name = "Import sprite sheet..."
type = "importer"
doc = """Import sprite sheet

Asks for one picture and for the number of columns and rows of equal cells
it holds, and makes a new document with one RGBA image and one frame per
cell, in reading order (the top row first, left to right). Cells that are
fully transparent are left out. Each frame shows its image unmirrored,
centred on the sprite origin.

The picture's width must divide by the columns and its height by the rows;
otherwise a message says so and nothing changes. "Repeat last command" cuts
the same picture the same way again without asking."""


def getSprite(window, repeated=0):
    answers = remembered(name, repeated)
    if not answers:
        path = qorl.askOpenPath("Import sprite sheet", READABLE)
        if not path:
            return None
        columns = qorl.askNumber("How many columns of cells does the sheet have?", name, 4, 1, 4096)
        if columns is None:
            return None
        rows = qorl.askNumber("How many rows of cells does the sheet have?", name, 1, 1, 4096)
        if rows is None:
            return None
        answers = (path, columns, rows)
    try:
        document = qorlimage.import_sheet(*answers)
    except (OSError, ValueError) as error:
        failed(name, "Importing the sprite sheet", error)
        return None
    remember(name, answers)
    return document
