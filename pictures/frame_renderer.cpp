#include "pictures/frame_renderer.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "render/drawing.h"
#include "render/offscreen_gl.h"
#include "render/scene.h"

namespace qorl::pictures {

namespace {

// Whatever context was current (the editor's view) is current again when
// this goes.
class CurrentContextKeeper {
 public:
  CurrentContextKeeper()
      : display_(glXGetCurrentDisplay()),
        draw_(glXGetCurrentDrawable()),
        read_(glXGetCurrentReadDrawable()),
        context_(glXGetCurrentContext()) {}
  ~CurrentContextKeeper() {
    if (display_ && context_) glXMakeContextCurrent(display_, draw_, read_, context_);
  }
  CurrentContextKeeper(const CurrentContextKeeper&) = delete;
  CurrentContextKeeper& operator=(const CurrentContextKeeper&) = delete;

 private:
  Display* display_;
  GLXDrawable draw_;
  GLXDrawable read_;
  GLXContext context_;
};

// A sprite sharing the document's attributes but not its textures: setting
// up textures here leaves the document (and the view showing it) alone.
Sprite textureCopy(const Sprite& source) {
  Sprite copy;
  copy.attributes().entries() = source.attributes().entries();
  return copy;
}

int checkedSide(int side, const char* what) {
  if (side < 1 || side > kMaxFrameSide) {
    throw PictureError(std::string("the frame ") + what + " must be from 1 to " +
                       std::to_string(kMaxFrameSide) + " pixels, not " + std::to_string(side));
  }
  return side;
}

void checkFrameExists(const std::vector<size_t>& counts, int64_t animation, int64_t frame) {
  if (animation < 0 || static_cast<uint64_t>(animation) >= counts.size()) {
    throw PictureError("there is no animation " + std::to_string(animation + 1) + ": the document has " +
                       std::to_string(counts.size()));
  }
  if (frame < 0 || static_cast<uint64_t>(frame) >= counts[size_t(animation)]) {
    throw PictureError("animation " + std::to_string(animation + 1) + " has no frame " +
                       std::to_string(frame + 1) + ": it has " + std::to_string(counts[size_t(animation)]));
  }
}

// Alpha composited "over" what is there, colour blended as the view does,
// so the buffer holds colour multiplied by coverage. glBlendFuncSeparate is
// GL 1.4: looked up, as the context's own window system offers it.
void blendAlphaOver(const OffscreenGL& gl) {
  using BlendFuncSeparate = void (*)(GLenum, GLenum, GLenum, GLenum);
  const auto separate = reinterpret_cast<BlendFuncSeparate>(gl.lookup("glBlendFuncSeparate"));
  if (!separate) throw OffscreenGLError("the GL renderer cannot blend alpha apart from colour");
  separate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

uint8_t channel(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Colour over alpha: the buffer holds colour multiplied by alpha.
std::string straightPixels(const std::vector<float>& drawn) {
  std::string rgba(drawn.size(), '\0');
  for (size_t i = 0; i < drawn.size(); i += 4) {
    const float a = drawn[i + 3];
    const uint8_t alpha = channel(a);
    rgba[i + 3] = char(alpha);
    if (alpha == 0) continue;
    for (size_t c = 0; c < 3; ++c) rgba[i + c] = char(channel(drawn[i + c] / a));
  }
  return rgba;
}

}  // namespace

std::vector<size_t> frameCounts(const Sprite& sprite) {
  std::vector<size_t> counts;
  for (const Value& animation : sprite.animations())
    counts.push_back(animation.isList() ? animation.asList().size() : 0);
  return counts;
}

namespace {

// How far from the sprite origin any frame's extent reaches, in sprite
// pixels, in any direction.
double framesReach(const Sprite& sprite, std::optional<int64_t> animation) {
  double reach = 0;
  const std::vector<size_t> counts = frameCounts(sprite);
  for (size_t a = 0; a < counts.size(); ++a) {
    if (animation && static_cast<int64_t>(a) != *animation) continue;
    for (size_t f = 0; f < counts[a]; ++f) {
      std::optional<SpriteRect> extent;
      try {
        extent = frameExtent(sprite, int64_t(a), int64_t(f));
      } catch (const std::exception&) {
        // A frame that cannot be drawn fails when it is drawn, with its reason.
      }
      if (extent)
        reach = std::max({reach, std::fabs(extent->left), std::fabs(extent->right), std::fabs(extent->top),
                          std::fabs(extent->bottom)});
    }
  }
  return std::min(reach, 1.0e6);
}

}  // namespace

FrameGeometry fitFrames(const Sprite& sprite, std::optional<int64_t> animation) {
  const double side = std::min<double>(kMaxFrameSide, 2.0 * std::ceil(framesReach(sprite, animation)));
  FrameGeometry geometry;
  geometry.width = geometry.height = std::max(2, static_cast<int>(side));
  geometry.zoom = actualSizeZoom(geometry.height);
  return geometry;
}

FrameGeometry scaledFrames(const Sprite& sprite, double scale, std::optional<int64_t> animation) {
  if (!std::isfinite(scale) || scale <= 0)
    throw PictureError("the scale must be a number above 0, not " + std::to_string(scale));
  const double side = std::max(2.0, 2.0 * std::ceil(scale * framesReach(sprite, animation)));
  if (side > kMaxFrameSide) {
    throw PictureError("at scale " + scaleText(scale) + " the frames need " + std::to_string(int64_t(side)) +
                       " pixels a side, more than " + std::to_string(kMaxFrameSide));
  }
  FrameGeometry geometry;
  geometry.width = geometry.height = static_cast<int>(side);
  geometry.zoom = actualSizeZoom(geometry.height) / scale;
  geometry.scale = scale;
  geometry.filter = scale == std::floor(scale) ? TextureFilter::Nearest : TextureFilter::Linear;
  return geometry;
}

std::string scaleText(double scale) {
  char text[400] = "";
  // The fewest decimals that read back as the same number ("2", "0.5"),
  // without an exponent where that takes at most 17 decimals.
  for (int decimals = 0; decimals <= 17; ++decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, scale);
    if (std::strtod(text, nullptr) == scale) return text;
  }
  std::snprintf(text, sizeof text, "%.17g", scale);
  return text;
}

FrameGeometry chooseGeometry(const Sprite& sprite, std::optional<int> width, std::optional<int> height,
                             std::optional<double> zoom, std::optional<int64_t> animation) {
  FrameGeometry geometry;
  if (!width || !height) geometry = fitFrames(sprite, animation);
  if (width) geometry.width = checkedSide(*width, "width");
  if (height) geometry.height = checkedSide(*height, "height");
  if (zoom && !std::isfinite(*zoom)) throw PictureError("the zoom must be a finite number");
  geometry.zoom = zoom ? *zoom : actualSizeZoom(geometry.height);
  return geometry;
}

struct FrameRenderer::Impl {
  CurrentContextKeeper keeper;  // first made, last gone
  OffscreenGL gl;
  Sprite sprite;

  Impl(const Sprite& source, const FrameGeometry& g)
      : gl(g.width, g.height, true), sprite(textureCopy(source)) {
    initSceneGL();
    blendAlphaOver(gl);
    initDrawing(sprite);
  }
  ~Impl() {
    gl.makeCurrent();
    releaseDrawing(sprite);
  }
};

FrameRenderer::FrameRenderer(const Sprite& sprite, const FrameGeometry& geometry)
    : impl_(std::make_unique<Impl>(sprite, geometry)), geometry_(geometry) {}

FrameRenderer::~FrameRenderer() = default;

Picture FrameRenderer::render(int64_t animation, int64_t frame) {
  return render(animation, frame, geometry_);
}

Picture FrameRenderer::render(int64_t animation, int64_t frame, const FrameGeometry& geometry) {
  checkFrameExists(frameCounts(impl_->sprite), animation, frame);
  if (geometry.width < 1 || geometry.height < 1 || geometry.width > impl_->gl.width() ||
      geometry.height > impl_->gl.height()) {
    throw PictureError("a " + std::to_string(geometry.width) + "x" + std::to_string(geometry.height) +
                       " picture does not fit this renderer's " + std::to_string(impl_->gl.width()) + "x" +
                       std::to_string(impl_->gl.height()));
  }
  impl_->gl.makeCurrent();
  glViewport(0, 0, geometry.width, geometry.height);
  if (geometry.flatArea) {
    beginFlatPicture(*geometry.flatArea);
  } else {
    loadSceneProjection();
    beginScenePicture(geometry.zoom);
  }
  try {
    qorl::draw(impl_->sprite, animation, frame, DrawStyle{geometry.filter});
  } catch (const std::exception& e) {
    throw PictureError("cannot draw animation " + std::to_string(animation + 1) + " frame " +
                       std::to_string(frame + 1) + ": " + e.what());
  }
  Picture picture;
  picture.width = geometry.width;
  picture.height = geometry.height;
  picture.rgba = straightPixels(impl_->gl.readFloatPixels(geometry.width, geometry.height));
  return picture;
}

namespace {

// The first picture of a shown part only finds what the frame shows; its
// size bounds how much transparent margin can be left around the result.
constexpr int kProbeSide = 512;

// Width and height of a `width` x `height` rectangle scaled to fit side x side.
std::pair<int, int> fitted(double width, double height, int side) {
  const double scale = side / std::max(width, height);
  return {std::clamp(static_cast<int>(std::lround(width * scale)), 1, side),
          std::clamp(static_cast<int>(std::lround(height * scale)), 1, side)};
}

FrameGeometry flat(const SpriteRect& area, int side) {
  FrameGeometry geometry;
  std::tie(geometry.width, geometry.height) = fitted(area.right - area.left, area.bottom - area.top, side);
  geometry.flatArea = area;
  return geometry;
}

}  // namespace

std::optional<Picture> renderShownPart(const Sprite& sprite, int64_t animation, int64_t frame, int side) {
  if (side < 1 || side > kMaxShownPartSide)
    throw PictureError("the picture's side must be from 1 to " + std::to_string(kMaxShownPartSide) +
                       " pixels, not " + std::to_string(side));
  checkFrameExists(frameCounts(sprite), animation, frame);
  // Everything the frame may colour, filtered edges included.
  const std::optional<SpriteRect> extent = frameExtent(sprite, animation, frame, kFilteringMargin);
  if (!extent) return std::nullopt;
  const int room = std::max(side, kProbeSide);
  FrameRenderer renderer(sprite, FrameGeometry{room, room, 10, std::nullopt});
  const FrameGeometry probeGeometry = flat(*extent, kProbeSide);
  const Picture probe = renderer.render(animation, frame, probeGeometry);

  // The probe's pixels that are not fully transparent, widened to whole
  // probe pixels, are the part of sprite space the picture shows. Probe
  // rows count from the bottom, sprite y downwards.
  const int w = probe.width, h = probe.height;
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (probe.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] == 0) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x);
      y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  if (x1 < 0) return std::nullopt;
  const double unitX = (extent->right - extent->left) / w, unitY = (extent->bottom - extent->top) / h;
  const SpriteRect shown{extent->left + x0 * unitX, extent->bottom - (y1 + 1) * unitY,
                         extent->left + (x1 + 1) * unitX, extent->bottom - y0 * unitY};
  return renderer.render(animation, frame, flat(shown, side));
}

}  // namespace qorl::pictures
