// Colour pixels reduced to an indexed palette for GIF frames: exact when
// the colours fit, otherwise the toolkit's median-cut quantiser with
// Floyd-Steinberg dithering. Pixels are 0xRRGGBB values.
#pragma once

#include <cstdint>
#include <vector>

namespace qorl::pictures {

struct IndexedColours {
  std::vector<uint32_t> palette;  // at most the colours asked for
  std::vector<uint8_t> indices;   // one per pixel given
};

// Every distinct colour of `pixels` when there are at most `maxColours`
// (1..256), sorted; an empty vector when there are more.
std::vector<uint32_t> exactPalette(const std::vector<uint32_t>& pixels, int maxColours);

// `pixels` in the order given (rows one after another, so that the error
// diffusion runs along them) reduced to at most `maxColours` (1..256).
IndexedColours quantiseColours(const std::vector<uint32_t>& pixels, int width, int maxColours);

}  // namespace qorl::pictures
