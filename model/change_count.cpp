#include "model/change_count.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace qorl {

namespace {
// Defined here, in one object of the document library, rather than inline
// in the header: an inline variable is one per shared object unless the
// linker merges it, and a program with its own copy would read a count
// that the document code never bumps.
std::atomic<uint64_t> documentChanges{0};

std::atomic<bool> anyWatcher{false};
std::vector<ChangeWatcher*>& watchers() {
  static std::vector<ChangeWatcher*> list;
  return list;
}
}  // namespace

uint64_t changeCount() { return documentChanges.load(std::memory_order_relaxed); }

void noteChange() {
  documentChanges.fetch_add(1, std::memory_order_relaxed);
  if (!anyWatcher.load(std::memory_order_relaxed)) return;
  // Taken first: a watcher may watch again, or bump the count itself.
  std::vector<ChangeWatcher*> told;
  told.swap(watchers());
  anyWatcher.store(false, std::memory_order_relaxed);
  for (ChangeWatcher* watcher : told) watcher->beforeChange();
}

void watchNextChange(ChangeWatcher& watcher) {
  auto& list = watchers();
  if (std::find(list.begin(), list.end(), &watcher) == list.end()) list.push_back(&watcher);
  anyWatcher.store(true, std::memory_order_relaxed);
}

void stopWatching(ChangeWatcher& watcher) {
  auto& list = watchers();
  list.erase(std::remove(list.begin(), list.end(), &watcher), list.end());
  if (list.empty()) anyWatcher.store(false, std::memory_order_relaxed);
}

}  // namespace qorl
