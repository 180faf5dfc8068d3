// Sprite sheets packed for game engines: each frame trimmed to its visible
// pixels (alpha above 0), frames whose trimmed pixels are identical stored
// once and sharing their rectangle, and the rectangles packed with MaxRects
// (atlas_packer.h). Each atlas entry's `frame` on the sheet, placed at its
// `spriteSourceSize` in a transparent picture of `sourceSize`, gives back
// the frame pixel for pixel. `extrude` repeats each rectangle's edge pixels
// outward (around `frame`, which stays the frame's own pixels), so that
// filtering at its border never samples a neighbour.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "pictures/picture_io.h"
#include "pictures/sheet_atlas.h"

namespace qorl::pictures {

enum class SheetPacking { Grid, MaxRects };

struct SheetOptions {
  SheetPacking packing = SheetPacking::MaxRects;
  int columns = 0;                // grid only: 0 lays it out about square
  int padding = 1;                // packed: transparent pixels between rectangles
  int extrude = 0;                // packed
  bool powerOfTwo = false;        // packed
  int maxSize = kMaxPictureSide;  // both sides of the sheet, either packing
  AtlasFormat format = AtlasFormat::Hash;
  AtlasKeys keys = AtlasKeys::Names;
  // The animations on the sheet (from 0), in this order; empty: all of them
  // in the document's order.
  std::vector<int64_t> animations;
  // Where to write a Godot 4 SpriteFrames resource as well; none when empty.
  std::string godotPath;
};

constexpr int kMaxPadding = 256;
constexpr int kMaxExtrude = 256;

// PictureError naming the option that is out of range or does not apply
// to the packing chosen.
void checkSheetOptions(const SheetOptions& options);

// A frame cut to the smallest rectangle holding every pixel with alpha
// above 0; a fully transparent frame keeps one transparent pixel.
struct TrimmedFrame {
  Picture pixels;
  PixelRect source;  // where they sit in the frame, from its top-left corner
};
TrimmedFrame trimFrame(const Picture& frame);

struct PackedSheet {
  Picture sheet;
  std::vector<AtlasFrame> frames;
  size_t stored = 0;  // distinct rectangles on the sheet
};

// Collects frames as they are drawn, each kept trimmed and only once.
class SheetPacker {
 public:
  explicit SheetPacker(const SheetOptions& options);
  void add(const std::string& name, const Picture& frame);
  // PictureError when the frames do not fit options.maxSize.
  PackedSheet pack() const;

 private:
  SheetOptions options_;
  std::vector<Picture> distinct_;
  std::unordered_map<std::string, size_t> byPixels_;
  std::vector<AtlasFrame> frames_;
  std::vector<size_t> rectOf_;  // each frame's distinct picture
};

}  // namespace qorl::pictures
