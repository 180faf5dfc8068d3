#include "render/onion_skin.h"

#include <algorithm>
#include <array>
#include <exception>

#include "model/sprite.h"

namespace qorl {

namespace {

// Opacity of a neighbour by its distance (1 to kMaxOnionFrames).
constexpr std::array<float, kMaxOnionFrames> kOpacity{0.5f, 0.3f, 0.18f};
// The tints keep a little of the other channels, so that dark or saturated
// images still show their shape.
constexpr std::array<float, 3> kPastTint{1.0f, 0.3f, 0.3f};
constexpr std::array<float, 3> kFutureTint{0.3f, 1.0f, 0.3f};

DrawStyle tinted(const std::array<float, 3>& tint, int distance, TextureFilter filter) {
  DrawStyle style;
  style.filter = filter;
  style.tint = {tint[0], tint[1], tint[2], kOpacity[static_cast<size_t>(distance - 1)]};
  return style;
}

}  // namespace

std::vector<OnionLayer> onionSkinLayers(int64_t frame, int64_t frameCount, int before, int after,
                                        TextureFilter filter) {
  before = std::clamp(before, 0, kMaxOnionFrames);
  after = std::clamp(after, 0, kMaxOnionFrames);
  std::vector<OnionLayer> layers;
  for (int d = std::max(before, after); d >= 1; --d) {
    if (d <= before && frame - d >= 0 && frame - d < frameCount)
      layers.push_back({frame - d, tinted(kPastTint, d, filter)});
    if (d <= after && frame + d >= 0 && frame + d < frameCount)
      layers.push_back({frame + d, tinted(kFutureTint, d, filter)});
  }
  return layers;
}

void drawOnionSkin(const Sprite& sprite, int64_t animation, int64_t frame, int before, int after,
                   TextureFilter filter) {
  const List& animations = sprite.animations();
  if (animation < 0 || static_cast<uint64_t>(animation) >= animations.size()) return;
  const Value& frames = animations[static_cast<size_t>(animation)];
  if (!frames.isList()) return;
  const auto count = static_cast<int64_t>(frames.asList().size());
  for (const OnionLayer& layer : onionSkinLayers(frame, count, before, after, filter)) {
    try {
      draw(sprite, animation, layer.frame, layer.style);
    } catch (const std::exception&) {
      // Left out (see the header); what was drawn of it stays faint.
    }
  }
}

}  // namespace qorl
