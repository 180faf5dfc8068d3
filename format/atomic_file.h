// Replacing a file so that it is never seen half-written: the new content
// goes to a temporary file beside the target, is synced, and is renamed over
// the target only when complete. Until commit() succeeds the target keeps its
// old content; a writer destroyed without commit() removes its temporary file.
#pragma once

#include <cstddef>
#include <string>

namespace qorl {

class AtomicFileWriter {
 public:
  // Throws std::system_error (with the system's text) when the temporary
  // file cannot be created.
  explicit AtomicFileWriter(const std::string& path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void write(const void* data, size_t size);  // throws std::system_error
  void commit();                              // sync, close, rename; throws std::system_error

  const std::string& tempPath() const { return tempPath_; }

 private:
  std::string target_;
  std::string tempPath_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace qorl
