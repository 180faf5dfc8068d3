// What the view shows behind the frame: black (GL's clear colour, as the
// view always drew), a checkerboard that makes transparent pixels plain, or
// one opaque colour. The view's alone: picture outputs keep their
// transparent background.
#pragma once

#include <array>
#include <cstdint>

namespace qorl {

struct ViewBackground {
  enum class Kind { Black, Checkerboard, Colour };
  Kind kind = Kind::Black;
  std::array<uint8_t, 3> colour{0, 0, 0};  // for Kind::Colour: red, green, blue

  bool operator==(const ViewBackground& other) const {
    return kind == other.kind && (kind != Kind::Colour || colour == other.colour);
  }
  bool operator!=(const ViewBackground& other) const { return !(*this == other); }
};

// Side of a checkerboard cell in window pixels, and its two greys (those of
// the image list's thumbnails); the cell at the viewport's lower left corner
// is the light one.
constexpr int kViewCheckerCell = 8;
constexpr uint8_t kViewCheckerLight = 0xcc;
constexpr uint8_t kViewCheckerDark = 0x88;

// Fills the current viewport with the background (nothing for black: the
// picture's clear already made it). Call after the clear and before the
// frame; leaves the matrices and GL state as it found them.
void drawViewBackground(const ViewBackground& background);

}  // namespace qorl
