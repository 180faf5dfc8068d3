#include "pictures/colour_quantiser.h"

#include <wx/quantize.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "pictures/picture_io.h"

namespace qorl::pictures {

std::vector<uint32_t> exactPalette(const std::vector<uint32_t>& pixels, int maxColours) {
  std::unordered_set<uint32_t> colours;
  uint32_t last = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (i > 0 && pixels[i] == last) continue;  // runs of one colour are the rule
    last = pixels[i];
    colours.insert(last);
    if (colours.size() > size_t(maxColours)) return {};
  }
  std::vector<uint32_t> sorted(colours.begin(), colours.end());
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

IndexedColours quantiseColours(const std::vector<uint32_t>& pixels, int width, int maxColours) {
  if (maxColours < 1 || maxColours > 256)
    throw PictureError("a palette holds 1 to 256 colours, not " + std::to_string(maxColours));
  IndexedColours out;
  if (pixels.empty()) return out;
  const std::vector<uint32_t> exact = exactPalette(pixels, maxColours);
  if (!exact.empty()) {
    std::unordered_map<uint32_t, uint8_t> index;
    for (size_t i = 0; i < exact.size(); ++i) index.emplace(exact[i], uint8_t(i));
    out.palette = exact;
    out.indices.reserve(pixels.size());
    for (uint32_t p : pixels) out.indices.push_back(index.at(p));
    return out;
  }

  // The toolkit's quantiser works on whole rows: the last one is padded by
  // repeating its last pixel, and the padding's indices are dropped.
  const size_t w = size_t(std::max(1, width)), h = (pixels.size() + w - 1) / w;
  std::vector<unsigned char> rgb(w * h * 3), indexed(w * h);
  std::vector<unsigned char*> inRows(h), outRows(h);
  for (size_t i = 0; i < w * h; ++i) {
    const uint32_t p = pixels[std::min(i, pixels.size() - 1)];
    rgb[i * 3] = (p >> 16) & 0xFF;
    rgb[i * 3 + 1] = (p >> 8) & 0xFF;
    rgb[i * 3 + 2] = p & 0xFF;
  }
  for (size_t y = 0; y < h; ++y) {
    inRows[y] = rgb.data() + y * w * 3;
    outRows[y] = indexed.data() + y * w;
  }
  unsigned char palette[256 * 3] = {};
  wxQuantize::DoQuantize(unsigned(w), unsigned(h), inRows.data(), outRows.data(), palette, maxColours);

  // Only the entries in use are kept, in their first use's order: the
  // quantiser may hand back more entries than were asked for.
  int remap[256];
  std::fill(std::begin(remap), std::end(remap), -1);
  out.indices.reserve(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    const unsigned char q = indexed[i];
    if (remap[q] < 0) {
      remap[q] = int(out.palette.size());
      out.palette.push_back(uint32_t(palette[q * 3]) << 16 | uint32_t(palette[q * 3 + 1]) << 8 |
                            palette[q * 3 + 2]);
    }
    out.indices.push_back(uint8_t(remap[q]));
  }
  if (int(out.palette.size()) > maxColours)
    throw PictureError("the colour quantiser used " + std::to_string(out.palette.size()) + " colours, not " +
                       std::to_string(maxColours));
  return out;
}

}  // namespace qorl::pictures
