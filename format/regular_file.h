// Opening the file a document is read from. Only a regular file is opened,
// and none larger than this computer's memory: a pipe, a device, a link to
// a device or a directory fails at once, instead of blocking until a writer
// comes or reading forever.
#pragma once

#include <cstdint>
#include <string>

#include "format/sprite_file.h"

namespace qorl {

// Why a file was not opened: the message names the path and says why, and
// code() is the system's error number for it (EISDIR for a directory, EINVAL
// for any other file that is not a regular one, EFBIG for one too large), for
// callers that report errors by number.
class RegularFileError : public SpriteFileError {
 public:
  RegularFileError(const std::string& message, int code) : SpriteFileError(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

struct RegularFile {
  int fd;         // open for blocking reads, close-on-exec; the caller closes it
  uint64_t size;  // the file's size when it was opened
};

// Throws RegularFileError.
RegularFile openRegularFile(const std::string& path);

// The whole of a regular file, refused (RegularFileError, EFBIG) when it
// holds more than `maxBytes`.
std::string readRegularFile(const std::string& path, uint64_t maxBytes);

}  // namespace qorl
