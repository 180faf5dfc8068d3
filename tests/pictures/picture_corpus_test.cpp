// Replays the picture fuzzer's seed corpus and every regression file
// through its target in the unit-test trees (the sanitizer build too), and
// checks the seeds are what they claim: the small pictures decode (as one
// picture and as frames), and the headers named claims_* are refused before
// anything is decoded.

#include <gtest/gtest.h>

#include <filesystem>

#include "pictures/picture_io.h"
#include "tests/support/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace qorl::pictures {
namespace {

namespace fs = std::filesystem;

TEST(PictureCorpus, SeedsDecodeOrAreRefusedByTheirHeaders) {
  size_t pictures = 0, bombs = 0;
  for (const char* dir : {"corpus", "regressions"}) {
    const fs::path folder = fs::path(QORL_PICTURE_FUZZ_DIR) / dir;
    if (!fs::exists(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string data = test::readFile(entry.path());
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size());
      if (dir != std::string("corpus")) continue;  // findings: replayed above, no promise
      const std::string name = entry.path().filename().string();
      if (name.rfind("claims_", 0) == 0) {
        ++bombs;
        // A GIF's frames claim a whole screen each once composited; the
        // toolkit's reader holds each at its own size.
        for (bool frames : {true, false}) {
          if (!frames && name == "claims_many_screens.gif") continue;
          try {
            frames ? (void)decodeFrames(data, name) : (void)decodePicture(data, name);
            ADD_FAILURE() << name << " was decoded";
          } catch (const PictureError& e) {
            EXPECT_NE(std::string(e.what()).find("claim"), std::string::npos) << e.what();
          }
        }
      } else {
        ++pictures;
        EXPECT_NO_THROW(checkPicture(decodePicture(data, name), name)) << name;
        EXPECT_NO_THROW(checkPicture(decodeFrames(data, name).at(0).picture, name)) << name;
      }
    }
  }
  EXPECT_GE(pictures, 10u);
  EXPECT_GE(bombs, 4u);
}

TEST(PictureCorpus, DamagedGifFramesAreRefusedBeforeDecoding) {
  const std::string screen = std::string("GIF89a\x04\x00\x04\x00\x80\x00\x00", 13) + std::string(6, '\0');
  auto frame = [](int w, int h, char codeSize) {
    return std::string("\x2c\0\0\0\0", 5) + char(w & 0xFF) + char(w >> 8) + char(h & 0xFF) + char(h >> 8) +
           std::string(1, '\0') + codeSize + std::string("\x01\x00\x00", 3);
  };
  const struct {
    std::string bytes;
    const char* message;
  } cases[] = {
      {screen + frame(0, 4, 2) + ";", "frame 1 of the GIF is 0x4 pixels"},
      // Cut off in its descriptor, or in the local palette its flags announce.
      {screen + frame(4, 4, 2).substr(0, 7), "the GIF is cut off in frame 1"},
      {screen + frame(4, 4, 2) + frame(4, 4, 2).substr(0, 9) + "\x87", "the GIF is cut off in frame 2"},
      {screen + frame(4, 4, 2) + frame(4, 4, 12) + ";", "frame 2 of the GIF has an LZW code size of 12"},
      // 300 frames of 4096 x 1024: the 257th passes what a picture may hold.
      {[&] {
         std::string b = screen;
         for (int i = 0; i < 300; ++i) b += frame(4096, 1024, 2);
         return b + ";";
       }(),
       "frames claim 1077936128 pixels together"},
      // Any version is walked, not only 87a and 89a; a first frame larger
      // than its screen grows the screen.
      {std::string("GIF90z\x01\x00\x01\x00\x00\x00\x00", 13) + frame(65535, 65535, 2) + ";", "65535x65535"},
  };
  for (const auto& c : cases) {
    try {
      decodeFrames(c.bytes, "t.gif");
      ADD_FAILURE() << c.message;
    } catch (const PictureError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// A 3x3 8-bit BMP whose header names 3 colours and whose pixels use 3 and
// 48 too: the toolkit's reader once read past its palette for them. They
// show black, as viewers show them; the others their colours.
TEST(PictureCorpus, BmpPaletteIndicesPastTheColoursShowBlack) {
  const std::string data = test::readFile(fs::path(QORL_PICTURE_FUZZ_DIR) / "regressions" /
                                          "bmp_palette_index_past_the_colours.bmp");
  const Picture p = decodePicture(data, "past.bmp");
  ASSERT_EQ(p.width, 3);
  ASSERT_EQ(p.height, 3);
  const std::string red("\xff\0\0\xff", 4), green("\0\xff\0\xff", 4), blue("\0\0\xff\xff", 4),
      black("\0\0\0\xff", 4);
  EXPECT_EQ(p.rgba, red + red + black + red + red + black + blue + red + green);  // bottom row first
}

}  // namespace
}  // namespace qorl::pictures
