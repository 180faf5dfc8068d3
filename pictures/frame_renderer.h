// The one way frames of a document become pictures: `qorl-sprite render`,
// `thumbnail`, `sheet` and `gif`, the frame exporters and qorlimage all draw
// through FrameRenderer, off screen, with the view's own scene set-up and
// drawing code, so a rendered frame is what the view shows at that size and
// zoom. Pixels are straight alpha (as PNG stores them): alpha composited
// "over" the transparent clear colour and colour divided by it, worked in
// floats, so a frame laid over any background looks as the view shows it
// over black, and a subframe drawn alone at one sprite pixel per picture
// pixel gives back its image's pixels exactly. Works headless (GLX with any
// X display, surfaceless EGL without one) and inside the editor, whose
// current GL context is made current again afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/sprite.h"
#include "pictures/picture_io.h"
#include "render/drawing.h"
#include "render/frame_extent.h"

namespace qorl::pictures {

// Picture size in pixels and how the frame is projected into it: the view's
// perspective from `zoom` (the distance of the drawing plane; the view
// starts at 400x400, zoom 10), or, when `flatArea` is set, that rectangle of
// sprite space filling the picture without perspective (as thumbnails are
// drawn; the zoom is then unused). `filter` is how texels become picture
// pixels when images are drawn scaled: linear as the view starts, nearest
// for hard pixel-art edges.
struct FrameGeometry {
  int width = 400;
  int height = 400;
  double zoom = 10;
  std::optional<SpriteRect> flatArea;
  TextureFilter filter = TextureFilter::Linear;
  // Picture pixels per sprite pixel when the geometry was chosen by scale
  // (scaledFrames); what the sheet's atlas says in `meta.scale`.
  double scale = 1;
};

// Largest side of a rendered frame.
constexpr int kMaxFrameSide = 16384;

// The smallest even square that holds every frame's extent (of the
// animation, or of every animation when `animation` is empty) around the
// sprite origin, at the zoom that shows one sprite pixel per picture pixel.
FrameGeometry fitFrames(const Sprite& sprite, std::optional<int64_t> animation = std::nullopt);

// Frames at `scale` (above 0) times their actual size: the smallest even
// square that holds every frame's extent (as fitFrames) at that scale, with
// the zoom that shows `scale` picture pixels per sprite pixel. A whole
// number draws with nearest filtering (square pixels), any other with
// linear. PictureError for a scale that is not a positive finite number or
// that needs a side above kMaxFrameSide.
FrameGeometry scaledFrames(const Sprite& sprite, double scale,
                           std::optional<int64_t> animation = std::nullopt);
// A scale as the atlas writes it: the shortest text that reads back the
// same ("2", "0.5").
std::string scaleText(double scale);

// Given sizes and zoom where present; otherwise the fitted square, and the
// actual-size zoom for the height. PictureError for sizes outside
// 1..kMaxFrameSide or a zoom that is not a finite number.
FrameGeometry chooseGeometry(const Sprite& sprite, std::optional<int> width, std::optional<int> height,
                             std::optional<double> zoom, std::optional<int64_t> animation = std::nullopt);

class FrameRenderer {
 public:
  // Sets up an off-screen context for pictures up to the geometry's size and
  // the document's textures; the document is read, never changed (its own
  // textures, if shown in the view, stay). Throws OffscreenGLError without a
  // usable display, SpriteError for a document whose images cannot become
  // textures.
  FrameRenderer(const Sprite& sprite, const FrameGeometry& geometry);
  ~FrameRenderer();
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;

  // Animation and frame count from 0; at geometry(), or at another geometry
  // no larger than it. PictureError names a missing animation or frame, what
  // in the frame cannot be drawn, or a geometry that does not fit.
  Picture render(int64_t animation, int64_t frame);
  Picture render(int64_t animation, int64_t frame, const FrameGeometry& geometry);

  const FrameGeometry& geometry() const { return geometry_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  FrameGeometry geometry_;
};

// Largest side of a picture of a frame's shown part.
constexpr int kMaxShownPartSide = 2048;

// The part of the frame that is not fully transparent, drawn flat and
// scaled to fit side x side (1 to kMaxShownPartSide), proportions kept: a
// thumbnail. Empty when the frame shows nothing. Throws as render() does.
std::optional<Picture> renderShownPart(const Sprite& sprite, int64_t animation, int64_t frame, int side);

// Frames per animation (0 for an animation that is no list).
std::vector<size_t> frameCounts(const Sprite& sprite);

}  // namespace qorl::pictures
