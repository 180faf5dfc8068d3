// The few operating-system services the launcher needs, behind one small
// interface so that start-up and the archive reader stay plain byte logic.
#pragma once

#include <cstddef>
#include <string>

namespace qorl::platform {

// Full path of the running executable, or an empty string (error code in
// last_error()). No length limit.
std::string module_path();

// The path cut at its last '/', the '/' dropped; an executable in the root
// directory gives "/" (an empty directory would mean the working directory).
std::string directory_of(const std::string& path);

// The path of `name` in the running program's directory (links resolved,
// so a program reached through bin/ finds what lies beside its real file),
// or "" when the program's own path is unknown.
std::string beside_program(const std::string& name);

// A read-only private mapping of a whole file.
struct MappedFile {
  const unsigned char* base = nullptr;
  std::size_t size = 0;
};

// Maps the file; false on failure with the reason in last_error(). The file
// descriptor is closed again before returning: the mapping keeps the file.
bool map_read_only(const std::string& path, MappedFile& out);
void unmap(MappedFile& file);

int last_error();
// The system's text for an error code, or an empty string for code 0.
std::string error_text(int code);

// A modal error dialog with one OK button, shown by the helper file beside the
// executable (failure_dialog.h); when no display can be opened or the helper
// cannot be loaded, the text goes to standard error instead. Returns once the
// user closed it.
void show_error_dialog(const std::string& text);

void set_env(const char* name, const std::string& value);
void unset_env(const char* name);

}  // namespace qorl::platform
