// Where a document's images are used, as the image list labels them: "#3 ·
// 5 uses", "#3 · 1 use", "#4 · unused". The counts are made in one pass
// over the document and kept until the document changes, so that labelling
// thousands of thumbnails costs one pass, not one per thumbnail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/sprite.h"

namespace qorl {

// The label of texture `texture` shown by `uses` subframes (UTF-8).
std::string imageUsageLabel(int64_t texture, int64_t uses);

class ImageUsage {
 public:
  // How many subframes of `sprite` show texture `texture`; 0 for an index
  // outside the document's images.
  int64_t count(const Sprite& sprite, int64_t texture);
  std::string label(const Sprite& sprite, int64_t texture) {
    return imageUsageLabel(texture, count(sprite, texture));
  }

 private:
  const Sprite* counted_ = nullptr;
  const void* countedAttributes_ = nullptr;
  uint64_t changes_ = 0;  // the change count (model/change_count.h) when counted
  std::vector<int64_t> counts_;
};

}  // namespace qorl
