// qorl-sprite json FILE: the whole document as JSON on standard output.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "format/sprite_json.h"

namespace qorl::cli {

int runJson(const Args& args) {
  requireArguments(args, 1, findCommand("json"));
  const std::string text = spriteToJson(loadDocument(args[0]));
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    throw CommandError("cannot write to standard output");
  return kExitOk;
}

}  // namespace qorl::cli
