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
//   qorl-sprite run SCRIPT.py [ARGS...]
//
// Exit status: 0 on success, 1 for a bad or unreadable file or a failed
// write (the message on standard error names the file and the fault), 2 for
// a wrong command line.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/picture_module.h"
#include "platform/version.h"

namespace qorl::cli {
namespace {

// The commands that need only the document code; the others run in the
// picture module.
const CommandRunner kDocumentCommands[] = {
    {"info", runInfo},
    {"json", runJson},
    {"fromjson", runFromJson},
    {"run", runScript},
};

int runCommand(const Command& command, const Args& args) {
  if (command.inPictureModule) return runPictureCommand(command.name, args);
  for (const CommandRunner& runner : kDocumentCommands)
    if (std::string(command.name) == runner.name) return runReported(runner.run, args);
  std::fprintf(stderr, "qorl-sprite: command '%s' has no runner\n", command.name);
  return kExitFailure;
}

}  // namespace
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
  if (const Command* command = lookupCommand(name)) return runCommand(*command, Args(argv + 2, argv + argc));
  std::fprintf(stderr, "qorl-sprite: unknown command '%s'\n", name.c_str());
  printUsage(stderr);
  return kExitUsage;
}
