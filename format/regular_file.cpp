#include "format/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

RegularFileError notRegular(const std::string& path, mode_t mode) {
  return RegularFileError(path + ": cannot open: not a regular file (" + kindOf(mode) + ")",
                          S_ISDIR(mode) ? EISDIR : EINVAL);
}

RegularFileError systemError(const std::string& path, const char* what) {
  const int code = errno;
  return RegularFileError(path + ": " + what + ": " + std::strerror(code), code);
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
      throw RegularFileError(path + ": too large to open: " + std::to_string(size) +
                                 " bytes, more than this computer's memory (" + std::to_string(memory) +
                                 " bytes)",
                             EFBIG);
    }
    return RegularFile{fd, size};
  } catch (...) {
    ::close(fd);
    throw;
  }
}

std::string readRegularFile(const std::string& path, uint64_t maxBytes) {
  const RegularFile file = openRegularFile(path);
  std::string bytes;
  try {
    if (file.size > maxBytes)
      throw RegularFileError(path + ": too large: " + std::to_string(file.size) + " bytes", EFBIG);
    bytes.resize(static_cast<size_t>(file.size));
    size_t done = 0;
    // The file may have shrunk since it was opened: what is there is read.
    while (done < bytes.size()) {
      const ssize_t n = ::read(file.fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw systemError(path, "cannot read");
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
  } catch (...) {
    ::close(file.fd);
    throw;
  }
  ::close(file.fd);
  return bytes;
}

}  // namespace qorl
