// The commands of qorl-sprite. Each takes the arguments after its name and
// returns the process's exit status; failures are thrown as CommandError
// (or any std::exception) and reported by runReported.
//
// The commands that draw or read and write pictures live in a module loaded
// only when one of them runs (picture_module.h), so that `info`, `json` and
// `fromjson` start without the GL, X11 and toolkit libraries.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/sprite.h"

namespace qorl::cli {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // a bad or unreadable file, a failed write
constexpr int kExitUsage = 2;    // wrong command line

using Args = std::vector<std::string>;

using CommandFunction = int (*)(const Args& args);

// What the usage text and the argument checks know of a command.
struct Command {
  const char* name;
  const char* arguments;  // for the usage text, e.g. "FILE"
  const char* summary;
  bool inPictureModule;  // run by the module of picture commands
};

// Where one side (the program or the picture module) finds its commands.
struct CommandRunner {
  const char* name;
  CommandFunction run;
};

// A failure already phrased for the user ("walk.sprite: ...").
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A wrong command line; the message is the command's usage line.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws UsageError unless there are exactly `count` arguments.
void requireArguments(const Args& args, size_t count, const Command& command);
const Command& findCommand(const char* name);
// nullptr for a name that is no command.
const Command* lookupCommand(const std::string& name);
void printUsage(std::FILE* to);

// Runs `run`, printing a failure on standard error and turning it into the
// exit status: kExitUsage for a UsageError, kExitFailure for anything else.
int runReported(CommandFunction run, const Args& args);

// Reads a ".sprite" document, turning every failure into a CommandError
// that names the file and says what is wrong and where.
Sprite loadDocument(const std::string& path);

int runInfo(const Args& args);
int runJson(const Args& args);
int runFromJson(const Args& args);
int runScript(const Args& args);  // run_command.cpp
int runRender(const Args& args);  // render.h
int runThumbnail(const Args& args);
int runImport(const Args& args);  // picture_commands.cpp
int runSheet(const Args& args);
int runGif(const Args& args);
int runWebp(const Args& args);
int runApng(const Args& args);

}  // namespace qorl::cli
