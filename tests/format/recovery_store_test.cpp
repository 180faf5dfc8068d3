// Recovery copies: written and removed by their session, left over when a
// process is killed, offered to one other session at a time, taken over.
#include "format/recovery_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "format/sprite_file.h"
#include "tests/support/document_builder.h"
#include "tests/support/fails_with.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

using namespace qorl;
using qorl::test::DocumentBuilder;
using qorl::test::FailsWith;
using qorl::test::TempDir;
namespace fs = std::filesystem;

namespace {

Sprite sample(int frames = 3) { return DocumentBuilder().animations({frames, 1}).build(); }

size_t filesIn(const std::string& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

// A child process that writes a copy of `doc` named `name` into `dir`, then
// waits to be killed. Returns its pid once the copy is written.
pid_t sessionThatWrites(const std::string& dir, const Sprite& doc, const std::string& name) {
  int ready[2];
  if (::pipe(ready) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    RecoveryStore store(dir);
    store.write(doc, name);
    const char byte = 1;
    if (::write(ready[1], &byte, 1) != 1) std::_Exit(2);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  if (::read(ready[0], &byte, 1) != 1) throw std::runtime_error("the session never wrote its copy");
  ::close(ready[0]);
  return pid;
}

void kill9(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

TEST(RecoveryStore, WritesReadsAndRemovesItsCopy) {
  TempDir tmp;
  const std::string dir = tmp.path("cache/qorl/recovery");
  RecoveryStore store(dir);
  ASSERT_TRUE(store.available());
  EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_FALSE(store.hasCopy());

  store.write(sample(), "/home/me/walk.sprite");
  EXPECT_TRUE(store.hasCopy());
  EXPECT_EQ(writeSpriteBytes(readSpriteFile(store.copyPath())), writeSpriteBytes(sample()));
  store.write(sample(5), "/home/me/walk.sprite");  // replaced whole
  EXPECT_EQ(readSpriteFile(store.copyPath()).getNFrames(0), 5);
  EXPECT_TRUE(store.leftovers().empty());  // its own copy is no leftover

  store.remove();
  EXPECT_FALSE(store.hasCopy());
  EXPECT_FALSE(fs::exists(store.copyPath()));
  store.remove();  // nothing left to remove
}

TEST(RecoveryStore, AKilledSessionLeavesACopyForTheNextStart) {
  TempDir tmp;
  const pid_t pid = sessionThatWrites(tmp.str(), sample(4), "/work/run.sprite");
  RecoveryStore next(tmp.str());
  EXPECT_TRUE(next.leftovers().empty()) << "offered while its editor still runs";

  kill9(pid);
  std::vector<RecoveryLeftover> found = next.leftovers();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].documentName(), "/work/run.sprite");
  EXPECT_NEAR(static_cast<double>(found[0].savedAt()), static_cast<double>(std::time(nullptr)), 60);
  EXPECT_EQ(found[0].read().getNFrames(0), 4);

  // While one editor offers it, another does not.
  RecoveryStore third(tmp.str());
  EXPECT_TRUE(third.leftovers().empty());

  // Taken over, it is this session's copy until removed.
  next.adopt(std::move(found[0]));
  EXPECT_TRUE(next.hasCopy());
  EXPECT_EQ(readSpriteFile(next.copyPath()).getNFrames(0), 4);
  EXPECT_TRUE(third.leftovers().empty());
  next.remove();
  EXPECT_TRUE(third.leftovers().empty());
}

TEST(RecoveryStore, LeftoversComeNewestFirstAndDiscardRemovesThem) {
  TempDir tmp;
  const pid_t older = sessionThatWrites(tmp.str(), sample(1), "old");
  kill9(older);
  const pid_t newer = sessionThatWrites(tmp.str(), sample(2), "");
  kill9(newer);
  // Make the ages differ by more than the file system's time resolution.
  RecoveryStore store(tmp.str());
  for (auto& leftover : store.leftovers()) {
    if (leftover.documentName() == "old") {
      fs::last_write_time(leftover.path(), fs::last_write_time(leftover.path()) - std::chrono::hours(1));
    }
  }
  std::vector<RecoveryLeftover> found = store.leftovers();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].documentName(), "");
  EXPECT_EQ(found[1].documentName(), "old");
  for (auto& leftover : found) leftover.discard();
  found.clear();
  EXPECT_TRUE(store.leftovers().empty());
  EXPECT_EQ(filesIn(tmp.str()), 1u);  // this session's lock alone
}

TEST(RecoveryStore, EndingCleanlyWithoutACopyLeavesNothing) {
  TempDir tmp;
  { RecoveryStore store(tmp.str()); }
  EXPECT_EQ(filesIn(tmp.str()), 0u);
  {
    RecoveryStore store(tmp.str());
    store.write(sample(), "x");
    store.remove();
  }
  EXPECT_EQ(filesIn(tmp.str()), 0u);
}

TEST(RecoveryStore, AnUnusableDirectoryIsReportedOnWrite) {
  TempDir tmp;
  qorl::test::writeFile(tmp.path("file"), "in the way");
  RecoveryStore store(tmp.path("file/recovery"));
  EXPECT_FALSE(store.available());
  EXPECT_THAT([&] { store.write(sample(), "x"); }, FailsWith("file"));
  EXPECT_TRUE(store.leftovers().empty());
}

TEST(RecoveryStore, DefaultDirectoryFollowsTheCacheVariables) {
  const char* savedCache = std::getenv("XDG_CACHE_HOME");
  const std::string cache = savedCache ? savedCache : "";
  const char* savedHome = std::getenv("HOME");
  const std::string home = savedHome ? savedHome : "";
  ::setenv("HOME", "/home/someone", 1);
  struct Case {
    const char* cache;  // null: unset
    const char* expected;
  } cases[] = {
      {"/var/cache/me", "/var/cache/me/qorl/recovery"},
      {nullptr, "/home/someone/.cache/qorl/recovery"},
      {"relative/cache", "/home/someone/.cache/qorl/recovery"},
      {"", "/home/someone/.cache/qorl/recovery"},
  };
  for (const Case& c : cases) {
    if (c.cache)
      ::setenv("XDG_CACHE_HOME", c.cache, 1);
    else
      ::unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(RecoveryStore::defaultDirectory(), c.expected) << (c.cache ? c.cache : "(unset)");
  }
  if (savedCache)
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  else
    ::unsetenv("XDG_CACHE_HOME");
  if (savedHome) ::setenv("HOME", home.c_str(), 1);
}

}  // namespace
