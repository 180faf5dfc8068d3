/*
 * Checks the byte decoders one function at a time: palette lookup into RGBA or RGB, run-length
 * expansion to an exact size, row reversal by width, height and bytes per pixel, and turning exact
 * magenta into transparent black. Each test compares whole outputs built from hand-made byte
 * strings, and every refusal is expected as DecodeError.
 */
#include "render/decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qorl::DecodeError;

// Values above 127 and masked negatives such as -3 & 0xFF land as the same raw byte.
std::string bytesOf(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// Entry i = (i, 255 - i, i ^ 0x55, 0x77): every entry distinct per channel,
// and the ignored fourth byte never equals the alpha the decoder writes.
std::string testPalette(size_t size = qorl::kPaletteBytes) {
  std::string pal(size, '\0');
  // Only size / 4 whole entries are filled, so a size such as 1023 keeps its last three bytes
  // zero.
  for (size_t i = 0; i < size / 4; ++i) {
    pal[4 * i] = static_cast<char>(i);
    pal[4 * i + 1] = static_cast<char>(255 - i);
    pal[4 * i + 2] = static_cast<char>(i ^ 0x55);
    pal[4 * i + 3] = 0x77;
  }
  return pal;
}

TEST(DecodePalette, RgbaTakesColourFromEntryAndAlphaFromIndex) {
  // Index 0 gets alpha 0 and every other index 255, so the palette's 0x77 never shows; index 128
  // reads (128, 127, 0x80 ^ 0x55 = 0xD5).
  const std::string out = qorl::rgbaDecode(bytesOf({0, 1, 128, 255}), testPalette());
  EXPECT_EQ(out, bytesOf({0, 255, 0x55, 0,      //
                          1, 254, 0x54, 255,    //
                          128, 127, 0xD5, 255,  //
                          255, 0, 0xAA, 255}));
}

TEST(DecodePalette, RgbHasThreeBytesPerPixel) {
  // Index 7 becomes (7, 248, 7 ^ 0x55 = 0x52), three bytes and no alpha.
  EXPECT_EQ(qorl::rgbDecode(bytesOf({0, 255, 7}), testPalette()),
            bytesOf({0, 255, 0x55, 255, 0, 0xAA, 7, 248, 0x52}));
}

TEST(DecodePalette, EveryIndexUsesItsOwnEntry) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  const std::string pal = testPalette();
  const std::string rgba = qorl::rgbaDecode(all, pal);
  const std::string rgb = qorl::rgbDecode(all, pal);
  ASSERT_EQ(rgba.size(), 1024u);
  ASSERT_EQ(rgb.size(), 768u);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rgba.substr(4 * i, 3), pal.substr(4 * i, 3));
    EXPECT_EQ(static_cast<unsigned char>(rgba[4 * i + 3]), i == 0 ? 0 : 255);
    EXPECT_EQ(rgb.substr(3 * i, 3), pal.substr(4 * i, 3));
  }
}

TEST(DecodePalette, EmptyImageAndLongPaletteAreFine) {
  EXPECT_EQ(qorl::rgbaDecode("", testPalette()), "");
  EXPECT_EQ(qorl::rgbDecode("", testPalette()), "");
  // Bytes past the 256 entries are ignored.
  std::string longPal = testPalette() + std::string(16, '\xEE');
  EXPECT_EQ(qorl::rgbaDecode(bytesOf({255}), longPal), bytesOf({255, 0, 0xAA, 255}));
}

TEST(DecodePalette, ShortPaletteIsRefusedEvenForLowIndices) {
  // Sizes 0, 4 and 1023 all fall short of the full 1024-byte table, and decoding is refused even
  // though entry 0 is present in the last two.
  for (size_t size : {size_t{0}, size_t{4}, size_t{1023}}) {
    SCOPED_TRACE(size);
    const std::string pal = testPalette(size);
    EXPECT_THROW(qorl::rgbaDecode(bytesOf({0}), pal), DecodeError);
    EXPECT_THROW(qorl::rgbDecode(bytesOf({0}), pal), DecodeError);
  }
  try {
    qorl::rgbaDecode(bytesOf({1}), testPalette(1020));
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    // The refusal is expected to be catchable as std::invalid_argument and to name the palette's
    // actual length.
    EXPECT_NE(std::string(e.what()).find("1020"), std::string::npos) << e.what();
  }
}

struct RleCase {
  const char* name;
  std::string packed;
  int64_t size;
  std::string expected;  // empty with `fails` set: must throw
  bool fails;
};

// Header n from 0 to 127 copies the next n + 1 bytes, 0x81 to 0xFF (-127 to -1 signed) repeats the
// next byte 1 - n times, and 0x80 adds nothing; 0xFD is -3, so 'r' would be written 4 times,
// overrunning a size of 3.
TEST(DecodeRle, PackBitsCases) {
  const std::vector<RleCase> cases = {
      {"literal run", bytesOf({2, 'a', 'b', 'c'}), 3, "abc", false},
      {"repeat run", bytesOf({-3 & 0xFF, 'z'}), 4, "zzzz", false},
      {"longest repeat", bytesOf({0x81, 'q'}), 128, std::string(128, 'q'), false},
      {"longest literal", bytesOf({127}) + std::string(128, 'L'), 128, std::string(128, 'L'), false},
      {"mixed with padding", bytesOf({0x80, 0, 'x', 0xFF, 'y', 0x80, 0x80}), 3, "xyy", false},
      {"nothing", "", 0, "", false},
      {"zero bytes wanted, only padding", bytesOf({0x80}), 0, "", false},
      {"data ends before size", bytesOf({0, 'a'}), 2, "", true},
      {"literal cut short", bytesOf({3, 'a', 'b'}), 4, "", true},
      {"repeat without its byte", bytesOf({0xFE}), 3, "", true},
      {"literal overruns size", bytesOf({2, 'a', 'b', 'c'}), 2, "", true},
      {"repeat overruns size", bytesOf({0xFD, 'r'}), 3, "", true},
      {"leftover data", bytesOf({0, 'a', 0, 'b'}), 1, "", true},
      {"negative size", bytesOf({0, 'a'}), -1, "", true},
      {"size beyond any expansion", bytesOf({0x81, 'q'}), 257, "", true},
  };
  // In the padding case 0x80 is skipped, 0 copies 'x', 0xFF writes 'y' twice, and the trailing
  // 0x80 bytes after the size is reached are accepted, whereas a real run left over is refused.
  for (const RleCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fails) {
      EXPECT_THROW(qorl::rleDecode(c.packed, c.size), DecodeError);
    } else {
      EXPECT_EQ(qorl::rleDecode(c.packed, c.size), c.expected);
    }
  }
}

TEST(DecodeRle, HugeSizeIsRefusedBeforeAllocating) {
  // Two input bytes expand to at most 128, so a size of INT64_MAX has to be refused; the test
  // observes only the exception.
  EXPECT_THROW(qorl::rleDecode(bytesOf({0x81, 'q'}), INT64_MAX), DecodeError);
}

TEST(DecodeUpsidedown, ReversesRowsKeepingPixelsWhole) {
  // 2 x 3 image, 2 bytes per pixel: rows "abcd", "efgh", "ijkl".
  EXPECT_EQ(qorl::upsidedown("abcdefghijkl", 2, 3, 2), "ijklefghabcd");
  // A single row comes back unchanged, while twelve one-byte rows come back fully reversed.
  EXPECT_EQ(qorl::upsidedown("abcdefghijkl", 12, 1, 1), "abcdefghijkl");
  EXPECT_EQ(qorl::upsidedown("abcdefghijkl", 1, 12, 1), "lkjihgfedcba");
  EXPECT_EQ(qorl::upsidedown("", 0, 5, 4), "");
  EXPECT_EQ(qorl::upsidedown("", 5, 0, 4), "");
  const std::string once = qorl::upsidedown("abcdefghijkl", 3, 1, 4);
  EXPECT_EQ(qorl::upsidedown(once, 3, 1, 4), "abcdefghijkl");
}

TEST(DecodeUpsidedown, RefusesSizesThatDoNotMatch) {
  struct Bad {
    int64_t w, h, bpp;
  };
  // Each case fails differently: 6 or 18 bytes against 12, negative sides whose product is still
  // 12, a zero or negative pixel size, and products that pass 64 bits.
  for (Bad b : {Bad{2, 3, 1}, Bad{2, 3, 3}, Bad{-2, -3, 2}, Bad{2, 3, 0}, Bad{12, 1, -1},
                Bad{INT64_MAX, INT64_MAX, 4}, Bad{1LL << 62, 4, 1}}) {
    SCOPED_TRACE(std::to_string(b.w) + "x" + std::to_string(b.h) + "x" + std::to_string(b.bpp));
    EXPECT_THROW(qorl::upsidedown("abcdefghijkl", b.w, b.h, b.bpp), DecodeError);
  }
}

TEST(DecodePinkerase, OnlyExactMagentaBecomesTransparentBlack) {
  const std::string in = bytesOf({255, 0,  255, 255,  // magenta
                                  255, 0,  255, 7,    // magenta, other alpha
                                  255, 1,  255, 255,  // near miss
                                  254, 0,  255, 255,  // near miss
                                  255, 0,  254, 255,  // near miss
                                  10,  20, 30,  40});
  const std::string expected = bytesOf({0,   0,  0,   0,    //
                                        0,   0,  0,   0,    //
                                        255, 1,  255, 255,  //
                                        254, 0,  255, 255,  //
                                        255, 0,  254, 255,  //
                                        10,  20, 30,  40});
  // Only an exact 255, 0, 255 is cleared, whatever its alpha; a one-step miss in any channel
  // passes through.
  EXPECT_EQ(qorl::pinkerase(in), expected);
  EXPECT_EQ(qorl::pinkerase(""), "");
}

TEST(DecodePinkerase, RefusesPartialPixels) {
  // Lengths that are not a multiple of 4 leave a partial pixel, even 1023 after 255 whole ones.
  for (size_t size : {1, 2, 3, 5, 1023}) {
    EXPECT_THROW(qorl::pinkerase(std::string(size, '\xFF')), DecodeError) << size;
  }
}

}  // namespace
