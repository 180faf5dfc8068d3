/*
 * Trims rendered frames to their visible pixels, stores identical trimmed pictures once, and lays
 * the distinct ones out on one sheet. Frames are fed to SheetPacker::add in sheet order; add trims
 * each one, keys it by size and bytes, and records which distinct picture it uses. pack then asks
 * packRectangles for positions and copies each distinct picture, grown by the extrusion, onto a
 * transparent sheet. Every frame is then given the inner rectangle of its shared picture. Pictures
 * are stored bottom row first, so pixelAt turns a top-down y into a stored row before indexing.
 */
#include "pictures/packed_sheet.h"

#include <algorithm>

#include "pictures/atlas_packer.h"

namespace qorl::pictures {

namespace {

// Row y counted from the top is stored at row height-1-y. In a 4-high picture, y 0 is stored row
// 3.
const unsigned char* pixelAt(const Picture& p, int x, int yFromTop) {
  return reinterpret_cast<const unsigned char*>(p.rgba.data()) +
         (size_t(p.height - 1 - yFromTop) * size_t(p.width) + size_t(x)) * 4;
}

// Reuses the const overload's indexing for a picture that is itself writable.
unsigned char* pixelAt(Picture& p, int x, int yFromTop) {
  return const_cast<unsigned char*>(pixelAt(static_cast<const Picture&>(p), x, yFromTop));
}

std::string sideText(int n) { return std::to_string(n) + "x" + std::to_string(n); }

}  // namespace

// Ranges are checked first, then options that do not fit the packing: columns need Grid, while
// extrusion and power-of-two sides need MaxRects.
void checkSheetOptions(const SheetOptions& o) {
  auto range = [](const char* what, int value, int low, int high) {
    if (value < low || value > high)
      throw PictureError(std::string(what) + " must be from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not " + std::to_string(value));
  };
  range("the padding", o.padding, 0, kMaxPadding);
  range("the extrusion", o.extrude, 0, kMaxExtrude);
  range("the largest sheet side", o.maxSize, 1, kMaxPictureSide);
  if (o.columns < 0)
    throw PictureError("the number of columns must not be negative, not " + std::to_string(o.columns));
  if (o.packing == SheetPacking::MaxRects && o.columns != 0)
    throw PictureError("columns apply to the grid packing only");
  if (o.packing == SheetPacking::Grid && (o.extrude != 0 || o.powerOfTwo))
    throw PictureError("extrusion and power-of-two sides apply to the maxrects packing only");
}

TrimmedFrame trimFrame(const Picture& frame) {
  // The bounds start inverted, so if right is still -1 after the scan, no pixel had alpha above 0.
  int left = frame.width, top = frame.height, right = -1, bottom = -1;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
      if (pixelAt(frame, x, y)[3] != 0) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  TrimmedFrame out;
  if (right < 0) {
    out.pixels = Picture{1, 1, std::string(4, '\0')};
    out.source = PixelRect{0, 0, 1, 1};
    return out;
  }
  // For example, visible pixels spanning x 2..5 and y 1..3 give a 4x3 rectangle at (2,1).
  out.source = PixelRect{left, top, right - left + 1, bottom - top + 1};
  out.pixels = Picture{out.source.w, out.source.h, std::string()};
  out.pixels.rgba.reserve(size_t(out.source.w) * size_t(out.source.h) * 4);
  for (int y = bottom; y >= top; --y)  // stored rows: the bottom one first
    out.pixels.rgba.append(reinterpret_cast<const char*>(pixelAt(frame, left, y)), size_t(out.source.w) * 4);
  return out;
}

// Options are checked in the constructor, so later calls can rely on them being in range.
SheetPacker::SheetPacker(const SheetOptions& options) : options_(options) { checkSheetOptions(options_); }

void SheetPacker::add(const std::string& name, const Picture& frame) {
  TrimmedFrame trimmed = trimFrame(frame);
  // The size prefix keeps apart pictures with equal bytes but different shapes, such as a 2x1 and
  // a 1x2 made of the same two pixels.
  const std::string key = std::to_string(trimmed.pixels.width) + "x" + std::to_string(trimmed.pixels.height) +
                          ":" + trimmed.pixels.rgba;
  // emplace leaves an existing key unchanged, so a repeated frame gets the index of its first
  // occurrence, while a new one takes the next slot of distinct_.
  const auto [found, isNew] = byPixels_.emplace(key, distinct_.size());
  if (isNew) distinct_.push_back(std::move(trimmed.pixels));
  rectOf_.push_back(found->second);
  AtlasFrame entry;
  entry.name = name;
  // A frame counts as untrimmed only when its rectangle covers the whole frame. A fully
  // transparent frame larger than 1x1 therefore counts as trimmed.
  entry.trimmed = !(trimmed.source == PixelRect{0, 0, frame.width, frame.height});
  entry.spriteSource = trimmed.source;
  entry.sourceWidth = frame.width;
  entry.sourceHeight = frame.height;
  frames_.push_back(entry);
}

PackedSheet SheetPacker::pack() const {
  if (frames_.empty()) throw PictureError("the document has no frames to put on a sheet");
  const int e = options_.extrude;
  PackRequest request;
  request.padding = options_.padding;
  request.powerOfTwo = options_.powerOfTwo;
  request.maxSide = options_.maxSize;
  for (const Picture& p : distinct_)
    request.sizes.push_back(PixelRect{0, 0, p.width + 2 * e, p.height + 2 * e});
  const std::optional<Packing> packing = packRectangles(request);
  if (!packing) {
    throw PictureError("the " + std::to_string(distinct_.size()) +
                       " distinct frames do not fit on a sheet of " + sideText(options_.maxSize) +
                       " pixels at most; allow a larger sheet (--max-size), or draw the frames smaller");
  }

  PackedSheet out;
  out.stored = distinct_.size();
  out.sheet = Picture{packing->width, packing->height,
                      std::string(size_t(packing->width) * size_t(packing->height) * 4, '\0')};
  std::vector<PixelRect> inner;
  for (size_t i = 0; i < distinct_.size(); ++i) {
    const Picture& p = distinct_[i];
    const PixelRect& at = packing->placed[i];
    inner.push_back(PixelRect{at.x + e, at.y + e, p.width, p.height});
    // Each pixel of the extruded block takes the nearest pixel of the frame.
    for (int y = 0; y < p.height + 2 * e; ++y)
      for (int x = 0; x < p.width + 2 * e; ++x) {
        // Clamping the source coordinate repeats the edge. With e = 2 and a 3-wide frame, block x
        // 0 and 1 read frame x 0, and block x 5 and 6 read frame x 2.
        const int sx = std::clamp(x - e, 0, p.width - 1), sy = std::clamp(y - e, 0, p.height - 1);
        std::copy_n(pixelAt(p, sx, sy), 4, pixelAt(out.sheet, at.x + x, at.y + y));
      }
  }
  out.frames = frames_;
  // Frames that shared pixels in add end up with the same inner rectangle here.
  for (size_t i = 0; i < out.frames.size(); ++i) out.frames[i].frame = inner[rectOf_[i]];
  return out;
}

}  // namespace qorl::pictures
