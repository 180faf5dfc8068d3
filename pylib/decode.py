"""Pixel conversions for sprite images, for plugins.

The five functions come unchanged from the native extension ``_decode``,
which ships beside the executable:

- ``rgbaDecode(indices, palette)``: RGBA bytes for palette-index bytes;
  index 0 gets alpha 0, every other index alpha 255.
- ``rgbDecode(indices, palette)``: RGB bytes (3 per pixel).
- ``rleDecode(packed, decodedSize)``: unpacks PackBits run-length data.
- ``upsidedown(pixels, width, height, bytesPerPixel)``: reverses the rows.
- ``pinkerase(rgba)``: magenta (255, 0, 255) pixels become transparent black.

Bad arguments raise ValueError; non-bytes arguments raise TypeError.
"""

from _decode import pinkerase, rgbaDecode, rgbDecode, rleDecode, upsidedown

__all__ = ["rgbaDecode", "rgbDecode", "rleDecode", "upsidedown", "pinkerase"]
