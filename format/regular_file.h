// Opening the file a document is read from. Only a regular file is opened,
// and none larger than this computer's memory: a pipe, a device, a link to
// a device or a directory fails at once, instead of blocking until a writer
// comes or reading forever.
#pragma once

#include <cstdint>
#include <string>

namespace qorl {

struct RegularFile {
  int fd;         // open for blocking reads, close-on-exec; the caller closes it
  uint64_t size;  // the file's size when it was opened
};

// Throws SpriteFileError (sprite_file.h) naming the path and saying why.
RegularFile openRegularFile(const std::string& path);

}  // namespace qorl
