// The palette ("pal") of a document's palette images: 256 entries of 4
// bytes, entry i at bytes 4i..4i+3 holding red, green, blue and a byte that
// nothing reads. Longer palettes are allowed; bytes past the entries are
// ignored. Part of a document's images (model/document_images.h), apart so
// that the pixel decoder can use it without the document.
#pragma once

#include <cstddef>

namespace qorl {

constexpr size_t kPaletteEntries = 256;
constexpr size_t kPaletteBytes = kPaletteEntries * 4;

}  // namespace qorl
