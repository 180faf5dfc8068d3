#include "model/document_history.h"

#include <stdexcept>

namespace qorl {

DocumentHistory::DocumentHistory(HistoryLimits limits) : limits_(limits) { firstState_.history = this; }

DocumentHistory::~DocumentHistory() { stopWatching(firstState_); }

void DocumentHistory::captureFirstState() {
  if (!firstState_.document) return;
  stopWatching(firstState_);
  Sprite document = std::move(*firstState_.document);
  firstState_.document.reset();
  entries_.front().state = DocumentSnapshot::capture(document, DocumentSnapshot());
}

void DocumentHistory::markInSync(const Sprite& sprite, uint64_t count) {
  syncedDocument_ = sprite.attributesPtr().get();
  syncedChanges_ = count;
}

bool DocumentHistory::inSync(const Sprite& sprite) const {
  return syncedDocument_ == sprite.attributesPtr().get() && syncedChanges_ == changeCount();
}

DocumentHistory::Steps DocumentHistory::reset(Sprite& sprite, bool saved, bool captureLater) {
  const uint64_t count = changeCount();
  // A document replaced inside a group (a plugin opening a file) starts the
  // group afresh from its state, which is needed now. A capture that fails
  // leaves the history as it was.
  const bool captureNow = !captureLater || !groups_.empty();
  DocumentSnapshot first =
      captureNow ? DocumentSnapshot::capture(sprite, DocumentSnapshot()) : DocumentSnapshot();
  stopWatching(firstState_);
  firstState_.document.reset();
  Steps before;
  before.swap(entries_);
  entries_.push_back(Entry{first, "", 0, nextId_++});
  if (!captureNow) {
    firstState_.document = sprite;
    watchNextChange(firstState_);
  }
  current_ = 0;
  savedId_ = saved ? entries_.front().id : kNeverSaved;
  savedInGroup_ = DocumentSnapshot();
  for (Group& g : groups_) g.start = first;
  markInSync(sprite, count);
  return before;
}

void DocumentHistory::clear() {
  stopWatching(firstState_);
  firstState_.document.reset();
  syncedDocument_ = nullptr;
  savedInGroup_ = DocumentSnapshot();
  entries_.clear();
  current_ = 0;
  savedId_ = kNeverSaved;
  for (Group& g : groups_) g.start = DocumentSnapshot();
}

void DocumentHistory::requireDocument() const {
  if (entries_.empty()) throw std::logic_error("no document");
}

void DocumentHistory::requireNoGroup(const char* what) const {
  if (!groups_.empty())
    throw std::logic_error(std::string("cannot ") + what + " while the step '" + groups_.front().label +
                           "' is being recorded");
}

void DocumentHistory::begin(Sprite& sprite, const std::string& label) {
  captureFirstState();
  if (entries_.empty()) {
    groups_.push_back(Group{label, DocumentSnapshot()});
    return;
  }
  if (groups_.empty()) {
    record(sprite, "Change");
    groups_.push_back(Group{label, top().state});
  } else {
    groups_.push_back(Group{label, DocumentSnapshot::capture(sprite, top().state)});
  }
}

bool DocumentHistory::end(Sprite& sprite) {
  if (groups_.empty()) throw std::logic_error("no step is being recorded");
  const std::string label = groups_.front().label;
  groups_.pop_back();
  if (!groups_.empty() || entries_.empty()) return false;
  // A step's changes may have come through any path: compare.
  const bool pushed = recordCompared(sprite, label);
  if (savedInGroup_.holdsState()) {
    const DocumentSnapshot saved = std::move(savedInGroup_);
    savedInGroup_ = DocumentSnapshot();
    if (DocumentSnapshot::capture(sprite, saved).sameAs(saved)) savedId_ = top().id;
  }
  return pushed;
}

HistoryChange DocumentHistory::cancel(Sprite& sprite) {
  captureFirstState();
  if (groups_.empty()) throw std::logic_error("no step is being recorded");
  const DocumentSnapshot start = groups_.back().start;
  groups_.pop_back();
  if (groups_.empty()) savedInGroup_ = DocumentSnapshot();  // what was saved is undone: modified
  if (entries_.empty() || !start.holdsState()) return {};
  const DocumentSnapshot now = DocumentSnapshot::capture(sprite, start);
  if (now.sameAs(start)) return {};
  start.restore(sprite, now);
  // The outermost group started at the latest state.
  if (groups_.empty()) markInSync(sprite, changeCount());
  return changeBetween(now, start);
}

bool DocumentHistory::record(Sprite& sprite, const std::string& label) {
  requireDocument();
  if (inSync(sprite)) return false;
  return recordCompared(sprite, label);
}

// Every use of a stored state captures the first one if it is still
// waiting: here, and in begin, cancel, moveTo and markSaved. A step's end
// comes here, and its begin captured already.
bool DocumentHistory::recordCompared(Sprite& sprite, const std::string& label) {
  captureFirstState();
  requireDocument();
  const uint64_t count = changeCount();
  size_t bytes = 0;
  DocumentSnapshot now = DocumentSnapshot::capture(sprite, top().state, &bytes);
  const bool changed = !now.sameAs(top().state);
  if (changed) push(std::move(now), label, bytes);
  markInSync(sprite, count);
  return changed;
}

void DocumentHistory::push(DocumentSnapshot state, const std::string& label, size_t bytes) {
  entries_.erase(entries_.begin() + static_cast<long>(current_) + 1, entries_.end());
  entries_.push_back(Entry{std::move(state), label, bytes, nextId_++});
  current_ = entries_.size() - 1;
  trim();
}

// Drops the oldest states until the bound holds, always keeping the state
// before the latest step (so that step stays undoable).
void DocumentHistory::trim() {
  while (entries_.size() > 2 && (entries_.size() - 1 > limits_.maxSteps || stepBytes() > limits_.maxBytes)) {
    entries_.pop_front();
    entries_.front().bytes = 0;  // now the base: not a step
    --current_;
  }
}

size_t DocumentHistory::stepBytes() const {
  size_t total = 0;
  for (size_t i = 1; i < entries_.size(); ++i) total += entries_[i].bytes;
  return total;
}

std::string DocumentHistory::undoLabel() const { return canUndo() ? top().label : std::string(); }

std::string DocumentHistory::redoLabel() const {
  return canRedo() ? entries_[current_ + 1].label : std::string();
}

HistoryChange DocumentHistory::undo(Sprite& sprite) {
  requireNoGroup("undo");
  if (entries_.empty()) return {};
  record(sprite, "Change");
  if (!canUndo()) return {};
  return moveTo(sprite, current_ - 1);
}

HistoryChange DocumentHistory::redo(Sprite& sprite) {
  requireNoGroup("redo");
  if (entries_.empty()) return {};
  // Changes made since the last step end the redo history, as any change does.
  record(sprite, "Change");
  if (!canRedo()) return {};
  return moveTo(sprite, current_ + 1);
}

HistoryChange DocumentHistory::moveTo(Sprite& sprite, size_t index) {
  captureFirstState();
  const DocumentSnapshot& now = top().state;
  const DocumentSnapshot& target = entries_[index].state;
  target.restore(sprite, now);
  current_ = index;
  markInSync(sprite, changeCount());
  return changeBetween(now, target);
}

HistoryChange DocumentHistory::changeBetween(const DocumentSnapshot& from, const DocumentSnapshot& to) {
  HistoryChange change;
  change.done = true;
  for (const std::string& name : to.changedAttributes(from))
    if (name != "animations") change.imagesChanged = true;
  return change;
}

bool DocumentHistory::modified() const { return !entries_.empty() && top().id != savedId_; }

void DocumentHistory::markSaved(Sprite& sprite) {
  captureFirstState();
  requireDocument();
  if (groups_.empty()) {
    record(sprite, "Change");
    savedId_ = top().id;
    return;
  }
  // Inside a group the saved state is not a step yet: remember it, and when
  // the group's step turns out to be that state, that step is the saved one.
  DocumentSnapshot saved = DocumentSnapshot::capture(sprite, top().state);
  if (saved.sameAs(top().state)) {
    savedId_ = top().id;  // nothing changed in the group so far
    savedInGroup_ = DocumentSnapshot();
    return;
  }
  savedInGroup_ = std::move(saved);
  savedId_ = kNeverSaved;
}

uint64_t DocumentHistory::stateId() const { return entries_.empty() ? 0 : top().id; }

}  // namespace qorl
