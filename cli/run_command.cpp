// `qorl-sprite run SCRIPT.py [ARGS...]`: a Python script without the editor
// or a display. The program hands itself over to the interpreter the
// modules are built for (/usr/bin/python3.11, never one found on PATH),
// with the program's own directory, where the `sprite` and `qorlimage`
// extension files lie, first on the module search path. The interpreter's
// own handling of SystemExit and uncaught errors gives the exit status.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/commands.h"
#include "platform/platform.h"

namespace qorl::cli {

namespace {

constexpr const char* kInterpreter = "/usr/bin/python3.11";

// Run by the interpreter as `-c` with argv [-c, DIRECTORY, SCRIPT, ARGS...].
// It puts the modules' directory, then the script's own (as `python
// SCRIPT` does), in front of the search path, adds sprite.load and
// sprite.save, and runs the script as __main__. A traceback starts at the
// script's own frames.
constexpr const char* kBootstrap = R"(import os, runpy, sys
directory, script = sys.argv[1], sys.argv[2]
sys.argv = sys.argv[2:]
sys.path[0:1] = [directory, os.path.dirname(os.path.abspath(script))]
import sprite, qorlimage
sprite.load = qorlimage.load_document
sprite.save = qorlimage.save_document
del directory, sprite, qorlimage
try:
    runpy.run_path(script, run_name="__main__")
except SystemExit:
    raise
except BaseException as error:
    import traceback
    frames = error.__traceback__
    while frames is not None and frames.tb_frame.f_code.co_filename != script:
        frames = frames.tb_next
    traceback.print_exception(type(error), error, frames or error.__traceback__)
    sys.exit(1)
)";

}  // namespace

int runScript(const Args& args) {
  const Command& command = findCommand("run");
  if (args.empty() || args[0].empty() || args[0][0] == '-')
    throw UsageError(std::string("give the script to run\nusage: qorl-sprite run ") + command.arguments);
  const std::string& script = args[0];
  struct stat info {};
  if (stat(script.c_str(), &info) != 0) throw CommandError(script + ": cannot open: " + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) throw CommandError(script + ": cannot open: not a regular file");
  const std::string directory = platform::directory_of(platform::module_path());
  if (directory.empty()) throw CommandError("cannot find the program's own directory");

  std::vector<const char*> argv = {kInterpreter, "-c", kBootstrap, directory.c_str()};
  for (const std::string& word : args) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  execv(kInterpreter, const_cast<char* const*>(argv.data()));
  throw CommandError(std::string("cannot start ") + kInterpreter + ": " + std::strerror(errno));
}

}  // namespace qorl::cli
