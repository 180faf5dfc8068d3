// A GIF's blocks walked before anything is decoded: a few bytes of a GIF can
// claim frames of any size and any number, so what a decoder would allocate
// is counted and refused first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qorl::pictures {

// Who decodes the file afterwards, which decides what it holds in memory.
enum class GifReader {
  // The toolkit's decoder: every frame at its own size, all at once (only
  // the first of a GIF87a file).
  Toolkit,
  // The compositing decoder (gif_decoder.h): every frame of any version as
  // a whole screen.
  Compositing,
};

struct GifOutline {
  uint64_t frames = 0;
  // The screen the file declares, grown to hold the first frame wherever it
  // lies (as viewers grow it).
  uint64_t screenWidth = 0;
  uint64_t screenHeight = 0;
};

// PictureError (its message starting with `name`) when the screen or a frame
// is larger than a picture may be, when what `reader` holds at once passes
// `maxPixels`, when a frame has no pixels or an impossible LZW code size,
// or when a frame is cut off. Files too short for a screen descriptor pass
// with no frames: the decoders refuse them.
GifOutline checkGifFrames(std::string_view bytes, const std::string& name, uint64_t maxPixels,
                          GifReader reader);

}  // namespace qorl::pictures
