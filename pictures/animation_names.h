// What exports call a document's animations: the sprite attribute
// `animationNames` (a list of text, one per animation) where the document
// has one that fits, else "animation N" (N from 1). Atlases, engine files
// and `--anim NAME` all go through these two functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/sprite.h"

namespace qorl::pictures {

// The name of animation `index` (from 0): its entry of `animationNames`
// when that attribute is a list with one entry per animation and the entry
// is non-empty text, otherwise "animation N".
std::string animationName(const Sprite& sprite, size_t index);

// The animation (from 0) that `text` names: a number counted from 1, or a
// name as animationName gives it (the first animation of that name).
// Nothing when no animation answers to it.
std::optional<int64_t> findAnimation(const Sprite& sprite, const std::string& text);

// The names of `animations` (from 0) as exports write them, each distinct:
// a name an earlier one already has gets " (N)", N its number from 1.
std::vector<std::string> distinctAnimationNames(const Sprite& sprite, const std::vector<int64_t>& animations);

}  // namespace qorl::pictures
