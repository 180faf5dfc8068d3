// Reading and writing ".sprite" documents: one protocol-2 pickle stream of a
// `sprite.Sprite` instance, as the original Python editor stored it.
//
// The reader runs the pickle machine itself and never executes anything: the
// only class a stream may name is `sprite.Sprite`. Whatever goes wrong, the
// whole read fails with a SpriteFileError; no partial sprite is returned.
// Containers that a stream fetches from its memo more than once are copied,
// not shared, so no record of a document is reachable from two places (the
// editor's own rule for records). Reading a stream of n bytes takes at most
// 16 n bytes plus 48 MB of document memory, and time linear in n, whatever
// the stream holds; beyond that the read fails.
//
// The writer validates the sprite first (a file it writes can always be read
// back) and uses the shortest integer encodings, BINFLOAT for reals and no
// memo; writeSpriteFile replaces the target atomically.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "model/sprite.h"

namespace qorl {

class SpriteFileError : public std::runtime_error {
 public:
  static constexpr int64_t kNoOffset = -1;
  static constexpr int kNoOpcode = -1;

  explicit SpriteFileError(const std::string& message, int64_t offset = kNoOffset, int opcode = kNoOpcode)
      : std::runtime_error(message), offset_(offset), opcode_(opcode) {}

  // Byte offset of the failing opcode in the stream, or kNoOffset.
  int64_t offset() const { return offset_; }
  // The failing opcode byte, or kNoOpcode.
  int opcode() const { return opcode_; }

 private:
  int64_t offset_;
  int opcode_;
};

Sprite readSpriteBytes(const char* data, size_t size);
Sprite readSpriteBytes(const std::string& data);
// Streams the file: pixel strings are read straight into their own buffers,
// so peak memory stays close to the file's size.
Sprite readSpriteFile(const std::string& path);

std::string writeSpriteBytes(const Sprite& sprite);
// Writes a temporary file beside `path`, syncs it and renames it over `path`:
// on any failure the previous file is left as it was and the error (with the
// system's text) is thrown.
void writeSpriteFile(const Sprite& sprite, const std::string& path);

}  // namespace qorl
