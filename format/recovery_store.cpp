/*
 * Keeps a crash-recovery copy of the open document for each editor session, as files in one
 * directory that all begin with the session id: a ".lock" file held with flock while the session
 * lives, a ".sprite" copy and a ".name" file with the document's name. A RecoveryStore creates its
 * session and lock when constructed, and write and remove then replace or drop its copy.
 * leftovers() finds sessions whose lock nobody holds any longer and returns each as a
 * RecoveryLeftover that keeps holding that lock. A leftover is then either read and adopted into
 * the current session, or discarded.
 */
#include "format/recovery_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "format/atomic_file.h"
#include "format/sprite_file.h"
#include "platform/user_folders.h"

namespace qorl {

namespace {

// Every session file is named "<session>" plus one of these suffixes, which removeSessionFiles
// depends on when it matches by prefix.
constexpr const char* kCopySuffix = ".sprite";
constexpr const char* kNameSuffix = ".name";
constexpr const char* kLockSuffix = ".lock";

std::string join(const std::string& dir, const std::string& name) { return dir + "/" + name; }

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Creates `path` and its missing parents; the last one private to the user.
bool makeDirectories(const std::string& path, std::string& error) {
  // The search starts at index 1 so a leading slash makes no empty part. For "/a/b", "/a" is made
  // 0755 and "/a/b" 0700, and EEXIST is tolerated at each step.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
    const bool last = slash == std::string::npos;
    if (::mkdir(part.c_str(), last ? 0700 : 0755) != 0 && errno != EEXIST) {
      error = "cannot create " + part + ": " + std::strerror(errno);
      return false;
    }
    if (last) break;
  }
  struct stat st;
  // EEXIST also occurs when a plain file has the name, so the result is checked to be a directory.
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = path + " is not a directory";
    return false;
  }
  return true;
}

// Opens and locks `path` without waiting: the descriptor, or -1 when another
// process holds the lock (or the file cannot be opened).
int tryLock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // LOCK_NB makes this fail at once instead of blocking. The lock lasts until the descriptor is
  // closed, which also happens when a process dies.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeAtomically(const std::string& path, const std::string& text) {
  AtomicFileWriter out(path);
  out.write(text.data(), text.size());
  out.commit();
}

// Every file a session left: its copy, name, lock and unfinished temporaries.
void removeSessionFiles(const std::string& directory, const std::string& session, bool keepLock) {
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return;
  // The trailing dot keeps session "x-1" from matching the files of "x-12".
  const std::string prefix = session + ".";
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // Keeping the lock lets the running session stay claimed while its copy and name are removed.
    if (keepLock && name == session + kLockSuffix) continue;
    ::unlink(join(directory, name).c_str());
  }
  ::closedir(dir);
}

}  // namespace

// ---- leftovers ----------------------------------------------------------------

RecoveryLeftover::RecoveryLeftover(std::string directory, std::string session, int lockFd)
    : directory_(std::move(directory)), session_(std::move(session)), lockFd_(lockFd) {
  path_ = join(directory_, session_ + kCopySuffix);
  documentName_ = readText(join(directory_, session_ + kNameSuffix));
  struct stat st;
  // savedAt_ is set only when the copy can be stat'ed.
  if (::stat(path_.c_str(), &st) == 0) savedAt_ = st.st_mtime;
}

// Delegates to move assignment, which gives the lock descriptor to one owner and leaves other with
// -1, so it is closed only once.
RecoveryLeftover::RecoveryLeftover(RecoveryLeftover&& other) noexcept { *this = std::move(other); }

RecoveryLeftover& RecoveryLeftover::operator=(RecoveryLeftover&& other) noexcept {
  if (this != &other) {
    if (lockFd_ >= 0) ::close(lockFd_);
    directory_ = std::move(other.directory_);
    session_ = std::move(other.session_);
    path_ = std::move(other.path_);
    documentName_ = std::move(other.documentName_);
    savedAt_ = other.savedAt_;
    lockFd_ = other.lockFd_;
    other.lockFd_ = -1;
  }
  return *this;
}

RecoveryLeftover::~RecoveryLeftover() {
  if (lockFd_ >= 0) ::close(lockFd_);
}

Sprite RecoveryLeftover::read() const { return readSpriteFile(path_); }

void RecoveryLeftover::discard() {
  // An empty session marks a leftover already discarded, so a second call does nothing.
  if (session_.empty()) return;
  removeSessionFiles(directory_, session_, false);
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
  session_.clear();
}

// ---- the session's store --------------------------------------------------------

std::string RecoveryStore::defaultDirectory() {
  return platform::qorl_user_path(platform::UserFolder::cache, "recovery");
}

RecoveryStore::RecoveryStore(std::string directory) : directory_(std::move(directory)) {
  // The process id plus a hex nanosecond clock reading keeps session ids of concurrent or
  // successive editors apart.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::ostringstream id;
  id << "session-" << ::getpid() << "-" << std::hex
     << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  session_ = id.str();
  copyPath_ = join(directory_, session_ + kCopySuffix);
  // Failures are stored in error_ instead of thrown, so the editor can still run without recovery.
  if (!makeDirectories(directory_, error_)) return;
  lockFd_ = tryLock(join(directory_, session_ + kLockSuffix));
  if (lockFd_ < 0)
    error_ = "cannot lock " + join(directory_, session_ + kLockSuffix) + ": " + std::strerror(errno);
}

RecoveryStore::~RecoveryStore() {
  if (lockFd_ < 0) return;
  // Without a copy nothing of the session is worth keeping.
  if (!hasCopy_) ::unlink(join(directory_, session_ + kLockSuffix).c_str());
  ::close(lockFd_);
}

void RecoveryStore::write(const Sprite& sprite, const std::string& documentName) {
  if (!available()) throw std::runtime_error("no recovery copy can be kept: " + error_);
  // The name is written before the copy, so once leftovers() sees a copy its name file is already
  // there.
  writeAtomically(join(directory_, session_ + kNameSuffix), documentName);
  writeSpriteFile(sprite, copyPath_);
  hasCopy_ = true;
}

void RecoveryStore::remove() {
  if (!available()) return;
  // Passes keepLock as true, so this session keeps its claim on the id.
  removeSessionFiles(directory_, session_, true);
  hasCopy_ = false;
}

std::vector<RecoveryLeftover> RecoveryStore::leftovers() const {
  std::vector<RecoveryLeftover> found;
  if (!available()) return found;
  std::vector<std::string> sessions;
  if (DIR* dir = ::opendir(directory_.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      // Each lock file names one session, whether alive or dead.
      if (endsWith(name, kLockSuffix))
        sessions.push_back(name.substr(0, name.size() - std::strlen(kLockSuffix)));
    }
    ::closedir(dir);
  }
  for (const std::string& session : sessions) {
    if (session == session_) continue;
    const int fd = tryLock(join(directory_, session + kLockSuffix));
    // Holding the lock only when no live process does means a leftover cannot be claimed by two
    // editors at once. The descriptor is handed to the leftover.
    if (fd < 0) continue;  // that editor is still running
    struct stat st;
    if (::stat(join(directory_, session + kCopySuffix).c_str(), &st) != 0) {
      // Ended without a copy (or its copy was restored elsewhere): tidy up.
      removeSessionFiles(directory_, session, false);
      ::close(fd);
      continue;
    }
    found.push_back(RecoveryLeftover(directory_, session, fd));
  }
  // Sorted newest copy first by modification time.
  std::sort(found.begin(), found.end(),
            [](const RecoveryLeftover& a, const RecoveryLeftover& b) { return a.savedAt() > b.savedAt(); });
  return found;
}

void RecoveryStore::adopt(RecoveryLeftover&& leftover) {
  if (!available()) throw std::runtime_error("no recovery copy can be kept: " + error_);
  const std::string name = join(directory_, session_ + kNameSuffix);
  // A rename keeps the file as it is. When it fails, the name is written again from the leftover's
  // memory.
  if (::rename(join(leftover.directory_, leftover.session_ + kNameSuffix).c_str(), name.c_str()) != 0)
    writeAtomically(name, leftover.documentName());
  // A failed move of the copy throws before discard, so the leftover's files remain. A success
  // replaces any copy this session had.
  if (::rename(leftover.path().c_str(), copyPath_.c_str()) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot take over " + leftover.path());
  hasCopy_ = true;
  // Removes what is left of the old session, its lock included, and closes the old descriptor.
  leftover.discard();
}

}  // namespace qorl
