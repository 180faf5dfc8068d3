#include "session/image_usage.h"

#include <charconv>

#include "model/change_count.h"
#include "model/image_edits.h"

namespace qorl {

// One allocation per label: the list asks for one label per image.
std::string imageUsageLabel(int64_t texture, int64_t uses) {
  std::string label;
  label.reserve(48);
  char digits[24];
  const auto appendNumber = [&](int64_t n) {
    label.append(digits, std::to_chars(digits, digits + 24, n).ptr);
  };
  label += '#';
  appendNumber(texture);
  label += " \xC2\xB7 ";  // a middle dot
  if (uses == 0) {
    label += "unused";
  } else {
    appendNumber(uses);
    label += uses == 1 ? " use" : " uses";
  }
  return label;
}

int64_t ImageUsage::count(const Sprite& sprite, int64_t texture) {
  // Any change to any document bumps the count, so equal counts mean the
  // numbers still hold; the attributes' identity guards against another
  // document made at the same address. This runs once per label, so it
  // looks nothing up.
  const void* attributes = sprite.attributesPtr().get();
  if (counted_ != &sprite || countedAttributes_ != attributes || changes_ != changeCount()) {
    counts_ = textureUseCounts(sprite);
    counted_ = &sprite;
    countedAttributes_ = attributes;
    changes_ = changeCount();
  }
  if (texture < 0 || static_cast<uint64_t>(texture) >= counts_.size()) return 0;
  return counts_[static_cast<size_t>(texture)];
}

}  // namespace qorl
