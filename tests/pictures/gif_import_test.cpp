// Reading animated GIFs as viewers show them: frames composited over what
// the frame before left (its disposal), delays turned into durations, and
// the timing of GIFs written from frame durations. The GIFs are made here
// with giflib, frame by frame, so that each case holds exactly the blocks
// it is about.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/frame_timing.h"
#include "pictures/animated_gif.h"
#include "pictures/gif_decoder.h"
#include "pictures/gif_timing.h"
#include "pictures/picture_document.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace qorl::pictures {
namespace {

// Palette of the GIFs made here: 0 black, 1 red, 2 green, 3 blue.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kNone = 0;

struct GifFrame {
  int left, top, width, height;
  std::vector<GifPixelType> indices;  // top row first
  int disposal = DISPOSAL_UNSPECIFIED;
  int delayCs = 10;
  int transparent = NO_TRANSPARENT_COLOR;
  bool interlaced = false;
};

int append(GifFileType* gif, const GifByteType* bytes, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), size_t(length));
  return length;
}

std::string makeGif(int screenWidth, int screenHeight, const std::vector<GifFrame>& frames) {
  std::string bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, append, &error);
  const GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifSetGifVersion(gif, true);
  EXPECT_EQ(EGifPutScreenDesc(gif, screenWidth, screenHeight, 2, 0, map), GIF_OK);
  for (const GifFrame& f : frames) {
    GraphicsControlBlock control{f.disposal, false, f.delayCs, f.transparent};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension), GIF_OK);
    EXPECT_EQ(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, nullptr), GIF_OK);
    std::vector<int> order;  // rows in the order the file stores them
    if (f.interlaced) {
      for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < f.height; y += step) order.push_back(y);
    } else {
      for (int y = 0; y < f.height; ++y) order.push_back(y);
    }
    for (int y : order) {
      std::vector<GifPixelType> row(f.indices.begin() + y * f.width, f.indices.begin() + (y + 1) * f.width);
      EXPECT_EQ(EGifPutLine(gif, row.data(), f.width), GIF_OK);
    }
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  GifFreeMapObject(map);
  return bytes;
}

// A picture's pixels as 0xAARRGGBB, top row first.
std::vector<uint32_t> topFirst(const Picture& p) {
  std::vector<uint32_t> out;
  for (int y = p.height - 1; y >= 0; --y)
    for (int x = 0; x < p.width; ++x) {
      const auto* px =
          reinterpret_cast<const uint8_t*>(&p.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4]);
      out.push_back(uint32_t(px[3]) << 24 | uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2]);
    }
  return out;
}

// The delays a GIF file holds, frame by frame, in hundredths of a second.
std::vector<int> delaysIn(const std::string& bytes) {
  struct Source {
    const std::string& bytes;
    size_t at;
  } source{bytes, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(
      &source,
      [](GifFileType* g, GifByteType* out, int n) {
        auto* s = static_cast<Source*>(g->UserData);
        const size_t take = std::min(size_t(n), s->bytes.size() - s->at);
        s->bytes.copy(reinterpret_cast<char*>(out), take, s->at);
        s->at += take;
        return int(take);
      },
      &error);
  EXPECT_NE(gif, nullptr);
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  std::vector<int> delays;
  for (int i = 0; i < gif->ImageCount; ++i) {
    GraphicsControlBlock control;
    EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    delays.push_back(control.DelayTime);
  }
  DGifCloseFile(gif, &error);
  return delays;
}

TEST(GifTiming, FrameDurationsBecomeDelaysInTheFile) {
  // Round to the nearest hundredth, never below 2 (viewers play 0 and 1 as 10).
  const struct {
    int durationMs, delayCs;
  } cases[] = {{1, 2}, {14, 2}, {15, 2}, {20, 2}, {40, 4}, {100, 10}, {105, 11}, {65535, 6554}};
  std::vector<Picture> frames;
  std::vector<int> durations, expected;
  for (const auto& c : cases) {
    EXPECT_EQ(gifDelayFromDuration(c.durationMs), c.delayCs) << c.durationMs << " ms";
    // Each frame different, so that none is merged into another.
    Picture p{4, 1, std::string(16, '\0')};
    p.rgba[size_t(frames.size() % 4) * 4] = char(40 + frames.size() * 20);
    p.rgba[size_t(frames.size() % 4) * 4 + 3] = char(255);
    frames.push_back(p);
    durations.push_back(c.durationMs);
    expected.push_back(c.delayCs);
  }
  EXPECT_EQ(delaysIn(encodeAnimatedGif(frames, durations)), expected);
  EXPECT_THROW(encodeAnimatedGif(frames, std::vector<int>(frames.size() - 1, 100)), PictureError);
  EXPECT_THROW(encodeAnimatedGif({frames[0]}, std::vector<int>{0}), PictureError);
}

TEST(GifTiming, DelaysBecomeFrameDurations) {
  const struct {
    int delayCs;
    int64_t durationMs;
  } cases[] = {{0, 100}, {1, 100}, {2, 20}, {7, 70}, {10, 100}, {6553, 65530}, {6554, 65535}, {65535, 65535}};
  for (const auto& c : cases) EXPECT_EQ(durationFromGifDelay(c.delayCs), c.durationMs) << c.delayCs << " cs";
}

TEST(GifImport, FramesAreCompositedAsViewersShowThem) {
  // A 4x3 screen. 1: red all over, kept. 2: green 2x2 at (1,1) with a hole,
  // cleared afterwards. 3: blue at (0,0), put back afterwards. 4: 2x3 at
  // (3,0), interlaced (rows stored 0, 2, 1), reaching past the right edge.
  const std::vector<GifFrame> frames = {
      {0, 0, 4, 3, std::vector<GifPixelType>(12, 1), DISPOSE_DO_NOT, 0},
      {1, 1, 2, 2, {2, 0, 2, 2}, DISPOSE_BACKGROUND, 1, 0},
      {0, 0, 1, 1, {3}, DISPOSE_PREVIOUS, 7},
      {3, 0, 2, 3, {3, 3, 0, 0, 2, 2}, DISPOSAL_UNSPECIFIED, 250, 0, true},
  };
  const std::vector<std::vector<uint32_t>> shown = {
      {kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed},
      {kRed, kRed, kRed, kRed, kRed, kGreen, kRed, kRed, kRed, kGreen, kGreen, kRed},
      // The green square cleared to transparent, then blue drawn at (0,0).
      {kBlue, kRed, kRed, kRed, kRed, kNone, kNone, kRed, kRed, kNone, kNone, kRed},
      // The blue pixel taken back; the new frame clipped to the screen.
      {kRed, kRed, kRed, kBlue, kRed, kNone, kNone, kRed, kRed, kNone, kNone, kGreen},
  };
  const std::vector<int64_t> durations = {100, 100, 70, 2500};
  const std::vector<TimedPicture> read = decodeGifFrames(makeGif(4, 3, frames), "t.gif");
  ASSERT_EQ(read.size(), shown.size());
  for (size_t f = 0; f < read.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f + 1));
    EXPECT_EQ(read[f].picture.width, 4);
    EXPECT_EQ(read[f].picture.height, 3);
    EXPECT_EQ(topFirst(read[f].picture), shown[f]);
    EXPECT_EQ(read[f].durationMs, durations[f]);
  }
  // A GIF read as one picture is its first frame, from the same decoder.
  const Picture first = decodePicture(makeGif(4, 3, frames), "t.gif");
  EXPECT_EQ(topFirst(first), shown[0]);
}

TEST(GifImport, AnimatedGifBecomesOneFramePerGifFrame) {
  test::TempDir dir;
  test::writeFile(dir.path("walk.gif"), makeGif(2, 1,
                                                {{0, 0, 2, 1, {1, 2}, DISPOSE_DO_NOT, 10},
                                                 {0, 0, 1, 1, {3}, DISPOSE_DO_NOT, 4},
                                                 {1, 0, 1, 1, {1}, DISPOSE_DO_NOT, 0}}));
  Picture still{1, 1, std::string("\x10\x20\x30\xff", 4)};
  savePicture(dir.path("still.png"), still);
  const Sprite sprite = importPictures({dir.path("still.png"), dir.path("walk.gif")});
  const List& frames = sprite.attr("animations").asList().at(0).asList();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(sprite.attr("rgbaImages").asList().size(), 4u);
  std::vector<int64_t> durations;
  for (const Value& frame : frames) durations.push_back(frameDuration(frame));
  EXPECT_EQ(durations, (std::vector<int64_t>{100, 100, 40, 100}));
  // 100 ms is the default: those frames carry no key, so they save as before.
  for (size_t f : {0, 1, 3})
    EXPECT_EQ(frames[f].asDict().find(std::string("duration")), nullptr) << "frame " << f + 1;
  const Value& third = sprite.attr("rgbaImages").asList().at(2);
  const Picture composited{2, 1, third.asTuple().at(2).asBytes()};
  EXPECT_EQ(topFirst(composited), (std::vector<uint32_t>{kBlue, kGreen}));
}

TEST(GifImport, TooManyFramesForTheirScreenAreRefusedBeforeDecoding) {
  // 1025 one-pixel frames on a 1024x1024 screen: tiny in the file, each a
  // whole screen once composited, 2^30 + 2^20 pixels together.
  std::vector<GifFrame> frames(1025, GifFrame{5, 5, 1, 1, {1}});
  const std::string bytes = makeGif(1024, 1024, frames);
  ASSERT_LT(bytes.size(), 40000u);
  try {
    decodeGifFrames(bytes, "bomb.gif");
    ADD_FAILURE() << "decoded";
  } catch (const PictureError& e) {
    EXPECT_NE(std::string(e.what()).find(
                  "bomb.gif: the GIF's frames claim 1074790400 pixels together (1025 frames)"),
              std::string::npos)
        << e.what();
  }
  // One frame fewer fits: the limit is the composited frames, not the file.
  frames.resize(2);
  EXPECT_EQ(decodeGifFrames(makeGif(1024, 1024, frames), "two.gif", uint64_t(2) << 20).size(), 2u);
  EXPECT_THROW(decodeGifFrames(makeGif(1024, 1024, frames), "two.gif", (uint64_t(2) << 20) - 1),
               PictureError);
}

}  // namespace
}  // namespace qorl::pictures
