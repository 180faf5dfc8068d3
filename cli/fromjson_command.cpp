// qorl-sprite fromjson IN.json OUT.sprite: the reverse of `json`. The
// document is checked as the editor checks one before it is written, and
// OUT.sprite is replaced only by a complete file.
#include <cstdint>
#include <string>

#include "cli/commands.h"
#include "format/regular_file.h"
#include "format/sprite_file.h"
#include "format/sprite_json.h"

namespace qorl::cli {
namespace {

// A JSON form takes some times the memory of its text; a text larger than
// this is no document anyone wrote.
constexpr uint64_t kMaxJsonBytes = uint64_t{1} << 30;

// Regular files only: a pipe or a device fails at once instead of blocking.
std::string readText(const std::string& path) {
  try {
    return readRegularFile(path, kMaxJsonBytes);
  } catch (const RegularFileError& e) {
    throw CommandError(e.what());
  }
}

}  // namespace

int runFromJson(const Args& args) {
  requireArguments(args, 2, findCommand("fromjson"));
  const std::string& in = args[0];
  const std::string& out = args[1];
  Sprite sprite;
  try {
    sprite = spriteFromJson(readText(in));
    sprite.validate();
  } catch (const JsonError& e) {
    throw CommandError(in + ": " + e.what());
  } catch (const SpriteError& e) {
    throw CommandError(in + ": not a valid sprite document: " + e.what());
  }
  try {
    writeSpriteFile(sprite, out);
  } catch (const std::exception& e) {
    throw CommandError(out + ": " + e.what());
  }
  return kExitOk;
}

}  // namespace qorl::cli
