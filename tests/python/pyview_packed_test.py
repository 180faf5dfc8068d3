"""The `sprite` and `decode` modules inside the packed executable: `sprite`
is an extension file beside the executable, `decode` comes from the archive
and loads the native `_decode` file there; both go through the extension
table and share one document library. Needs QORL_BUILD_DIR and
QORL_SOURCE_DIR."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from qorl_fixture import PackedTestCase  # noqa: E402

ENTRY = r"""
import sys
import sprite, decode

s = sprite.Sprite()
s.pal = bytes(i for c in range(256) for i in (c, 255 - c, 7, 0))
s.images = [(2, 1, b"\x00\x05")]
s.nImages = 1
s.rgbaImages = []
s.ntextures = 1
s.animations = []
s.addAnim()
s.animations[0][0]["subframes"][0]["x"] = 5
errors = []
try:
    s.animations[0][0]["subframes"][0]["x"] = "five"
except TypeError as e:
    errors.append("TypeError")
try:
    decode.rgbaDecode(b"\x01", b"short")
except ValueError as e:
    errors.append("ValueError")
w, h, pixels = s.images[0]
print(repr({
    "builtin": "sprite" in sys.builtin_module_names,
    "sprite_file": sprite.__file__,
    "decode_file": sys.modules["_decode"].__file__,
    "rgba": decode.rgbaDecode(pixels, s.pal),
    "x": s.animations[0][0]["subframes"][0]["x"],
    "frames": s.getNFrames(0),
    "errors": errors,
    "flip": decode.upsidedown(b"abcd", 1, 2, 2),
}))
"""


class PackedModules(PackedTestCase):
    def test_sprite_and_decode_work_in_the_shipped_executable(self):
        executable = self.pack(entry=ENTRY, native=True)
        report, _ = self.run_report(executable)
        self.assertFalse(report["builtin"])
        self.assertEqual(os.path.dirname(report["sprite_file"]), os.path.dirname(executable))
        self.assertEqual(os.path.dirname(report["decode_file"]), os.path.dirname(executable))
        self.assertEqual(report["rgba"], bytes([0, 255, 7, 0, 5, 250, 7, 255]))
        self.assertEqual(report["x"], 5)
        self.assertEqual(report["frames"], 1)
        self.assertEqual(report["errors"], ["TypeError", "ValueError"])
        self.assertEqual(report["flip"], b"cdab")


if __name__ == "__main__":
    unittest.main()
