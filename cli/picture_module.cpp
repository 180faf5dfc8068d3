// The picture commands as a module loaded on demand (picture_module.h).
#include "cli/picture_module.h"

#include <cstdio>
#include <string>
#include <type_traits>

#include "cli/render.h"

namespace qorl::cli {
namespace {

const CommandRunner kPictureCommands[] = {
    {"render", runRender}, {"thumbnail", runThumbnail}, {"import", runImport}, {"sheet", runSheet},
    {"gif", runGif},       {"webp", runWebp},           {"apng", runApng},
};

}  // namespace
}  // namespace qorl::cli

extern "C" __attribute__((visibility("default"))) int qorl_sprite_picture_command(const char* name, int count,
                                                                                  const char* const* words) {
  using namespace qorl::cli;
  // The type is checked against the one the loader casts to.
  static_assert(std::is_same_v<decltype(&qorl_sprite_picture_command), PictureEntry>);
  for (const CommandRunner& command : kPictureCommands)
    if (std::string(name) == command.name) return runReported(command.run, Args(words, words + count));
  std::fprintf(stderr, "qorl-sprite: the picture module has no command '%s'\n", name);
  return kExitFailure;
}
