#include "pictures/gif_outline.h"

#include <algorithm>

#include "pictures/picture_io.h"

namespace qorl::pictures {

namespace {

uint64_t littleEndian16(std::string_view b, size_t at) {
  return uint64_t(uint8_t(b[at])) | uint64_t(uint8_t(b[at + 1])) << 8;
}

}  // namespace

// The decoder holds a whole screen per frame, grows the screen to a first
// frame larger than the file declares (as viewers do) and trusts the LZW
// code size it finds; so the blocks are walked here first, as it walks them,
// and every screen it would allocate is counted.
GifOutline checkGifFrames(std::string_view b, const std::string& name, uint64_t maxPixels,
                          uint64_t maxFrames) {
  GifOutline outline;
  if (b.size() < 13) return outline;  // too short for the decoders too
  outline.screenWidth = littleEndian16(b, 6);
  outline.screenHeight = littleEndian16(b, 8);
  checkDeclaredSize(name, outline.screenWidth, outline.screenHeight, maxPixels);
  size_t at = 13;
  auto skipPalette = [&](uint8_t flags) {
    if (flags & 0x80) at += size_t(3) << ((flags & 7) + 1);
  };
  // False when the file ends before the blocks' terminator.
  auto skipSubBlocks = [&] {
    while (at < b.size()) {
      const uint8_t length = uint8_t(b[at++]);
      if (length == 0) return true;
      at += length;
    }
    return false;
  };
  skipPalette(uint8_t(b[10]));
  uint64_t pixels = 0;
  for (int frame = 1; at < b.size();) {
    const uint8_t type = uint8_t(b[at++]);
    if (type == 0x3B) return outline;  // the trailer
    if (type == 0x21) {                // an extension: the graphic control one has a fixed size
      if (at >= b.size()) return outline;
      if (uint8_t(b[at++]) == 0xF9) {
        at += 6;
      } else {
        skipSubBlocks();
      }
    } else if (type == 0x2C) {  // a frame
      // A frame cut off before its pixels fails in the decoder too, which
      // then loses the buffers it made for it: refused here first.
      auto cutOff = [&] {
        return PictureError(name + ": the GIF is cut off in frame " + std::to_string(frame));
      };
      if (at + 9 > b.size()) throw cutOff();
      const uint64_t left = littleEndian16(b, at), top = littleEndian16(b, at + 2);
      const uint64_t w = littleEndian16(b, at + 4), h = littleEndian16(b, at + 6);
      const uint8_t flags = uint8_t(b[at + 8]);
      at += 9;
      if (w == 0 || h == 0) {
        throw PictureError(name + ": frame " + std::to_string(frame) + " of the GIF is " + std::to_string(w) +
                           "x" + std::to_string(h) + " pixels: a damaged file");
      }
      if (frame == 1) {
        outline.screenWidth = std::max(outline.screenWidth, left + w);
        outline.screenHeight = std::max(outline.screenHeight, top + h);
        checkDeclaredSize(name, outline.screenWidth, outline.screenHeight, maxPixels);
      }
      ++outline.frames;
      pixels += outline.screenWidth * outline.screenHeight;
      if (pixels > maxPixels) {
        throw PictureError(name + ": the GIF's frames claim " + std::to_string(pixels) +
                           " pixels together (" + std::to_string(outline.frames) +
                           " frames), more than a picture may have here");
      }
      skipPalette(flags);
      if (at >= b.size()) throw cutOff();
      const int codeSize = uint8_t(b[at++]);
      if (codeSize < 1 || codeSize > 11) {
        throw PictureError(name + ": frame " + std::to_string(frame) +
                           " of the GIF has an LZW code size of " + std::to_string(codeSize) +
                           ": a damaged file");
      }
      // The decoder reads past the end of pixels cut off inside their
      // blocks.
      if (!skipSubBlocks()) throw cutOff();
      if (outline.frames >= maxFrames) return outline;
      ++frame;
    }
    // Any other byte: the decoder passes over it too.
  }
  return outline;
}

}  // namespace qorl::pictures
