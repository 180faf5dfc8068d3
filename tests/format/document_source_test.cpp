// Which files a document may be read from: regular files only, and none
// larger than this computer's memory. A pipe, a device, a link to a device
// or a directory fails at once with a message that says what it is, instead
// of blocking on open or reading forever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "format/sprite_file.h"

namespace qorl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DocumentSource : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qorl-source-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The message readSpriteFile fails with. A read that has not failed
  // after a few seconds (blocked on a pipe, or reading a device that never
  // ends) ends the whole test program rather than hang it.
  static std::string failureOf(const fs::path& path) {
    auto reading = std::async(std::launch::async, [path]() -> std::string {
      try {
        readSpriteFile(path.string());
        return "(read a document)";
      } catch (const SpriteFileError& e) {
        return e.what();
      }
    });
    if (reading.wait_for(5s) != std::future_status::ready) {
      std::fprintf(stderr, "FAILED: %s: still reading after 5 s\n", path.c_str());
      std::_Exit(1);
    }
    return reading.get();
  }

  fs::path dir_;
};

TEST_F(DocumentSource, OnlyRegularFilesAreRead) {
  const fs::path fifo = dir_ / "pipe.sprite";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path zeroLink = dir_ / "zero.sprite";
  fs::create_symlink("/dev/zero", zeroLink);
  const fs::path folder = dir_ / "folder.sprite";
  fs::create_directory(folder);

  const struct {
    fs::path path;
    const char* says;
  } cases[] = {
      {fifo, "not a regular file (a named pipe)"},
      {zeroLink, "not a regular file (a character device)"},
      {"/dev/null", "not a regular file (a character device)"},
      {folder, "not a regular file (a directory)"},
      {dir_ / "missing.sprite", "No such file or directory"},
  };
  for (const auto& c : cases) {
    const std::string message = failureOf(c.path);
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    EXPECT_NE(message.find(c.path.string()), std::string::npos) << message;
  }
}

// A sparse file larger than physical memory: refused before anything is
// read, though its first bytes begin a document whose first string claims
// 4 GB (which a reader would otherwise try to fill).
TEST_F(DocumentSource, FileLargerThanMemoryIsRefusedAtOnce) {
  const uint64_t memory =
      static_cast<uint64_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(::sysconf(_SC_PAGE_SIZE));
  const fs::path big = dir_ / "big.sprite";
  {
    const char head[] = "\x80\x02(csprite\nSprite\no}T\xf0\xff\xff\xff";
    std::ofstream(big, std::ios::binary).write(head, sizeof head - 1);
  }
  std::error_code error;
  fs::resize_file(big, memory + (uint64_t{1} << 30), error);
  if (error) GTEST_SKIP() << "no sparse file of that size here: " << error.message();
  const std::string message = failureOf(big);
  EXPECT_NE(message.find("too large"), std::string::npos) << message;
}

}  // namespace
}  // namespace qorl
