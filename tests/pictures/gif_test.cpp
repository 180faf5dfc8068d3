// Animated GIFs of rendered frames, read back with the toolkit's own GIF
// decoder and composed frame by frame as a viewer shows them (each frame's
// rectangle drawn over what the previous frame's disposal left), then
// compared with the rendered frames: transparency exactly, colours exactly
// when they fit one palette and within the quantiser's error otherwise.
#include <gtest/gtest.h>
#include <wx/gifdecod.h>
#include <wx/mstream.h>

#include <cmath>
#include <functional>

#include "pictures/animated_gif.h"
#include "pictures/gif_frame_plan.h"
#include "pictures/picture_document.h"
#include "pictures/picture_exports.h"
#include "pictures/picture_wx.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace qorl::pictures {
namespace {

struct DecodedGif {
  std::vector<ScreenPixels> screens;  // what a viewer shows, frame by frame
  std::vector<PixelRect> rects;       // what each frame stores
  std::vector<int> delays;
  bool globalPalette = false;
};

DecodedGif decodeGif(const std::string& bytes) {
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  wxGIFDecoder decoder;
  EXPECT_EQ(decoder.LoadGIF(stream), wxGIF_OK);
  DecodedGif out;
  out.globalPalette = (uint8_t(bytes.at(10)) & 0x80) != 0;
  const wxSize screen = decoder.GetAnimationSize();
  ScreenPixels canvas(size_t(screen.x) * size_t(screen.y), kTransparentPixel), saved;
  for (unsigned f = 0; f < decoder.GetFrameCount(); ++f) {
    if (f > 0) {
      const PixelRect& before = out.rects.back();
      switch (decoder.GetDisposalMethod(f - 1)) {
        case wxANIM_TOBACKGROUND:
          for (int y = before.y; y < before.y + before.h; ++y)
            for (int x = before.x; x < before.x + before.w; ++x)
              canvas[size_t(y) * size_t(screen.x) + size_t(x)] = kTransparentPixel;
          break;
        case wxANIM_TOPREVIOUS:
          canvas = saved;
          break;
        default:
          break;
      }
    }
    saved = canvas;
    wxImage image;
    EXPECT_TRUE(decoder.ConvertToImage(f, &image));
    const wxPoint at = decoder.GetFramePosition(f);
    const PixelRect rect{at.x, at.y, image.GetWidth(), image.GetHeight()};
    // The frame's own pixels, top row first once more.
    const ScreenPixels pixels = screenPixels(fromWxImage(image));
    for (int y = 0; y < rect.h; ++y)
      for (int x = 0; x < rect.w; ++x)
        if (const uint32_t p = pixels[size_t(y) * size_t(rect.w) + size_t(x)]; p != kTransparentPixel)
          canvas[size_t(rect.y + y) * size_t(screen.x) + size_t(rect.x + x)] = p;
    out.rects.push_back(rect);
    out.screens.push_back(canvas);
    out.delays.push_back(int(decoder.GetDelay(f)));
  }
  return out;
}

// Every pixel different, alpha running over 0..255, in a transparent margin.
Picture painted(int w, int h, int seed, int margin) {
  Picture p{w, h, std::string(size_t(w) * size_t(h) * 4, '\0')};
  for (int y = margin; y < h - margin; ++y)
    for (int x = margin; x < w - margin; ++x) {
      char* px = &p.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
      px[0] = char(x * 7 + seed * 13);
      px[1] = char(y * 5 + seed);
      px[2] = char((x * y + seed * 31) & 0xFF);
      px[3] = char(x + y < margin * 3 ? 60 : 255);  // a corner less than half opaque
    }
  return p;
}

// Two or three colours in a block that moves across a transparent field.
Picture pixelArt(int w, int h, int shift) {
  Picture p{w, h, std::string(size_t(w) * size_t(h) * 4, '\0')};
  for (int y = 2; y < 8; ++y)
    for (int x = 2 + shift; x < 9 + shift; ++x) {
      char* px = &p.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
      const bool eye = y == 5 && (x - shift == 4 || x - shift == 6);
      px[0] = char(eye ? 255 : 40);
      px[1] = char(eye ? 255 : 120 + shift);
      px[2] = char(eye ? 255 : 60);
      px[3] = char(255);
    }
  return p;
}

TEST(AnimatedGif, ComposedFramesMatchTheRenderedFrames) {
  // Three frames of 200 colours each, different ones in each frame.
  std::vector<Picture> distinctColours;
  for (int f = 0; f < 3; ++f) {
    Picture p{20, 10, std::string()};
    for (int i = 0; i < 200; ++i) p.rgba += std::string{char(i), char(f * 80), char(255 - i), char(255)};
    distinctColours.push_back(p);
  }
  // A flag shown over part of the block for one frame, then gone: the
  // frame after it has nothing to store once the flag is disposed of.
  Picture flagged = pixelArt(16, 12, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 6; x < 12; ++x)
      flagged.rgba.replace((size_t(y) * 16 + size_t(x)) * 4, 4,
                           std::string{char(250), char(20), char(20), char(255)});
  const struct {
    const char* name;
    std::vector<Picture> pictures;
    bool exactColours, globalPalette;
  } cases[] = {
      {"a part shown then gone", {pixelArt(16, 12, 0), flagged, pixelArt(16, 12, 0)}, true, true},
      {"pixel art",
       {pixelArt(16, 12, 0), pixelArt(16, 12, 1), pixelArt(16, 12, 3), pixelArt(16, 12, 2)},
       true,
       true},
      {"more than 256 colours with transparency",
       {painted(40, 36, 1, 4), painted(40, 36, 2, 6), painted(40, 36, 3, 4)},
       false,
       true},
      {"each frame's colours fit a palette, all together do not", distinctColours, true, false},
      {"a single frame", {pixelArt(10, 10, 1)}, true, true},
      {"frames that do not change",
       {pixelArt(16, 12, 1), pixelArt(16, 12, 1), pixelArt(16, 12, 1)},
       true,
       true},
      // Large, small (uncovering pixels the large one drew), large again.
      {"frames of different content sizes",
       {painted(30, 30, 0, 0), pixelArt(12, 10, 0), painted(30, 30, 0, 0)},
       false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Sprite sprite = spriteFromPictures(c.pictures);
    const FrameGeometry geometry = fitFrames(sprite);
    const std::vector<Picture> rendered = renderFrames(sprite, geometry);
    const DecodedGif gif = decodeGif(encodeAnimatedGif(rendered, 70));
    ASSERT_EQ(gif.screens.size(), rendered.size());
    EXPECT_EQ(gif.globalPalette, c.globalPalette);
    if (c.pictures.size() == 3 && c.pictures[1].rgba == flagged.rgba) {
      EXPECT_EQ(gif.rects[2].w * gif.rects[2].h, 1) << "the flag's frame is disposed of as it was drawn";
    }
    EXPECT_LT(gif.rects[0].w * gif.rects[0].h, geometry.width * geometry.height)
        << "the first frame without its transparent margin";
    for (size_t f = 0; f < rendered.size(); ++f) {
      SCOPED_TRACE("frame " + std::to_string(f + 1));
      EXPECT_EQ(gif.delays[f], 70);
      const ScreenPixels want = screenPixels(rendered[f]);
      const ScreenPixels& got = gif.screens[f];
      ASSERT_EQ(got.size(), want.size());
      double error = 0;
      size_t opaque = 0;
      for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i] == kTransparentPixel, want[i] == kTransparentPixel) << "pixel " << i;
        if (want[i] == kTransparentPixel) continue;
        ++opaque;
        for (int shift : {0, 8, 16})
          error += std::abs(int((got[i] >> shift) & 0xFF) - int((want[i] >> shift) & 0xFF));
        if (c.exactColours) {
          ASSERT_EQ(got[i], want[i]) << "pixel " << i;
        }
      }
      EXPECT_LT(error / double(std::max<size_t>(opaque, 1) * 3), 8.0) << "mean error per channel";
      // An unchanged frame stores one transparent pixel.
      if (f > 0 && want == screenPixels(rendered[f - 1])) {
        EXPECT_EQ(gif.rects[f].w * gif.rects[f].h, 1);
      }
    }
  }
}

TEST(AnimatedGif, LaterFramesStoreOnlyWhatChanged) {
  std::vector<Picture> frames;
  for (int shift = 0; shift < 4; ++shift) frames.push_back(pixelArt(32, 12, shift));
  const std::string bytes = encodeAnimatedGif(frames, 100);
  const DecodedGif gif = decodeGif(bytes);
  ASSERT_EQ(gif.rects.size(), 4u);
  EXPECT_EQ(gif.rects[0].w, 7) << "the block's own pixels";
  for (size_t f = 1; f < 4; ++f) {
    // The block moves one pixel: its old left column and new right one.
    EXPECT_LE(gif.rects[f].w, 8) << f;
    EXPECT_EQ(gif.rects[f].h, 6) << f;
  }
  const size_t loop = bytes.find("NETSCAPE2.0");
  ASSERT_NE(loop, std::string::npos);
  EXPECT_EQ(bytes.substr(loop + 11, 5), std::string("\x03\x01\x00\x00\x00", 5)) << "loops forever";
}

TEST(AnimatedGif, StillPictureAndBadArguments) {
  test::TempDir dir;
  // Many colours with transparent pixels: once refused as a damaged file.
  const Picture many = painted(40, 40, 5, 3);
  savePicture(dir.path("still.gif"), many);
  const Picture back = loadPicture(dir.path("still.gif"));
  ASSERT_EQ(back.width, 40);
  for (size_t i = 3; i < back.rgba.size(); i += 4)
    ASSERT_EQ(uint8_t(back.rgba[i]), uint8_t(many.rgba[i]) >= 128 ? 255 : 0) << "pixel " << i / 4;
  EXPECT_EQ(test::readFile(dir.path("still.gif")).find("NETSCAPE2.0"), std::string::npos) << "no loop";

  EXPECT_THROW(encodeAnimatedGif({}, 100), PictureError);
  EXPECT_THROW(encodeAnimatedGif({many, pixelArt(16, 12, 0)}, 100), PictureError);
  EXPECT_THROW(encodeAnimatedGif({many}, 0), PictureError);
  EXPECT_THROW(encodeAnimatedGif({many}, 655351), PictureError);
}

}  // namespace
}  // namespace qorl::pictures
