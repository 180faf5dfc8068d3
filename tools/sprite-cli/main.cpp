// qorl-sprite: looks into, converts and draws ".sprite" documents from
// scripts.
//
//   qorl-sprite info FILE
//   qorl-sprite json FILE > FILE.json
//   qorl-sprite fromjson FILE.json FILE.sprite
//   qorl-sprite render FILE -o OUT.png [options]
//   qorl-sprite thumbnail FILE OUT.png SIZE
//   qorl-sprite --version
//   qorl-sprite import IMAGE... -o OUT.sprite
//   qorl-sprite sheet FILE -o SHEET.png --data SHEET.json [options]
//   qorl-sprite gif FILE -o OUT.gif [options]
//
// Exit status: 0 on success, 1 for a bad or unreadable file or a failed
// write (the message on standard error names the file and the fault), 2 for
// a wrong command line.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/sprite-cli/commands.h"

namespace qorl::cli {
namespace {

// One row per command; a new command is one file plus one row here.
const Command kCommands[] = {
    {"info", "FILE", "counts of images, animations, frames and subframes, and image sizes", runInfo},
    {"json", "FILE", "the whole document as JSON on standard output", runJson},
    {"fromjson", "IN.json OUT.sprite", "writes the document that `json` printed back as a .sprite file",
     runFromJson},
    {"render", "FILE -o OUT.png [--anim N] [--frame N] [--size WxH] [--zoom Z] | FILE --all DIR",
     "draws frames as the editor's view shows them, to PNG files", runRender},
    {"thumbnail", "FILE OUT.png SIZE", "the first frame, cut to what it shows and fitted into SIZE x SIZE",
     runThumbnail},
    {"import", "IMAGE... -o OUT.sprite", "a new document with one image and one frame per picture",
     runImport},
    {"sheet", "FILE -o SHEET.png --data SHEET.json [--size WxH] [--zoom Z] [--columns N]",
     "every frame on one PNG sheet, with a JSON hash atlas for game engines", runSheet},
    {"gif", "FILE -o OUT.gif [--anim N] [--size WxH] [--zoom Z]", "one animation as a looping GIF", runGif},
};

void printUsage(std::FILE* to) {
  std::fprintf(to, "usage:\n");
  std::fprintf(to, "  qorl-sprite --help | --version\n");
  for (const Command& c : kCommands)
    std::fprintf(to, "  qorl-sprite %s %s\n      %s\n", c.name, c.arguments, c.summary);
}

}  // namespace

const Command& findCommand(const char* name) {
  for (const Command& command : kCommands)
    if (std::string(name) == command.name) return command;
  throw std::logic_error(std::string("no command ") + name);
}

void requireArguments(const Args& args, size_t count, const Command& command) {
  if (args.size() != count)
    throw UsageError(std::string("usage: qorl-sprite ") + command.name + " " + command.arguments);
}

}  // namespace qorl::cli

int main(int argc, char** argv) {
  using namespace qorl::cli;
  if (argc < 2) {
    printUsage(stderr);
    return kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "help" || name == "--help" || name == "-h") {
    printUsage(stdout);
    return kExitOk;
  }
  if (name == "--version") {
    std::printf("qorl-sprite %s\n", QORL_VERSION);
    return kExitOk;
  }
  for (const Command& command : kCommands) {
    if (name != command.name) continue;
    try {
      return command.run(Args(argv + 2, argv + argc));
    } catch (const UsageError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return kExitUsage;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "qorl-sprite: %s\n", e.what());
      return kExitFailure;
    }
  }
  std::fprintf(stderr, "qorl-sprite: unknown command '%s'\n", name.c_str());
  printUsage(stderr);
  return kExitUsage;
}
