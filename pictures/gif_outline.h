// A GIF's blocks walked before anything is decoded: a few bytes of a GIF can
// claim frames of any size and any number, so what a decoder would allocate
// is counted and refused first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qorl::pictures {

struct GifOutline {
  uint64_t frames = 0;
  // The screen the file declares, grown to hold the first frame wherever it
  // lies (as viewers grow it).
  uint64_t screenWidth = 0;
  uint64_t screenHeight = 0;
};

// Walks the first `maxFrames` frames, which the compositing decoder
// (gif_decoder.h) holds as a whole screen each. PictureError (its message
// starting with `name`) when the screen or a frame is larger than a picture
// may be, when those screens together pass `maxPixels`, when a frame has no
// pixels or an impossible LZW code size, or when a frame is cut off. Files
// too short for a screen descriptor pass with no frames: the decoder
// refuses them.
GifOutline checkGifFrames(std::string_view bytes, const std::string& name, uint64_t maxPixels,
                          uint64_t maxFrames = UINT64_MAX);

}  // namespace qorl::pictures
