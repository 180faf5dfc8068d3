/*
 * Implements the sprite pixel conversions, each returning a new std::string built in one pass over
 * its input, with no state shared between calls. The anonymous-namespace helpers do the argument
 * checks: checkPalette for the two palette lookups and checkedImageSize for upsidedown, while
 * rleDecode and pinkerase check inline. Every check throws DecodeError before the output is
 * allocated, so a bad size or short buffer never leads to a read or write outside the given data.
 */
#include "render/decode.h"

#include <cstring>
#include <limits>

namespace qorl {
namespace {

void checkPalette(std::string_view palette, const char* function) {
  // Any byte value 0..255 is valid input and is read at 4 * index, so the full table must be
  // present before any lookup.
  if (palette.size() < kPaletteBytes) {
    throw DecodeError(std::string(function) + ": palette holds " + std::to_string(palette.size()) +
                      " bytes, needs at least " + std::to_string(kPaletteBytes) +
                      " (256 entries of 4 bytes)");
  }
}

// One product of the size arguments, refusing negatives and anything that
// could not be a byte count in memory.
size_t checkedImageSize(int64_t width, int64_t height, int64_t bytesPerPixel) {
  if (width < 0 || height < 0) {
    throw DecodeError("upsidedown: width and height must not be negative (got " + std::to_string(width) +
                      " x " + std::to_string(height) + ")");
  }
  if (bytesPerPixel < 1) {
    throw DecodeError("upsidedown: bytesPerPixel must be at least 1 (got " + std::to_string(bytesPerPixel) +
                      ")");
  }
  // Capping the product at the int64_t maximum keeps it meaningful as the signed sizes the callers
  // pass in and report.
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  uint64_t row = 0;
  uint64_t total = 0;
  // Both multiplications are checked separately; for example 4294967296 x 4294967296 x 1 overflows
  // the second one and is refused rather than wrapping to a small size.
  if (__builtin_mul_overflow(static_cast<uint64_t>(width), static_cast<uint64_t>(bytesPerPixel), &row) ||
      __builtin_mul_overflow(row, static_cast<uint64_t>(height), &total) || total > limit) {
    throw DecodeError("upsidedown: image of " + std::to_string(width) + " x " + std::to_string(height) +
                      " x " + std::to_string(bytesPerPixel) + " bytes is too large");
  }
  return static_cast<size_t>(total);
}

}  // namespace

std::string rgbaDecode(std::string_view indices, std::string_view palette) {
  checkPalette(palette, "rgbaDecode");
  const auto* pal = reinterpret_cast<const unsigned char*>(palette.data());
  // The four output bytes of every index, worked out once: each pixel is then
  // one load and one store, which keeps texture set-up of indexed images
  // close to the cost of the upload itself.
  unsigned char lookup[256][4];
  for (size_t index = 0; index < 256; ++index) {
    std::memcpy(lookup[index], pal + 4 * index, 3);
    // Only the alpha byte depends on the index, not on the palette: index 0 gets 0, all others
    // 255, so the palette's fourth byte is never read.
    lookup[index][3] = index == 0 ? 0 : 255;
  }
  std::string out(indices.size() * 4, '\0');
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  for (unsigned char index : indices) {
    std::memcpy(dst, lookup[index], 4);
    dst += 4;
  }
  return out;
}

std::string rgbDecode(std::string_view indices, std::string_view palette) {
  checkPalette(palette, "rgbDecode");
  const auto* pal = reinterpret_cast<const unsigned char*>(palette.data());
  std::string out(indices.size() * 3, '\0');
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  for (unsigned char index : indices) {
    const unsigned char* entry = pal + 4 * size_t{index};
    dst[0] = entry[0];
    dst[1] = entry[1];
    dst[2] = entry[2];
    dst += 3;
  }
  return out;
}

std::string rleDecode(std::string_view packed, int64_t decodedSize) {
  if (decodedSize < 0) {
    throw DecodeError("rleDecode: decoded size must not be negative (got " + std::to_string(decodedSize) +
                      ")");
  }
  // Each input byte yields at most 128 output bytes, so a larger size can
  // only be wrong; refusing it early keeps a bad size from reserving memory.
  if (static_cast<uint64_t>(decodedSize) > static_cast<uint64_t>(packed.size()) * 128) {
    throw DecodeError("rleDecode: " + std::to_string(packed.size()) +
                      " bytes of packed data cannot expand to " + std::to_string(decodedSize) + " bytes");
  }
  const size_t want = static_cast<size_t>(decodedSize);
  std::string out;
  out.reserve(want);
  size_t pos = 0;
  // Errors report `at`, the packet's header byte, rather than `pos`, which may already have moved
  // past it.
  auto fail = [&](size_t at, const std::string& what) {
    throw DecodeError("rleDecode: " + what + " (packet at byte " + std::to_string(at) + ", " +
                      std::to_string(out.size()) + " of " + std::to_string(want) + " bytes decoded)");
  };
  while (out.size() < want) {
    if (pos >= packed.size()) fail(pos, "packed data ends early");
    const size_t at = pos;
    const auto header = static_cast<int8_t>(packed[pos++]);
    // Padding produces nothing; the loop just moves on to the next header.
    if (header == -128) continue;
    if (header >= 0) {
      // A header of 5, for example, copies the next 6 bytes.
      const size_t count = static_cast<size_t>(header) + 1;
      // pos never exceeds packed.size() here, so the subtraction cannot wrap.
      if (count > packed.size() - pos)
        fail(at, "literal run of " + std::to_string(count) + " bytes is cut short");
      if (count > want - out.size())
        fail(at, "literal run of " + std::to_string(count) + " bytes overruns the image");
      out.append(packed.data() + pos, count);
      pos += count;
    } else {
      // A header of -3 gives 1 - (-3) = 4 copies; -1 gives 2, -127 gives 128.
      const size_t count = static_cast<size_t>(1 - header);
      if (pos >= packed.size()) fail(at, "repeat run has no byte to repeat");
      if (count > want - out.size())
        fail(at, "repeat run of " + std::to_string(count) + " bytes overruns the image");
      out.append(count, packed[pos++]);
    }
  }
  // Once the image is complete, only -128 padding bytes may remain.
  while (pos < packed.size()) {
    if (static_cast<int8_t>(packed[pos]) != -128) fail(pos, "data left over after the image is complete");
    ++pos;
  }
  return out;
}

std::string upsidedown(std::string_view pixels, int64_t width, int64_t height, int64_t bytesPerPixel) {
  const size_t total = checkedImageSize(width, height, bytesPerPixel);
  if (pixels.size() != total) {
    throw DecodeError("upsidedown: pixel data holds " + std::to_string(pixels.size()) + " bytes, expected " +
                      std::to_string(width) + " x " + std::to_string(height) + " x " +
                      std::to_string(bytesPerPixel) + " = " + std::to_string(total));
  }
  std::string out(total, '\0');
  // Also avoids running the row loop up to height times, copying nothing, when the width is zero.
  if (total == 0) return out;
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
  const size_t rows = static_cast<size_t>(height);
  for (size_t row = 0; row < rows; ++row) {
    // Source row r lands at row rows - 1 - r; with width 3, height 2 and 4 bytes per pixel,
    // rowBytes is 12 and source bytes 0..11 go to offset 12.
    pixels.copy(out.data() + (rows - 1 - row) * rowBytes, rowBytes, row * rowBytes);
  }
  return out;
}

std::string pinkerase(std::string_view rgba) {
  if (rgba.size() % 4 != 0) {
    throw DecodeError("pinkerase: RGBA data of " + std::to_string(rgba.size()) +
                      " bytes is not a whole number of 4-byte pixels");
  }
  std::string out(rgba);
  auto* px = reinterpret_cast<unsigned char*>(out.data());
  for (size_t i = 0; i < out.size(); i += 4) {
    // The alpha byte is not tested, so magenta is erased whatever its transparency.
    if (px[i] == 255 && px[i + 1] == 0 && px[i + 2] == 255) {
      px[i] = px[i + 1] = px[i + 2] = px[i + 3] = 0;
    }
  }
  return out;
}

}  // namespace qorl
