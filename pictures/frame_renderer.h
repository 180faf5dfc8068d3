// Frames of a document drawn off screen by the view's own scene set-up and
// drawing code, so a rendered frame is exactly what the view shows at that
// size and zoom. Works headless (any X display, Xvfb too) and inside the
// editor, whose current GL context is made current again afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "model/sprite.h"
#include "pictures/picture_io.h"

namespace qorl::pictures {

// Picture size in pixels and the view's zoom (distance of the drawing
// plane); the view starts at 400x400, zoom 10.
struct FrameGeometry {
  int width = 400;
  int height = 400;
  double zoom = 10;
};

// Largest side of a rendered frame.
constexpr int kMaxFrameSide = 16384;

// The smallest even square that holds every subframe of the animation (of
// every animation when `animation` is empty) around the sprite origin, at
// the zoom that shows one sprite pixel per picture pixel.
FrameGeometry fitFrames(const Sprite& sprite, std::optional<int64_t> animation = std::nullopt);

// Given sizes and zoom where present; otherwise the fitted square, and the
// actual-size zoom for the height. PictureError for sizes outside
// 1..kMaxFrameSide or a zoom that is not a finite number.
FrameGeometry chooseGeometry(const Sprite& sprite, std::optional<int> width, std::optional<int> height,
                             std::optional<double> zoom, std::optional<int64_t> animation = std::nullopt);

// The alpha channel of a rendered frame. The colours are the view's either
// way; the view shows no alpha, and its buffer blends alpha like colour.
enum class FrameAlpha {
  // Pixels that composite over any background as the view's picture does
  // over black: alpha composited "over" the transparent clear colour and
  // colour divided by it, worked in floats. A subframe drawn alone at one
  // sprite pixel per picture pixel gives back its image's pixels exactly.
  Straight,
  // The view's buffer as it is: alpha blended like colour (an image pixel of
  // alpha 128 leaves 64), colour multiplied by alpha.
  AsDrawn,
};

class FrameRenderer {
 public:
  // Sets up an off-screen context and the document's textures; the document
  // is read, never changed (its own textures, if shown in the view, stay).
  // Throws OffscreenGLError without a usable display, SpriteError for a
  // document whose images cannot become textures.
  FrameRenderer(const Sprite& sprite, const FrameGeometry& geometry, FrameAlpha alpha = FrameAlpha::Straight);
  ~FrameRenderer();
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;

  // Animation and frame count from 0. PictureError names a missing
  // animation or frame, or what in the frame cannot be drawn.
  Picture render(int64_t animation, int64_t frame);

  const FrameGeometry& geometry() const { return geometry_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  FrameGeometry geometry_;
  FrameAlpha alpha_;
};

// Frames per animation (0 for an animation that is no list).
std::vector<size_t> frameCounts(const Sprite& sprite);

}  // namespace qorl::pictures
