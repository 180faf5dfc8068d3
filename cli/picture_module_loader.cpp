// Loads the picture module from beside the program and runs a command in it.
#include <dlfcn.h>

#include <cstdio>
#include <vector>

#include "cli/picture_module.h"
#include "platform/platform.h"

namespace qorl::cli {

int runPictureCommand(const char* name, const Args& args) {
  // The program's real path, links resolved, so that bin/qorl-sprite linking
  // to lib/qorl/qorl-sprite finds lib/qorl.
  const std::string path = platform::beside_program(kPictureModuleName);
  if (path.empty()) {
    std::fprintf(stderr, "qorl-sprite: cannot find the program's own directory to load %s\n",
                 kPictureModuleName);
    return kExitFailure;
  }
  // Loaded for the rest of the process: the GL and toolkit libraries it pulls
  // in keep state until exit.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::fprintf(stderr, "qorl-sprite: cannot load the picture commands: %s\n", dlerror());
    return kExitFailure;
  }
  auto entry = reinterpret_cast<PictureEntry>(dlsym(module, kPictureEntryName));
  if (!entry) {
    std::fprintf(stderr, "qorl-sprite: %s has no entry %s\n", path.c_str(), kPictureEntryName);
    return kExitFailure;
  }
  std::vector<const char*> words;
  words.reserve(args.size());
  for (const std::string& word : args) words.push_back(word.c_str());
  return entry(name, static_cast<int>(words.size()), words.data());
}

}  // namespace qorl::cli
