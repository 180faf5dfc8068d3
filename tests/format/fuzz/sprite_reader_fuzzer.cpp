// Feeds arbitrary bytes to the ".sprite" reader. Whatever it accepts must
// write back, read back equal, and write the same bytes again.

#include <cstdint>
#include <cstdlib>

#include "format/sprite_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qorl;
  Sprite sprite;
  try {
    sprite = readSpriteBytes(reinterpret_cast<const char*>(data), size);
  } catch (const SpriteFileError&) {
    return 0;
  }
  const std::string written = writeSpriteBytes(sprite);
  const Sprite back = readSpriteBytes(written);
  if (Value(back.attributesPtr()) != Value(sprite.attributesPtr())) std::abort();
  if (writeSpriteBytes(back) != written) std::abort();
  return 0;
}
