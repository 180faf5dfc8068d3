// readFile / writeFile: a whole file's bytes in and out, binary. Both fail
// with an exception naming the file rather than returning something empty.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace qorl::test {

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace qorl::test
