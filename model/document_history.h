// Undo and redo for one document, one step per user action, and whether the
// document differs from its last saved (or opened) state.
//
// Every state is a DocumentSnapshot, so a step costs only the records it
// changed; pixels are never copied. Actions are grouped: everything between
// the outermost begin() and its end() becomes one step (nothing, when the
// document did not change), and cancel() puts the document back as it was
// at the matching begin(). Changes made outside any group are recorded as a
// step of their own before the next group, undo or save.
//
// Memory is bounded: at most `maxSteps` steps are kept, and the oldest go
// once the memory the kept steps added (their records and any pixels they
// brought in) passes `maxBytes`. The latest step always stays undoable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "model/change_count.h"
#include "model/document_snapshot.h"
#include "model/sprite.h"

namespace qorl {

struct HistoryLimits {
  size_t maxSteps = 100;
  size_t maxBytes = size_t{256} << 20;
};

// What an undo or redo changed.
struct HistoryChange {
  bool done = false;           // false when there was nothing to undo or redo
  bool imagesChanged = false;  // any attribute other than the animations changed
};

class DocumentHistory {
 public:
  struct Entry {
    DocumentSnapshot state;
    std::string label;  // the step that led to this state
    size_t bytes = 0;   // memory this state added to the one before it
    uint64_t id = 0;
  };
  explicit DocumentHistory(HistoryLimits limits = {});
  ~DocumentHistory();
  DocumentHistory(const DocumentHistory&) = delete;
  DocumentHistory& operator=(const DocumentHistory&) = delete;

  // A new current document: no steps. Its state counts as saved unless
  // `saved` is false (a document restored from a recovery copy, or brought
  // in from elsewhere, differs from every file).
  //
  // With `captureLater`, the document's state is captured only when first
  // needed: before the next change to any document, or the next use of the
  // history, whichever comes first, so that opening a document of thousands
  // of images need not wait for it. Only for a document known to nest no
  // deeper than kMaxSpriteNesting (one read from a file): a capture that
  // could fail must fail here, not at some later change.
  //
  // Gives back the steps held before, for the caller to free when it suits
  // (freeing those of a document of thousands of images takes milliseconds).
  using Steps = std::deque<Entry>;
  Steps reset(Sprite& sprite, bool saved = true, bool captureLater = false);
  // No document: no steps, not modified.
  void clear();
  bool holdsDocument() const { return !entries_.empty(); }

  // ---- grouping -----------------------------------------------------------
  void begin(Sprite& sprite, const std::string& label);
  // Closes the innermost group. Returns true when it was the outermost one
  // and its changes became a step.
  bool end(Sprite& sprite);
  // Closes the innermost group, putting the document back as it was when
  // that group began; the outermost group then leaves no step.
  HistoryChange cancel(Sprite& sprite);
  int depth() const { return static_cast<int>(groups_.size()); }

  // Records changes made outside any group as one step named `label`.
  // Returns whether there were any. When no document changed since the
  // history last matched this one (model/change_count.h), that is known
  // without comparing the document.
  bool record(Sprite& sprite, const std::string& label);

  // ---- undo and redo --------------------------------------------------------
  // Not allowed inside a group (throws std::logic_error).
  bool canUndo() const { return current_ > 0; }
  bool canRedo() const { return current_ + 1 < entries_.size(); }
  std::string undoLabel() const;  // the step undo would take back, or ""
  std::string redoLabel() const;
  HistoryChange undo(Sprite& sprite);
  HistoryChange redo(Sprite& sprite);

  // ---- saved state --------------------------------------------------------
  // Whether the recorded state differs from the one last saved or opened.
  bool modified() const;
  // The document as it is now has been saved (changes outside any group are
  // recorded first).
  void markSaved(Sprite& sprite);
  // Identifies the recorded state: changes with every step, undo and redo.
  uint64_t stateId() const;

  // ---- figures --------------------------------------------------------------
  size_t undoSteps() const { return current_; }
  size_t redoSteps() const { return entries_.empty() ? 0 : entries_.size() - 1 - current_; }
  size_t stepBytes() const;  // memory the kept steps added (the bound above)
  const HistoryLimits& limits() const { return limits_; }

 private:
  struct Group {
    std::string label;
    DocumentSnapshot start;
  };
  static constexpr uint64_t kNeverSaved = 0;

  // The document given to reset, its state not captured yet.
  struct FirstState final : ChangeWatcher {
    DocumentHistory* history = nullptr;
    std::optional<Sprite> document;  // shares the document's attributes
    void beforeChange() override { history->captureFirstState(); }
  };
  void captureFirstState();

  const Entry& top() const { return entries_[current_]; }
  // Compares the document with the latest state, whatever the change count.
  bool recordCompared(Sprite& sprite, const std::string& label);
  // The document equals the latest state as of change count `count`.
  void markInSync(const Sprite& sprite, uint64_t count);
  bool inSync(const Sprite& sprite) const;
  void push(DocumentSnapshot state, const std::string& label, size_t bytes);
  void trim();
  HistoryChange moveTo(Sprite& sprite, size_t index);
  static HistoryChange changeBetween(const DocumentSnapshot& from, const DocumentSnapshot& to);
  void requireDocument() const;
  void requireNoGroup(const char* what) const;

  HistoryLimits limits_;
  std::deque<Entry> entries_;  // entries_[0] is the oldest state kept
  size_t current_ = 0;
  std::vector<Group> groups_;
  uint64_t nextId_ = 1;
  uint64_t savedId_ = kNeverSaved;
  DocumentSnapshot savedInGroup_;  // saved while a group was open
  // The document last known equal to the latest state, and the change
  // count then; no document when none is known.
  const Dict* syncedDocument_ = nullptr;
  uint64_t syncedChanges_ = 0;
  FirstState firstState_;
};

}  // namespace qorl
