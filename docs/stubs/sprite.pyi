# Type stubs for the editor's document module `sprite` (README: "Python view
# of the document"). A document's attributes read back as live views of the
# editor's document; assigning copies the value in after checking it.
from typing import Any, Dict, List, Mapping, Tuple

IMAGE_INDEX: int
IMAGE_RGBA: int

class SpriteError(ValueError):
    """A damaged or refused document, from any of the editor's modules."""

class ListView(List[Any]):
    """A live list of the document: changes reach the document at once."""

class DictView(dict):  # type: ignore[type-arg]
    """A live record (a frame or subframe) of the document; its keys are fixed."""

# (width, height, pixels): palette indices, or red, green, blue, alpha per
# pixel; rows bottom first, without padding.
Image = Tuple[int, int, bytes]

class Sprite:
    animations: List[Any]
    images: List[Image]
    nImages: int
    rgbaImages: List[Image]
    ntextures: int
    pal: bytes
    palR: List[int]
    palG: List[int]
    palB: List[int]
    textures: List[int]
    texsize: List[Tuple[int, int]]
    def __init__(self) -> None: ...
    def addAnim(self) -> None: ...
    def addFrame(self, nanim: int) -> None: ...
    def addSubframe(self, nanim: int, nframe: int) -> None: ...
    def getNFrames(self, nanim: int) -> int: ...
    def initDrawing(self) -> None: ...
    def draw(self, nanim: int, nframe: int) -> None: ...

def _bestsize(dim: int) -> int: ...

# `count` (1 to 100) new frame records between the key frames `first` and
# `second`, their subframes moved along the easing: "linear", "ease in",
# "ease out" or "ease in-out".
def inbetweens(first: Mapping[str, Any], second: Mapping[str, Any], count: int,
               easing: str = ...) -> List[Dict[str, Any]]: ...
