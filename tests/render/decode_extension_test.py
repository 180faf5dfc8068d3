"""The native extension `_decode` and its re-export `decode`, loaded by the
system interpreter from the build tree (argv[1]: directory holding the
extension; argv[2]: pylib directory)."""

import sys
import unittest

sys.path[:0] = sys.argv[1:3]
del sys.argv[1:3]

import _decode  # noqa: E402
import decode  # noqa: E402

PALETTE = bytes(b for i in range(256) for b in (i, 255 - i, i ^ 0x55, 0x77))


class ReExport(unittest.TestCase):
    def test_decode_offers_exactly_the_five_native_functions(self):
        names = ["rgbaDecode", "rgbDecode", "rleDecode", "upsidedown", "pinkerase"]
        self.assertEqual(sorted(decode.__all__), sorted(names))
        for name in names:
            self.assertIs(getattr(decode, name), getattr(_decode, name))


class Conversions(unittest.TestCase):
    def test_results_are_bytes_for_any_bytes_like_input(self):
        for indices in (b"\x00\x02", bytearray(b"\x00\x02"), memoryview(b"\x00\x02")):
            out = decode.rgbaDecode(indices, PALETTE)
            self.assertIs(type(out), bytes)
            self.assertEqual(out, bytes([0, 255, 0x55, 0, 2, 253, 0x57, 255]))
        self.assertEqual(decode.rgbDecode(b"\x02", bytearray(PALETTE)), bytes([2, 253, 0x57]))
        self.assertEqual(decode.rleDecode(b"\xfe*\x01ab", 5), b"***ab")
        self.assertEqual(decode.upsidedown(b"abcdef", 1, 3, 2), b"efcdab")
        self.assertEqual(decode.pinkerase(b"\xff\x00\xff\x80\x01\x02\x03\x04"), b"\x00" * 4 + b"\x01\x02\x03\x04")

    def test_bad_values_raise_value_error_with_a_message(self):
        cases = [
            (decode.rgbaDecode, (b"\x01", PALETTE[:1023]), "palette"),
            (decode.rgbDecode, (b"\x01", b""), "palette"),
            (decode.rleDecode, (b"\x05ab", 6), "cut short"),
            (decode.rleDecode, (b"\x00a", -1), "negative"),
            (decode.upsidedown, (b"abc", 2, 2, 1), "expected"),
            (decode.upsidedown, (b"", 2**62, 2**62, 1), "too large"),
            (decode.pinkerase, (b"\xff\x00\xff",), "4-byte"),
        ]
        for func, args, words in cases:
            with self.subTest(func=func.__name__, args=args[1:]):
                with self.assertRaisesRegex(ValueError, words):
                    func(*args)

    def test_wrong_types_raise_type_error(self):
        with self.assertRaisesRegex(TypeError, "indices must be a bytes-like object, not str"):
            decode.rgbaDecode("abc", PALETTE)
        with self.assertRaises(TypeError):
            decode.rleDecode(b"\x00a", 1.5)
        with self.assertRaises(TypeError):
            decode.upsidedown(b"ab", 1, 2)
        with self.assertRaises(TypeError):
            decode.pinkerase(memoryview(b"abcdefgh")[::2])  # not contiguous


if __name__ == "__main__":
    unittest.main()
