#include "format/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "format/sprite_file.h"

namespace qorl {

namespace {

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

SpriteFileError notRegular(const std::string& path, mode_t mode) {
  return SpriteFileError(path + ": cannot open: not a regular file (" + kindOf(mode) + ")");
}

SpriteFileError systemError(const std::string& path, const char* what) {
  return SpriteFileError(path + ": " + what + ": " + std::strerror(errno));
}

uint64_t physicalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return UINT64_MAX;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

}  // namespace

RegularFile openRegularFile(const std::string& path) {
  // Checked before opening: opening a pipe waits for a writer, and opening
  // some devices does something.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) throw systemError(path, "cannot open");
  if (!S_ISREG(st.st_mode)) throw notRegular(path, st.st_mode);
  // Non-blocking, so that a path swapped for a pipe after the check still
  // opens at once (and is refused below).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) throw systemError(path, "cannot open");
  try {
    if (::fstat(fd, &st) != 0) throw systemError(path, "cannot read");
    if (!S_ISREG(st.st_mode)) throw notRegular(path, st.st_mode);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) throw systemError(path, "cannot read");
    // A document takes at least its file's size in memory.
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    const uint64_t memory = physicalMemory();
    if (size > memory) {
      throw SpriteFileError(path + ": too large to open: " + std::to_string(size) +
                            " bytes, more than this computer's memory (" + std::to_string(memory) +
                            " bytes)");
    }
    return RegularFile{fd, size};
  } catch (...) {
    ::close(fd);
    throw;
  }
}

}  // namespace qorl
