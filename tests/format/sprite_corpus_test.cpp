// Replays the fuzz corpus and every regression file through the fuzz target
// this program is linked with (the reader's round trip, or the texels of
// every texture), in the unit-test trees, so the sanitizer build checks
// them too.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "format/sprite_file.h"
#include "tests/support/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace qorl {
namespace {

namespace fs = std::filesystem;

TEST(SpriteCorpus, EveryFileReadsOrFailsCleanly) {
  // Seeds that are real documents must stay readable, or the fuzzer would
  // start from nothing but rejections.
  const std::set<std::string> documents = {"empty.sprite", "small.sprite", "small_memo.sprite",
                                           "python_memo.sprite"};
  size_t files = 0, read = 0;
  for (const char* dir : {"corpus", "regressions"}) {
    const fs::path path = fs::path(QORL_FUZZ_DIR) / dir;
    if (!fs::exists(path)) continue;
    for (const auto& entry : fs::directory_iterator(path)) {
      const std::string data = test::readFile(entry.path());
      ++files;
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size());
      bool ok = true;
      try {
        readSpriteBytes(data);
      } catch (const SpriteFileError&) {
        ok = false;
      }
      read += ok;
      if (documents.count(entry.path().filename().string())) {
        EXPECT_TRUE(ok) << entry.path();
      }
    }
  }
  EXPECT_GE(files, documents.size());
  EXPECT_GE(read, documents.size());
}

}  // namespace
}  // namespace qorl
