/*
 * Reads a sprite file for the commands and turns any failure into a CommandError whose message
 * starts with the path. A file error whose message lacks a byte position gets its offset, and its
 * opcode when it has one, appended.
 */
#include <cstdio>

#include "cli/commands.h"
#include "format/sprite_file.h"

namespace qorl::cli {

Sprite loadDocument(const std::string& path) {
  try {
    return readSpriteFile(path);
  } catch (const SpriteFileError& e) {
    // The reader's messages usually name the file and the place already.
    std::string message = e.what();
    if (e.offset() != SpriteFileError::kNoOffset && message.find("byte ") == std::string::npos) {
      message += " (at byte " + std::to_string(e.offset());
      if (e.opcode() != SpriteFileError::kNoOpcode) {
        char opcode[16];
        std::snprintf(opcode, sizeof opcode, ", opcode 0x%02X", static_cast<unsigned>(e.opcode()) & 0xFF);
        message += opcode;
      }
      message += ")";
    }
    // The path is put in front only when the message does not already begin with "PATH:", so it is
    // never named twice.
    throw CommandError(message.rfind(path + ":", 0) == 0 ? message : path + ": " + message);
  } catch (const std::exception& e) {
    throw CommandError(path + ": " + e.what());
  }
}

}  // namespace qorl::cli
