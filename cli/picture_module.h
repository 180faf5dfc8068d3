// The module of qorl-sprite's picture commands (render, thumbnail, import,
// sheet, gif): a shared object beside the program, loaded by
// runPictureCommand only when one of them runs. The program and the module
// each carry their own copy of the document code; nothing but the command's
// name and words crosses between them.
#pragma once

#include "cli/commands.h"

namespace qorl::cli {

// The module's file name, looked for in the directory of the program's real
// path (never the working directory or a search path).
constexpr const char* kPictureModuleName = "qorl-sprite-pictures.so";

// The one symbol the module exports: runs the command `name` on the `count`
// words of `words` and returns its exit status, with failures already
// reported on standard error.
constexpr const char* kPictureEntryName = "qorl_sprite_picture_command";
extern "C" {
using PictureEntry = int (*)(const char* name, int count, const char* const* words);
}

// Loads the module and runs the command through it; a module that cannot be
// loaded is reported and gives kExitFailure.
int runPictureCommand(const char* name, const Args& args);

}  // namespace qorl::cli
