#include "pictures/frame_renderer.h"

// glBlendFuncSeparate (GL 1.4) is exported by the GL library itself.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <algorithm>
#include <cmath>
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

const std::vector<Value>* items(const Value& v) {
  if (v.isTuple()) return &v.asTuple();
  if (v.isList()) return &v.asList();
  return nullptr;
}

// Width and height of texture index t, if the entry is well formed.
std::optional<std::pair<double, double>> imageSize(const Sprite& sprite, int64_t t) {
  try {
    const int64_t nIndexed = sprite.nImages();
    const List& list = t < nIndexed ? sprite.images() : sprite.rgbaImages();
    const int64_t i = t < nIndexed ? t : t - nIndexed;
    if (i < 0 || static_cast<uint64_t>(i) >= list.size()) return std::nullopt;
    const std::vector<Value>* entry = items(list[size_t(i)]);
    if (!entry || entry->size() != 3) return std::nullopt;
    return std::make_pair((*entry)[0].asReal(), (*entry)[1].asReal());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Reach of one frame's subframes from the origin, in sprite pixels.
double frameReach(const Sprite& sprite, const Value& frame) {
  double reach = 0;
  const Value* subframes = frame.isDict() ? frame.asDict().find(std::string("subframes")) : nullptr;
  if (!subframes || !subframes->isList()) return reach;
  for (const Value& sub : subframes->asList()) {
    try {
      const double imageNum = recordField(sub, "imageNum").asReal();
      if (imageNum < 0 || imageNum != std::floor(imageNum)) continue;
      const int64_t t =
          static_cast<int64_t>(imageNum) + (recordField(sub, "rgba").asReal() != 0 ? sprite.nImages() : 0);
      const auto size = imageSize(sprite, t);
      if (!size) continue;
      const double x = std::fabs(recordField(sub, "x").asReal()),
                   y = std::fabs(recordField(sub, "y").asReal());
      const double sx = std::fabs(recordField(sub, "scaleX").asReal()),
                   sy = std::fabs(recordField(sub, "scaleY").asReal());
      // Half a pixel for the centring of odd sizes in their textures.
      reach = std::max({reach, x + sx * (size->first / 2 + 0.5), y + sy * (size->second / 2 + 0.5)});
    } catch (const std::exception&) {
      // A record that cannot be drawn fails when it is drawn, with its reason.
    }
  }
  return reach;
}

int checkedSide(int side, const char* what) {
  if (side < 1 || side > kMaxFrameSide) {
    throw PictureError(std::string("the frame ") + what + " must be from 1 to " +
                       std::to_string(kMaxFrameSide) + " pixels, not " + std::to_string(side));
  }
  return side;
}

}  // namespace

std::vector<size_t> frameCounts(const Sprite& sprite) {
  std::vector<size_t> counts;
  for (const Value& animation : sprite.animations())
    counts.push_back(animation.isList() ? animation.asList().size() : 0);
  return counts;
}

FrameGeometry fitFrames(const Sprite& sprite, std::optional<int64_t> animation) {
  double reach = 0;
  const List& animations = sprite.animations();
  for (size_t a = 0; a < animations.size(); ++a) {
    if (animation && static_cast<int64_t>(a) != *animation) continue;
    if (!animations[a].isList()) continue;
    for (const Value& frame : animations[a].asList()) reach = std::max(reach, frameReach(sprite, frame));
  }
  const double side = std::min<double>(kMaxFrameSide, 2.0 * std::ceil(std::min(reach, 1.0e6)));
  FrameGeometry geometry;
  geometry.width = geometry.height = std::max(2, static_cast<int>(side));
  geometry.zoom = actualSizeZoom(geometry.height);
  return geometry;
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

namespace {

// Alpha composited "over" what is there, colour blended as the view does.
void blendAlphaOver() {
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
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

struct FrameRenderer::Impl {
  CurrentContextKeeper keeper;  // first made, last gone
  OffscreenGL gl;
  Sprite sprite;

  Impl(const Sprite& source, const FrameGeometry& g, FrameAlpha alpha)
      : gl(g.width, g.height, alpha == FrameAlpha::Straight), sprite(textureCopy(source)) {
    initSceneGL();
    if (alpha == FrameAlpha::Straight) blendAlphaOver();
    initDrawing(sprite);
  }
  ~Impl() {
    gl.makeCurrent();
    releaseDrawing(sprite);
  }
};

FrameRenderer::FrameRenderer(const Sprite& sprite, const FrameGeometry& geometry, FrameAlpha alpha)
    : impl_(std::make_unique<Impl>(sprite, geometry, alpha)), geometry_(geometry), alpha_(alpha) {}

FrameRenderer::~FrameRenderer() = default;

Picture FrameRenderer::render(int64_t animation, int64_t frame) {
  const std::vector<size_t> counts = frameCounts(impl_->sprite);
  if (animation < 0 || static_cast<uint64_t>(animation) >= counts.size()) {
    throw PictureError("there is no animation " + std::to_string(animation + 1) + ": the document has " +
                       std::to_string(counts.size()));
  }
  if (frame < 0 || static_cast<uint64_t>(frame) >= counts[size_t(animation)]) {
    throw PictureError("animation " + std::to_string(animation + 1) + " has no frame " +
                       std::to_string(frame + 1) + ": it has " + std::to_string(counts[size_t(animation)]));
  }
  impl_->gl.makeCurrent();
  beginScenePicture(geometry_.zoom);
  try {
    qorl::draw(impl_->sprite, animation, frame);
  } catch (const std::exception& e) {
    throw PictureError("cannot draw animation " + std::to_string(animation + 1) + " frame " +
                       std::to_string(frame + 1) + ": " + e.what());
  }
  Picture picture;
  picture.width = geometry_.width;
  picture.height = geometry_.height;
  if (alpha_ == FrameAlpha::Straight) {
    picture.rgba = straightPixels(impl_->gl.readFloatPixels());
  } else {
    const std::vector<uint8_t> pixels = impl_->gl.readPixels();
    picture.rgba.assign(pixels.begin(), pixels.end());
  }
  return picture;
}

}  // namespace qorl::pictures
