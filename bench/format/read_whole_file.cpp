// The reference for reading a document: a process that only reads the file
// into one buffer of its size, then touches the buffer so none of it is
// optimised away.
//   read_whole_file FILE

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  const int fd = ::open(argv[1], O_RDONLY);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return 1;
  const size_t size = static_cast<size_t>(st.st_size);
  std::unique_ptr<char[]> buf(new char[size]);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, buf.get() + got, size - got);
    if (n <= 0) return 1;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  unsigned sum = 0;
  for (size_t i = 0; i < size; i += 4096) sum += static_cast<unsigned char>(buf[i]);
  std::printf("%zu %u\n", size, sum);
  return 0;
}
