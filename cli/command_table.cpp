/*
 * Holds the table of qorl-sprite commands and the helpers built on it. lookupCommand and
 * findCommand find a row by name, printUsage lists the rows in table order, and requireArguments
 * checks the argument count against a row. runReported runs a command and maps what it throws to
 * the process's exit status.
 */
#include <exception>
#include <string>

#include "cli/commands.h"

namespace qorl::cli {
namespace {

// One row per command; a new command is one file, one row here and one row
// in the runner table of its side (main.cpp or picture_module.cpp).
const Command kCommands[] = {
    {"info", "FILE", "counts of images, animations, frames and subframes, and image sizes", false},
    {"json", "FILE", "the whole document as JSON on standard output", false},
    {"fromjson", "IN.json OUT.sprite", "writes the document that `json` printed back as a .sprite file",
     false},
    {"render",
     "FILE -o OUT.png [--anim N|NAME] [--frame N] [--size WxH] [--zoom Z] [--scale S] [--filter "
     "nearest|linear] "
     "| FILE --all DIR",
     "draws frames as the editor's view shows them, to PNG files", true},
    {"thumbnail", "FILE OUT.png SIZE", "the first frame, cut to what it shows and fitted into SIZE x SIZE",
     true},
    {"import", "IMAGE... -o OUT.sprite", "a new document with one image and one frame per picture", true},
    {"sheet",
     "FILE -o SHEET.png --data SHEET.json [--size WxH] [--zoom Z] [--scale S] [--anim N|NAME]... "
     "[--pack maxrects|grid] [--padding N] [--extrude N] [--power-of-two] [--max-size N] "
     "[--format hash|array|libgdx] [--keys names|index] [--godot OUT.tres] [--columns N] "
     "[--filter nearest|linear]",
     "every frame on one PNG sheet, trimmed and packed, with a JSON atlas for game engines", true},
    {"run", "SCRIPT.py [ARGS...]",
     "runs a Python script with `sprite` and `qorlimage` (no editor, no display); its exit status", false},
    {"gif",
     "FILE -o OUT.gif [--anim N|NAME] [--size WxH] [--zoom Z] [--scale S] [--filter nearest|linear] "
     "[--matte RRGGBB]",
     "one animation as a looping GIF (1-bit alpha)", true},
    {"webp",
     "FILE -o OUT.webp [--anim N|NAME] [--size WxH] [--zoom Z] [--scale S] [--filter nearest|linear] "
     "[--quality Q]",
     "one animation as a looping animated WebP with full alpha (lossless unless --quality)", true},
    {"apng", "FILE -o OUT.png [--anim N|NAME] [--size WxH] [--zoom Z] [--scale S] [--filter nearest|linear]",
     "one animation as a looping animated PNG with full alpha", true},
};

}  // namespace

// This is a linear search in which the first row with the name wins, and an unknown name gives
// nullptr.
const Command* lookupCommand(const std::string& name) {
  for (const Command& command : kCommands)
    if (name == command.name) return &command;
  return nullptr;
}

// Unlike lookupCommand, an unknown name here throws std::logic_error. runReported reports that as
// a failure (exit 1), not as a usage error.
const Command& findCommand(const char* name) {
  if (const Command* command = lookupCommand(name)) return *command;
  throw std::logic_error(std::string("no command ") + name);
}

// The count must be exact. thumbnail with two arguments throws "usage: qorl-sprite thumbnail FILE
// OUT.png SIZE".
void requireArguments(const Args& args, size_t count, const Command& command) {
  if (args.size() != count)
    throw UsageError(std::string("usage: qorl-sprite ") + command.name + " " + command.arguments);
}

// Each command takes two lines: its name with its arguments, then its summary indented by six
// spaces.
void printUsage(std::FILE* to) {
  std::fprintf(to, "usage:\n");
  std::fprintf(to, "  qorl-sprite --help | --version\n");
  for (const Command& c : kCommands)
    std::fprintf(to, "  qorl-sprite %s %s\n      %s\n", c.name, c.arguments, c.summary);
}

// The handler order matters. UsageError is also a std::exception, so it must be caught first to
// get exit 2 and an unprefixed message. An exception not derived from std::exception passes
// through.
int runReported(CommandFunction run, const Args& args) {
  try {
    return run(args);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return kExitUsage;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qorl-sprite: %s\n", e.what());
    return kExitFailure;
  }
}

}  // namespace qorl::cli
