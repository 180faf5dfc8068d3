// Start-up and shutdown of the process: maps the executable, checks its
// payload, starts the embedded interpreter from the executable's own files,
// runs the bootstrap script and then the entry script out of the archive.
#pragma once

namespace qorl {

constexpr int kStatusOk = 0;
constexpr int kStatusScriptError = 1;  // the script ended with an unhandled exception
constexpr int kStatusFailure = 255;

extern const char* const kBootstrapScript;  // "Scripts.zembra\support.py"
extern const char* const kEntryScript;      // "Scripts.zembra\__main__.py"

// 0 once the bootstrap script has run, 255 on failure (already reported).
int bootstrap_launcher();

// Hands the command line to the interpreter, runs the entry script, shuts
// down. 0, 1 when the entry script raised, or 255. A script that raises
// SystemExit ends the process with its own status instead.
int run_entry_script(int argc, char** argv);

// Runs one script entry as a module body in "__main__". 0 when the text ran
// to its end, 1 when it raised (the traceback is printed), 255 when it could
// not be read or prepared.
int run_archive_script(const char* entry_name);

void shutdown_launcher();

// Shows the system's text for code (0 = none) followed by text.
void report_failure(int code, const char* text);

// CR LF -> LF, a lone CR dropped; edits the NUL-terminated text in place.
void strip_carriage_returns(char* text);

}  // namespace qorl
