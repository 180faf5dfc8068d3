/*
 * Linux versions of the launcher's platform services. beside_program joins a name to the directory
 * of module_path's result, and show_error_dialog uses it to dlopen the helper only when DISPLAY or
 * WAYLAND_DISPLAY is non-empty, falling back to standard error otherwise or when the helper fails.
 * Failing calls leave their reason in errno, which last_error reads, so it must be read before
 * other calls.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/failure_dialog.h"
#include "platform/platform.h"

namespace qorl::platform {

std::string module_path() {
  std::vector<char> buffer(256);
  for (;;) {
    // readlink adds no terminating null and truncates silently, so only a length shorter than the
    // buffer is trusted; a 300-byte path returns 256, the buffer grows to 512, then 300 is
    // accepted.
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return std::string();
    if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);  // possibly truncated: try again larger
  }
}

std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  // For "/qorl" the slash is at 0; returning "/" keeps the root from looking like an unknown path.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string beside_program(const std::string& name) {
  const std::string directory = directory_of(module_path());
  if (directory.empty()) return std::string();
  // The root is joined as "" so the result is "/name", not "//name".
  return (directory == "/" ? "" : directory) + "/" + name;
}

bool map_read_only(const std::string& path, MappedFile& out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) != 0) {
    // close may overwrite errno, so the fstat reason is saved and restored for last_error.
    int saved = errno;
    close(fd);
    errno = saved;
    return false;
  }
  if (info.st_size <= 0) {
    // mmap refuses a length of 0; an empty file holds no payload either.
    close(fd);
    errno = EINVAL;
    return false;
  }
  void* base = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  // errno is taken before close for the same reason; it only matters when mmap failed.
  int saved = errno;
  close(fd);
  if (base == MAP_FAILED) {
    errno = saved;
    return false;
  }
  out.base = static_cast<const unsigned char*>(base);
  out.size = static_cast<std::size_t>(info.st_size);
  return true;
}

void unmap(MappedFile& file) {
  if (file.base != nullptr) munmap(const_cast<unsigned char*>(file.base), file.size);
  // Resetting the struct makes a second unmap do nothing.
  file = MappedFile();
}

int last_error() { return errno; }

std::string error_text(int code) {
  if (code == 0) return std::string();
  return std::strerror(code);
}

namespace {

bool display_available() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// The dialog helper beside the executable; null when it is missing or cannot
// be loaded (the toolkit's libraries absent, say).
ShowFailureDialog failure_dialog() {
  const std::string path = beside_program(kFailureDialogFile);
  if (path.empty()) return nullptr;
  void* helper = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (helper == nullptr) return nullptr;
  // The helper stays loaded: the toolkit it brought up is not safe to unload.
  return reinterpret_cast<ShowFailureDialog>(dlsym(helper, kFailureDialogSymbol));
}

}  // namespace

void show_error_dialog(const std::string& text) {
  if (display_available()) {
    ShowFailureDialog show = failure_dialog();
    if (show != nullptr && show(text.c_str()) != 0) return;
  }
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

void set_env(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

void unset_env(const char* name) { unsetenv(name); }

}  // namespace qorl::platform
