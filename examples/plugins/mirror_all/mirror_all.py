"""Example tool plugin: mirrors every subframe of every frame of the current
document, then refreshes the editor."""

name = "Mirror all frames"
type = "tool"
doc = """Mirror all frames

Turns every subframe of every animation the other way round (its
"direction" flag 0 becomes 1 and any other value becomes 0), then shows the
current frame again. Run it twice to get the document back as it was.
Does nothing while no document is open."""


def execute(window, repeated=0):
    document = window.sprite
    if document is None:
        return
    for animation in document.animations:
        for frame in animation:
            for subframe in frame["subframes"]:
                subframe["direction"] = 0 if subframe["direction"] else 1
    window.updateLists()
    window.updateDisplay()
