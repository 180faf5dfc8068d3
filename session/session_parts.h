// The parts of the session's state, one a job. EditorSession
// (session/editor_session.h) is the front that changes them together and
// tells the window; each part is plain state with the rules that belong to
// it alone.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/document_history.h"
#include "model/playback.h"
#include "model/sprite.h"
#include "model/value.h"

namespace qorl {

class RecoveryStore;

// The document, its file, its undo history and the schedule of the copies
// of unsaved work.
struct DocumentState {
  std::shared_ptr<Sprite> document;
  std::string path;
  DocumentHistory history;
  std::unique_ptr<RecoveryStore> recovery;
  uint64_t recoveryState = 0;       // history state the copy holds
  long long lastRecoveryWrite = 0;  // when it was written; 0: never

  DocumentState();
  ~DocumentState();  // where the recovery store is a complete type
  DocumentState(const DocumentState&) = delete;
  DocumentState& operator=(const DocumentState&) = delete;

  // The file's name, or "Untitled".
  std::string name() const;
};

// Where the user is, numbered as the controls show it: animation and frame
// from 1 (0 without a document), each kept inside its range, and the row of
// the subframe list from 0 ("Frame info"), -1 until a row was shown.
struct Position {
  int anim = 0, animMin = 0, animMax = 0;
  int frame = 0, frameMin = 0, frameMax = 0;
  int row = -1;

  void setAnimation(int number) { anim = std::clamp(number, animMin, animMax); }
  void setAnimationRange(int first, int last) {
    animMin = first;
    animMax = std::max(first, last);
    anim = std::clamp(anim, animMin, animMax);
  }
  void setFrame(int number) { frame = std::clamp(number, frameMin, frameMax); }
  void setFrameRange(int first, int last) {
    frameMin = first;
    frameMax = std::max(first, last);
    frame = std::clamp(frame, frameMin, frameMax);
  }
};

// What the subframe and parameter lists show of a frame: the rows' texts,
// and the values the parameter rows show, as they were when shown (a drag
// or a key move starts from what the person sees).
struct ListPresentation {
  std::vector<std::string> subframeRows;
  std::vector<std::string> paramTexts, paramDescriptions;
  std::vector<Value> paramValues;

  // The value parameter row `row` shows; null past the rows.
  const Value* shownValue(long row) const {
    return row >= 0 && row < static_cast<long>(paramValues.size()) ? &paramValues[static_cast<size_t>(row)]
                                                                   : nullptr;
  }

  // "Frame info" and a row a subframe; no rows for no frame.
  void showSubframes(const Value* frame);
  // The values of `row` of the subframe list: the frame's own for row 0.
  void showParams(const Value* frame, int row);
};

// Drags on the view and runs of arrow-key moves: each is one undo step held
// open between events, and each moves values as they are stored.
struct Gestures {
  int mx = 0, my = 0;  // the pointer's last place on the view
  bool dragStep = false;
  bool keyStep = false;
  long long lastKeyMove = 0;
  std::array<int, 3> keyStepTarget{};  // animation, frame, subframe moved

  // A position moved by whole pixels: integer positions only (a real or a
  // value of another kind stays where it is), and never past the integers'
  // range.
  static std::optional<std::pair<int64_t, int64_t>> movedPosition(const Value& x, const Value& y, int64_t dx,
                                                                  int64_t dy);
  // A scale changed by a drag of (dx, dy) pixels: numbers only, never to
  // infinity.
  static std::optional<std::pair<double, double>> scaledBy(const Value& scaleX, const Value& scaleY,
                                                           int64_t dx, int64_t dy);
};

// Playback: whether it runs, where it returns, and when the current frame's
// time ends.
struct PlaybackState {
  bool animating = false;
  bool loop = true;
  long long nextFrameDue = 0;
  Playback clock;
  double speed = 1.0;
};

}  // namespace qorl
