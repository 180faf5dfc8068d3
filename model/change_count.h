// A count of the changes made to documents, so that finding out whether a
// piece of code (a script's deferred call) changed the document costs one
// comparison instead of a walk over every record.
//
// The count is process-wide, not per document: a view of a nested list
// does not know which document it belongs to. Every path that changes a
// document in place bumps it, before it changes anything: the Sprite's own
// edits and the mutable references it hands out (attr(), attributes(),
// animations(), images(), rgbaImages() and recordField on a mutable
// record), a snapshot restoring a document, and every store of the Python
// views. Equal counts before and after therefore mean no document changed;
// different counts only mean one may have (compare to find out). Reads go
// through the const forms, which count nothing; code must not change a
// document through containers it reached that way.
#pragma once

#include <cstdint>

namespace qorl {

uint64_t changeCount();
void noteChange();

// Told once, at the next bump of the count, before the change it announces
// is made: an undo history takes its first snapshot of a document just
// opened then, rather than while the document is being opened. Watchers
// live on the thread that changes the documents they watch.
class ChangeWatcher {
 public:
  virtual void beforeChange() = 0;

 protected:
  ~ChangeWatcher() = default;
};
void watchNextChange(ChangeWatcher& watcher);
void stopWatching(ChangeWatcher& watcher);

}  // namespace qorl
