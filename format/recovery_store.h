// Copies of unsaved work, so that a crash loses little of it.
//
// Each running editor (a session) keeps at most one copy in the recovery
// directory: "<session>.sprite", written through the document writer (a
// temporary file renamed over the old copy, so a copy is never seen half
// written), and beside it "<session>.name" with the document's file name.
// A session holds an advisory lock on "<session>.lock" for its whole life,
// so a copy whose lock nobody holds was left by an editor that ended
// without removing it (a crash, a killed process): a leftover, offered at
// the next start. The directory is private to the user (mode 0700).
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "model/sprite.h"

namespace qorl {

// A copy left by an ended session. While this object lives it holds that
// session's lock, so no other editor offers the same copy.
class RecoveryLeftover {
 public:
  RecoveryLeftover(RecoveryLeftover&& other) noexcept;
  RecoveryLeftover& operator=(RecoveryLeftover&& other) noexcept;
  RecoveryLeftover(const RecoveryLeftover&) = delete;
  RecoveryLeftover& operator=(const RecoveryLeftover&) = delete;
  ~RecoveryLeftover();

  const std::string& path() const { return path_; }
  const std::string& documentName() const { return documentName_; }  // "" when it had none
  std::time_t savedAt() const { return savedAt_; }                   // when the copy was written

  // Reads the copy (throws SpriteFileError when it is damaged).
  Sprite read() const;
  // Removes the copy and everything its session left.
  void discard();

 private:
  friend class RecoveryStore;
  RecoveryLeftover(std::string directory, std::string session, int lockFd);
  std::string directory_, session_, path_, documentName_;
  std::time_t savedAt_ = 0;
  int lockFd_ = -1;
};

class RecoveryStore {
 public:
  // $XDG_CACHE_HOME/qorl/recovery, or $HOME/.cache/qorl/recovery when that
  // variable is unset or not an absolute path (platform/user_folders.h); ""
  // without either, a directory that no store can use.
  static std::string defaultDirectory();

  // Starts a session in `directory` (created when missing). Never throws:
  // when the directory cannot be used, available() is false and write()
  // throws saying why.
  explicit RecoveryStore(std::string directory = defaultDirectory());
  ~RecoveryStore();  // ends the session; the copy, if any, stays
  RecoveryStore(const RecoveryStore&) = delete;
  RecoveryStore& operator=(const RecoveryStore&) = delete;

  bool available() const { return lockFd_ >= 0; }
  const std::string& directory() const { return directory_; }
  const std::string& copyPath() const { return copyPath_; }
  bool hasCopy() const { return hasCopy_; }

  // Replaces this session's copy with `sprite` (throws on failure, leaving
  // the previous copy as it was).
  void write(const Sprite& sprite, const std::string& documentName);
  // Removes this session's copy (nothing when there is none).
  void remove();

  // Copies left by ended sessions, newest first.
  std::vector<RecoveryLeftover> leftovers() const;
  // Makes a leftover this session's copy (its files are moved over), so
  // that it stays safe until the restored document is saved or discarded.
  void adopt(RecoveryLeftover&& leftover);

 private:
  std::string directory_, session_, copyPath_;
  std::string error_;  // why the directory cannot be used
  int lockFd_ = -1;
  bool hasCopy_ = false;
};

}  // namespace qorl
