/*
 * Decodes an animated GIF into whole screens, one per frame, the way a viewer composites them.
 * checkGifFrames first walks the blocks and refuses oversized or damaged files; its screen size
 * and frame count then bound everything below. giflib reads the bytes through readBytes and a
 * ByteSource. Each image record is drawn into one Screen that lasts across frames, using the
 * graphic control block read just before it. The Screen is copied out as a Picture, then disposed
 * before the next frame.
 */
#include "pictures/gif_decoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "pictures/gif_outline.h"
#include "pictures/gif_timing.h"

namespace qorl::pictures {

namespace {

struct ByteSource {
  std::string_view bytes;
  size_t at = 0;
};

int readBytes(GifFileType* gif, GifByteType* out, int length) {
  auto* source = static_cast<ByteSource*>(gif->UserData);
  // Clamps the request so a read never passes the end: a negative length reads nothing, and asking
  // for 16 bytes with 10 left returns 10, which giflib sees as a short read.
  const size_t n = std::min(size_t(std::max(length, 0)), source->bytes.size() - source->at);
  std::memcpy(out, source->bytes.data() + source->at, n);
  source->at += n;
  return int(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

// The screen, top row first: 0 for a transparent pixel, else 0xFF000000 |
// 0xRRGGBB.
struct Screen {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;

  Picture picture() const {
    Picture p{width, height, std::string(pixels.size() * 4, '\0')};
    for (int y = 0; y < height; ++y) {
      const uint32_t* from = &pixels[size_t(y) * size_t(width)];
      char* to = &p.rgba[size_t(height - 1 - y) * size_t(width) * 4];  // bottom row first
      for (int x = 0; x < width; ++x, to += 4) {
        const uint32_t c = from[x];
        // The bytes come out as R, G, B, A from 0xAARRGGBB, so a transparent 0 becomes four zero
        // bytes.
        to[0] = char(c >> 16);
        to[1] = char(c >> 8);
        to[2] = char(c);
        to[3] = char(c >> 24);
      }
    }
    return p;
  }

  // The part of the frame's rectangle that lies on the screen.
  void clip(const GifImageDesc& d, int& x0, int& y0, int& x1, int& y1) const {
    // A frame lying wholly off the screen collapses to x0 == x1 and draws nothing; with a 100-wide
    // screen, Left 90 and Width 20 give x0 = 90 and x1 = 100.
    x0 = std::min(d.Left, width);
    y0 = std::min(d.Top, height);
    x1 = std::min(d.Left + d.Width, width);
    y1 = std::min(d.Top + d.Height, height);
  }
};

// Rows of an interlaced frame arrive in four passes.
int storedRow(int n, int height, bool interlaced) {
  if (!interlaced) return n;
  static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    // The pass holds ceil((height - start) / step) rows. For height 5, the stored rows 0..4 map to
    // screen rows 0, 4, 2, 1, 3.
    const int rows = kStart[pass] < height ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (n < rows) return kStart[pass] + n * kStep[pass];
    n -= rows;
  }
  return -1;
}

}  // namespace

std::vector<TimedPicture> decodeGifFrames(std::string_view bytes, const std::string& name, uint64_t maxPixels,
                                          uint64_t maxFrames) {
  // Runs before giflib is opened, so a refused file allocates nothing here; the outline's screen
  // may be larger than the header declares.
  const GifOutline outline = checkGifFrames(bytes, name, maxPixels, maxFrames);
  auto damaged = [&](const std::string& why) {
    return PictureError(name + ": not a GIF that can be read (" + why + ")");
  };
  ByteSource source{bytes};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, readBytes, &error));
  if (!gif) throw damaged(GifErrorString(error) ? GifErrorString(error) : "no GIF header");
  auto reason = [&] {
    return std::string(GifErrorString(gif->Error) ? GifErrorString(gif->Error) : "damaged");
  };

  Screen screen{int(outline.screenWidth), int(outline.screenHeight), {}};
  const size_t screenPixels = size_t(screen.width) * size_t(screen.height);
  std::vector<uint32_t> beforeFrame;
  std::vector<TimedPicture> frames;
  // Applies to the next image only; it is reset once each frame is done, so a frame without its
  // own block has no transparency, a zero delay and no disposal.
  GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    // A file that ends, or turns to noise, after whole frames shows those
    // frames, as viewers show them.
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
      if (frames.empty()) throw damaged(reason());
      break;
    }
    if (record == TERMINATE_RECORD_TYPE) break;
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) throw damaged(reason());
      // Only a 4-byte graphic control block is read. Every extension's remaining sub-blocks must
      // still be drained below before the next record type can be read.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4)
        DGifExtensionToGCB(block[0], block + 1, &control);
      while (block)
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) throw damaged(reason());
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;

    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) throw damaged(reason());
    const GifImageDesc desc = gif->Image;
    const std::string frameName = "frame " + std::to_string(frames.size() + 1);
    // The walk above counted what giflib reads; whatever it may have missed
    // is refused rather than allocated.
    if (frames.size() + 1 > outline.frames || (frames.size() + 1) * screenPixels > maxPixels)
      throw damaged(frameName + " was not where the file's blocks said");
    if (desc.Width < 1 || desc.Height < 1) throw damaged(frameName + " has no pixels");
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map) throw damaged(frameName + " has no palette");
    if (screen.pixels.empty()) screen.pixels.assign(screenPixels, 0);  // the screen starts transparent

    // Taken before drawing, so that after the frame has been output the screen can go back to this
    // state.
    if (control.DisposalMode == DISPOSE_PREVIOUS) beforeFrame = screen.pixels;
    int x0, y0, x1, y1;
    screen.clip(desc, x0, y0, x1, y1);
    std::vector<GifPixelType> line(size_t(desc.Width));
    for (int n = 0; n < desc.Height; ++n) {
      if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR)
        throw damaged(frameName + ": " + reason());
      const int y = desc.Top + storedRow(n, desc.Height, desc.Interlace);
      if (y < y0 || y >= y1) continue;
      uint32_t* row = &screen.pixels[size_t(y) * size_t(screen.width)];
      for (int x = x0; x < x1; ++x) {
        // Because x0 >= Left and x1 <= Left + Width, the offset always falls inside the line.
        const int index = line[size_t(x - desc.Left)];
        // Skipped pixels keep whatever earlier frames left there.
        if (index == control.TransparentColor) continue;
        // An index past the palette shows black, as browsers show it.
        const GifColorType c = index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
        row[x] = 0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
      }
    }
    frames.push_back({screen.picture(), durationFromGifDelay(control.DelayTime)});
    // The records after this point are never read.
    if (frames.size() >= maxFrames) break;

    // Disposal runs after the frame has been captured, so the output shows the frame itself. Only
    // the part of its rectangle that lies on the screen is touched.
    if (control.DisposalMode == DISPOSE_BACKGROUND) {
      // Browsers clear to transparent, whatever background colour is named.
      for (int y = y0; y < y1; ++y)
        std::fill_n(&screen.pixels[size_t(y) * size_t(screen.width) + size_t(x0)], size_t(x1 - x0), 0u);
    } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
      // After the swap, beforeFrame holds the discarded pixels; it is overwritten the next time a
      // frame asks for this disposal.
      screen.pixels.swap(beforeFrame);
    }
    control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  }
  // Reached when the file terminates before any image record.
  if (frames.empty()) throw damaged("no frames");
  return frames;
}

}  // namespace qorl::pictures
