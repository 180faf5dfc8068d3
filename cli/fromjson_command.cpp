// qorl-sprite fromjson IN.json OUT.sprite: the reverse of `json`. The
// document is checked as the editor checks one before it is written, and
// OUT.sprite is replaced only by a complete file.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "format/sprite_file.h"
#include "format/sprite_json.h"

namespace qorl::cli {
namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CommandError(path + ": cannot open: " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw CommandError(path + ": cannot read: " + std::strerror(errno));
  return text.str();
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
