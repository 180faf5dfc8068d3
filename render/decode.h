// Pixel conversions for sprite images: palette lookup, run-length
// unpacking, row flipping and colour-key transparency. They work on raw byte
// strings exactly as a sprite stores them and know nothing of OpenGL or of
// the document. Python reaches them through the `_decode` extension; the
// drawing code calls them directly.
//
// Every function checks its arguments before it touches a byte and throws
// DecodeError (a std::invalid_argument, so pybind11 turns it into ValueError)
// with a message that names the argument and the sizes involved.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model/palette.h"

namespace qorl {

class DecodeError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// One RGBA pixel per palette index: red, green and blue from the index's
// palette entry; alpha 0 for index 0 (the transparent colour of indexed
// sprites) and 255 for every other index. `palette` must hold at least
// 1024 bytes; bytes past the 256 entries are ignored.
std::string rgbaDecode(std::string_view indices, std::string_view palette);

// As rgbaDecode, but three bytes (red, green, blue) per pixel, no alpha.
std::string rgbDecode(std::string_view indices, std::string_view palette);

// Unpacks PackBits run-length data into exactly `decodedSize` bytes. The
// data is a series of packets, each starting with a header byte n read as a
// signed 8-bit number:
//   0..127     the next n + 1 bytes are copied as they are;
//   -1..-127   the next byte is repeated 1 - n times (2 to 128 copies);
//   -128       no operation (padding).
// A packet that would write past `decodedSize`, data that ends inside a
// packet or before `decodedSize` bytes are produced, and data left over
// after them (other than -128 padding) are errors: they mean the size or
// the data is wrong.
std::string rleDecode(std::string_view packed, int64_t decodedSize);

// The same image with its rows in reverse order (a sprite stores its bottom
// row first; most image files store the top row first). `pixels` must hold
// exactly width * height * bytesPerPixel bytes, rows without padding.
std::string upsidedown(std::string_view pixels, int64_t width, int64_t height, int64_t bytesPerPixel);

// RGBA data in which every magenta pixel (red 255, green 0, blue 255,
// whatever its alpha) becomes transparent black (0, 0, 0, 0); every other
// pixel is kept. Transparent black rather than transparent magenta, so that
// linear texture filtering does not bleed pink into the edges of a shape.
// The length must be a multiple of 4.
std::string pinkerase(std::string_view rgba);

}  // namespace qorl
