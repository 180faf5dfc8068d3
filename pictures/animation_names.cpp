/*
 * Maps animation indices to display names and back. Names come from the sprite's animationNames
 * list when it has one entry per animation; otherwise they are numbered from 1.
 */
#include "pictures/animation_names.h"

#include <algorithm>
#include <charconv>

namespace qorl::pictures {

std::string animationName(const Sprite& sprite, size_t index) {
  const size_t count = sprite.animations().size();
  if (const Value* names = sprite.attributes().find(std::string("animationNames"))) {
    // A list of the wrong length is ignored as a whole. Empty or non-byte entries fall back one at
    // a time.
    if (names->isList() && names->asList().size() == count && index < count) {
      const Value& name = names->asList()[index];
      if (name.isBytes() && !name.asBytes().empty()) return name.asBytes();
    }
  }
  return "animation " + std::to_string(index + 1);
}

std::optional<int64_t> findAnimation(const Sprite& sprite, const std::string& text) {
  const size_t count = sprite.animations().size();
  int64_t number = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, number);
  // Text that is wholly a number is only ever a 1-based index: "2" gives index 1, and "0" gives
  // nothing even if an animation is named "0".
  if (!text.empty() && ec == std::errc() && ptr == end)
    return number >= 1 && static_cast<uint64_t>(number) <= count ? std::optional<int64_t>(number - 1)
                                                                 : std::nullopt;
  for (size_t a = 0; a < count; ++a)
    if (animationName(sprite, a) == text) return static_cast<int64_t>(a);
  return std::nullopt;
}

std::vector<std::string> distinctAnimationNames(const Sprite& sprite,
                                                const std::vector<int64_t>& animations) {
  std::vector<std::string> names;
  for (int64_t a : animations) {
    std::string name = animationName(sprite, size_t(a));
    // A name already given gets its 1-based index appended, so two walks at indices 2 and 5 become
    // walk and walk (6).
    if (std::find(names.begin(), names.end(), name) != names.end())
      name += " (" + std::to_string(a + 1) + ")";
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace qorl::pictures
