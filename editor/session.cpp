#include "editor/session.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "editor/param_format.h"
#include "format/recovery_store.h"
#include "format/sprite_file.h"
#include "model/inbetweens.h"

namespace qorl {

namespace {

const List& subframesOf(const Value& frame) { return recordField(frame, "subframes").asList(); }

bool isSubframeKey(const std::string& name) {
  for (const char* key : kSubframeKeys)
    if (name == key) return true;
  return false;
}

int frameCount(const Sprite& sprite, int animIndex) {
  const List& anims = sprite.animations();
  if (animIndex < 0 || animIndex >= static_cast<int>(anims.size())) return 0;
  return static_cast<int>(anims[animIndex].asList().size());
}

// An animation without frames still gets the range 1..1: the position then
// names frame 1, which does not exist, and drawing and lists show nothing.
int lastFrameNumber(int frames) { return std::max(frames, 1); }

}  // namespace

EditorSession::EditorSession(SessionObserver& observer, std::unique_ptr<RecoveryStore> recovery)
    : observer_(observer), recovery_(std::move(recovery)) {}

EditorSession::~EditorSession() = default;

// ---- the document -----------------------------------------------------------

std::string EditorSession::documentName() const {
  if (path_.empty()) return "Untitled";
  const size_t slash = path_.find_last_of('/');
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

void EditorSession::release(Sprite& document) { observer_.releaseDrawing(document); }

bool EditorSession::setDocument(std::shared_ptr<Sprite> document, const std::function<bool()>& mayReplace) {
  document->validate();
  // Textures first: a document whose images cannot become textures is never
  // shown, and the current one stays with its textures and position.
  try {
    observer_.prepareDrawing(*document);
    if (mayReplace && !mayReplace()) {
      release(*document);
      return false;
    }
  } catch (...) {
    release(*document);
    throw;
  }
  if (document_ && document_ != document) release(*document_);
  document_ = std::move(document);
  showNewDocument();
  // A document taking the place of none has no file behind it. One taking
  // the place of another (an importer's result, a plugin's assignment) is a
  // change to the document the editor holds: the step around it records it.
  if (!history_.holdsDocument()) {
    history_.reset(*document_, false);
    path_.clear();
  }
  documentStateChanged();
  return true;
}

void EditorSession::initSprite() {
  if (!document_) return;
  try {
    observer_.prepareDrawing(*document_);
  } catch (...) {
    // The document is current already; rather than let the controls
    // describe a document that cannot be shown, drop it.
    closeDocument();
    throw;
  }
  showNewDocument();
}

void EditorSession::closeDocument() {
  if (!document_) return;
  release(*document_);
  document_.reset();
  showNoDocument();
  observer_.imagesChanged();
  history_.clear();
  path_.clear();
  documentStateChanged();
}

void EditorSession::openFile(const std::string& path) {
  setDocument(std::make_shared<Sprite>(readSpriteFile(path)));
  // Another document: the old one's steps and recovery copy go with it.
  history_.reset(*document_);
  path_ = path;
  documentStateChanged();
}

void EditorSession::loadFile(const std::string& path) {
  if (confirmDiscard()) openFile(path);
}

bool EditorSession::saveFile(const std::string& path) {
  if (!document_) return false;
  writeSpriteFile(*document_, path);
  path_ = path;
  if (history_.holdsDocument()) history_.markSaved(*document_);
  documentStateChanged();
  return true;
}

void EditorSession::open() {
  stopAnim();
  if (!confirmDiscard()) return;
  std::string path;
  if (observer_.askOpenPath(path)) openFile(path);
}

bool EditorSession::save() {
  // Without a document there is nothing to write: a file holding a null
  // value would only be refused by Open later.
  if (!document_) return false;
  std::string path;
  return observer_.askSavePath(path) && saveFile(path);
}

bool EditorSession::confirmDiscard() {
  endDrag();
  if (!document_ || !modified()) return true;
  switch (observer_.askSaveChanges(documentName())) {
    case ui::SaveChanges::Save:
      return save();  // goes on only once saved
    case ui::SaveChanges::Discard:
      return true;
    case ui::SaveChanges::Cancel:
      break;
  }
  return false;
}

void EditorSession::restoreRecovered(std::shared_ptr<Sprite> document, const std::string& name,
                                     long long now) {
  setDocument(std::move(document));
  history_.reset(*document_, false);  // differs from every file: modified
  path_ = name;
  recoveryState_ = history_.stateId();
  lastRecoveryWrite_ = now;
  documentStateChanged();
}

void EditorSession::showNewDocument() {
  if (document_->animations().empty()) document_->addAnim();
  setFrameRange(1, lastFrameNumber(frameCount(*document_, 0)));
  setFrameNumber(1);
  setAnimationRange(1, static_cast<int>(document_->animations().size()));
  setAnimationNumber(1);
  updateLists();
  observer_.displayChanged();
  observer_.imagesChanged();
  observer_.documentShown();
}

void EditorSession::showNoDocument() {
  stopAnim();
  setFrameRange(0, 0);
  setFrameNumber(0);
  setAnimationRange(0, 0);
  setAnimationNumber(0);
  subframeRows_.clear();
  observer_.subframeListChanged();
  paramTexts_.clear();
  paramDescriptions_.clear();
  row_ = -1;
  observer_.paramsChanged();
  observer_.displayChanged();
}

void EditorSession::documentStateChanged() { observer_.documentStateChanged(); }

// ---- undo steps -------------------------------------------------------------

Sprite& EditorSession::historySprite() {
  // Commands also run without a document; a step then records nothing,
  // unless the command brings one in (the history then starts with it).
  static Sprite none;
  return document_ ? *document_ : none;
}

void EditorSession::beginStep(const std::string& label) { history_.begin(historySprite(), label); }

void EditorSession::endStep(bool keep) {
  if (keep) {
    history_.end(historySprite());
  } else {
    const HistoryChange change = history_.cancel(historySprite());
    if (change.done && document_) showRestored(change.imagesChanged);
  }
  if (history_.depth() == 0) documentStateChanged();
}

void EditorSession::runStep(const std::string& label, const std::function<void()>& body,
                            bool rollBackOnError) {
  beginStep(label);
  try {
    body();
  } catch (...) {
    endStep(!rollBackOnError);
    throw;
  }
  endStep(true);
}

void EditorSession::recordChanges(const std::string& label) {
  if (!document_ || !history_.holdsDocument() || history_.depth() > 0) return;
  if (history_.record(*document_, label)) documentStateChanged();
}

bool EditorSession::modified() {
  recordChanges("Change");
  return history_.modified();
}

void EditorSession::undo() {
  endDrag();
  if (!document_) return;
  const HistoryChange change = history_.undo(*document_);
  if (change.done) showRestored(change.imagesChanged);
  documentStateChanged();
}

void EditorSession::redo() {
  endDrag();
  if (!document_) return;
  const HistoryChange change = history_.redo(*document_);
  if (change.done) showRestored(change.imagesChanged);
  documentStateChanged();
}

// After undo, redo or a roll-back: the current animation, frame and row
// stay where they still exist.
void EditorSession::showRestored(bool imagesChanged) {
  if (imagesChanged) {
    observer_.prepareDrawing(*document_);
    observer_.imagesChanged();
  }
  const List& anims = std::as_const(*document_).animations();
  if (anims.empty()) return showNewDocument();
  const int a = std::clamp(animIndex(), 0, static_cast<int>(anims.size()) - 1);
  setAnimationRange(1, static_cast<int>(anims.size()));
  setAnimationNumber(a + 1);
  const int frames = static_cast<int>(anims[a].asList().size());
  const int f = std::clamp(frameIndex(), 0, lastFrameNumber(frames) - 1);
  setFrameRange(1, lastFrameNumber(frames));
  setFrameNumber(f + 1);
  const int row = row_;
  updateLists();
  if (row >= 0 && row != 1 && row < static_cast<int>(subframeRows_.size())) {
    observer_.selectionMoved(1, row);
    updateParams(row);
  }
  observer_.displayChanged();
}

// ---- position -----------------------------------------------------------------

void EditorSession::setAnimationNumber(int number) {
  anim_ = std::clamp(number, animMin_, animMax_);
  observer_.positionChanged();
}

void EditorSession::setAnimationRange(int first, int last) {
  animMin_ = first;
  animMax_ = std::max(first, last);
  anim_ = std::clamp(anim_, animMin_, animMax_);
  observer_.positionChanged();
}

void EditorSession::setFrameNumber(int number) {
  frame_ = std::clamp(number, frameMin_, frameMax_);
  observer_.positionChanged();
}

void EditorSession::setFrameRange(int first, int last) {
  frameMin_ = first;
  frameMax_ = std::max(first, last);
  frame_ = std::clamp(frame_, frameMin_, frameMax_);
  observer_.positionChanged();
}

void EditorSession::animationChosen() {
  if (!document_) return;
  setFrameRange(1, lastFrameNumber(frameCount(*document_, animIndex())));
  setFrameNumber(1);
  observer_.displayChanged();
  updateLists();
}

void EditorSession::frameChosen() {
  if (!document_) return;
  observer_.displayChanged();
  updateLists();
}

const Value* EditorSession::currentFrame() const {
  if (!document_) return nullptr;
  const List& anims = std::as_const(*document_).animations();
  const int a = animIndex();
  if (a < 0 || a >= static_cast<int>(anims.size())) return nullptr;
  const List& frames = anims[a].asList();
  const int f = frameIndex();
  if (f < 0 || f >= static_cast<int>(frames.size())) return nullptr;
  return &frames[f];
}

Value* EditorSession::currentFrame() { return const_cast<Value*>(std::as_const(*this).currentFrame()); }

int EditorSession::currentSubframeIndex() const {
  const Value* frame = currentFrame();
  if (!frame || row_ < 1) return -1;
  return static_cast<size_t>(row_) <= subframesOf(*frame).size() ? row_ - 1 : -1;
}

void EditorSession::updateLists() {
  if (!document_) return;
  subframeRows_.clear();
  const Value* frame = currentFrame();
  if (!frame) {
    observer_.subframeListChanged();
    return;
  }
  subframeRows_.push_back("Frame info");
  for (size_t i = 0; i < subframesOf(*frame).size(); ++i)
    subframeRows_.push_back("Subframe " + std::to_string(i + 1));
  observer_.subframeListChanged();
  if (subframeRows_.size() > 1) observer_.selectionMoved(-1, 1);
  updateParams(1);
}

void EditorSession::updateParams(int row) {
  row_ = row;
  paramTexts_.clear();
  paramDescriptions_.clear();
  if (const Value* frame = currentFrame()) {
    auto addRow = [this](const ParamRow& param, const Value& record) {
      paramTexts_.push_back(formatParamValue(recordField(record, param.key)));
      paramDescriptions_.push_back(param.description);
    };
    if (row == 0) {
      for (const auto& param : kFrameParamRows) addRow(param, *frame);
    } else {
      const List& subframes = subframesOf(*frame);
      if (row >= 1 && static_cast<size_t>(row) <= subframes.size())
        for (const auto& param : kSubframeParamRows) addRow(param, subframes[row - 1]);
    }
  }
  observer_.paramsChanged();
}

void EditorSession::update() {
  updateParams(row_);
  observer_.displayChanged();
}

void EditorSession::showRow(int row) {
  const int from = row_;
  row_ = row;
  observer_.selectionMoved(from, row);
  updateParams(row);
}

void EditorSession::moveForward() {
  const int c = row_;
  if (c + 1 < 0 || c + 1 >= static_cast<int>(subframeRows_.size())) return;
  showRow(c + 1);
}

void EditorSession::moveBackward() {
  const int c = row_;
  // A row that is gone (the list was emptied) cannot be chosen either.
  if (c - 1 < 0 || c - 1 >= static_cast<int>(subframeRows_.size())) return;
  showRow(c - 1);
}

void EditorSession::moveFront() {
  for (int before = row_ - 1; before != row_;) {
    before = row_;
    moveForward();
  }
}

void EditorSession::moveBack() {
  for (int before = row_ - 1; before != row_;) {
    before = row_;
    moveBackward();
  }
}

// ---- values ---------------------------------------------------------------------

// The frame's values must stay numbers: the drawing and the file writer
// rely on it.
void EditorSession::setExtraX(const Value& value) {
  if (!document_) return;
  if (!value.isNumber()) throw std::invalid_argument("extraX must be a number");
  Value* frame = currentFrame();
  if (!frame) throw std::out_of_range("no current frame");
  recordField(*frame, "extraX") = value;
}

void EditorSession::setExtraY(const Value& value) {
  if (!document_) return;
  if (!value.isNumber()) throw std::invalid_argument("extraY must be a number");
  Value* frame = currentFrame();
  if (!frame) throw std::out_of_range("no current frame");
  recordField(*frame, "extraY") = value;
}

// Only the subframe's own eleven fields, and only numbers: a new key or a
// value of another type would give a record that the drawing and the file
// reader refuse.
void EditorSession::setSubValue(const std::string& name, const Value& value, int64_t subframe) {
  if (!document_) return;
  if (!isSubframeKey(name)) throw std::invalid_argument("'" + name + "' is not a subframe field");
  if (!value.isNumber()) throw std::invalid_argument("subframe field '" + name + "' must be a number");
  Value* frame = currentFrame();
  if (!frame) throw std::out_of_range("no current frame");
  List& subframes = recordField(*frame, "subframes").asList();
  if (subframe < 0 || static_cast<uint64_t>(subframe) >= subframes.size())
    throw std::out_of_range("subframe index " + std::to_string(subframe) + " out of range");
  recordField(subframes[subframe], name.c_str()) = value;
}

bool EditorSession::editParam(long row, const std::string& text) {
  if (!document_ || row_ < 1) return false;
  if (row < 0 || row >= static_cast<long>(paramTexts_.size())) return false;
  const ParamEdit edit = parseSubframeEdit(row, text);
  if (edit.action == ParamEdit::Action::Veto) return false;
  const bool store = edit.action == ParamEdit::Action::Store;
  const ParamRow& param = kSubframeParamRows[row];
  runStep(std::string("Edit ") + param.description, [&] {
    if (store) setSubValue(param.key, edit.value, row_ - 1);
    update();
  });
  return store;
}

// One undo step, as a parameter edit is.
void EditorSession::imageSelect(int64_t index) {
  runStep("Select image", [&] {
    if (currentSubframeIndex() >= 0) setSubValue("imageNum", Value(index), row_ - 1);
    update();
  });
}

// A drag, from the button's press to its release, is one undo step however
// many motion events it takes.
void EditorSession::mouseDown(int x, int y) {
  mx_ = x;
  my_ = y;
  endDrag();  // a release the view never saw
  if (!document_) return;
  beginStep("Drag");
  dragStep_ = true;
}

void EditorSession::mouseUp() { endDrag(); }

void EditorSession::endDrag() {
  if (!dragStep_) return;
  dragStep_ = false;
  endStep(true);
}

// Each step starts from the values as the parameter list shows them.
void EditorSession::mouseMove(int x, int y, bool leftDown, bool dragging, bool alt, bool control,
                              bool shift) {
  if (!leftDown) endDrag();  // released outside the view
  if (!dragging || !leftDown || !document_) return;
  const int64_t dx = static_cast<int64_t>(x) - mx_;
  const int64_t dy = static_cast<int64_t>(y) - my_;
  mx_ = x;
  my_ = y;
  auto shown = [this](long row) -> const std::string* {
    return row < static_cast<long>(paramTexts_.size()) ? &paramTexts_[row] : nullptr;
  };
  if (row_ != 0) {
    switch (dragModeFor(alt, control, shift)) {
      case DragMode::Move: {
        const std::string *xText = shown(kPosXRow), *yText = shown(kPosYRow);
        if (!xText || !yText) return;
        auto moved = dragPosition(*xText, *yText, dx, dy);
        if (!moved) return;
        setSubValue("x", Value(moved->first), row_ - 1);
        setSubValue("y", Value(moved->second), row_ - 1);
        break;
      }
      case DragMode::Scale: {
        const std::string *sx = shown(kScaleXRow), *sy = shown(kScaleYRow);
        if (!sx || !sy) return;
        auto scaled = dragScale(*sx, *sy, dx, dy);
        if (!scaled) return;
        setSubValue("scaleX", Value(scaled->first), row_ - 1);
        setSubValue("scaleY", Value(scaled->second), row_ - 1);
        break;
      }
      case DragMode::Nothing:
        break;
    }
  }
  update();
}

// ---- structure commands -------------------------------------------------------
// Each is one edit of the model, then the ranges it changes and a refresh
// of the lists and the view. The subframe commands do nothing while no
// subframe is chosen ("Frame info", or a frame without subframes), as
// editing, dragging and image selection do.

void EditorSession::refreshStructure() {
  updateLists();
  observer_.displayChanged();
}

namespace {
int animationCount(const Sprite& sprite) { return static_cast<int>(sprite.animations().size()); }
}  // namespace

void EditorSession::addAnim() {
  if (!document_) return;
  document_->addAnim();
  setAnimationRange(1, animationCount(*document_));
  refreshStructure();
}

void EditorSession::copyAnim() {
  if (!document_) return;
  document_->copyAnim(animIndex());
  setAnimationRange(1, animationCount(*document_));
  refreshStructure();
}

// Deleting the last of several animations makes the one before it current;
// otherwise the number stays and names the animation that followed. The
// frame range and number are left as they were.
void EditorSession::delAnim() {
  if (!document_) return;
  const int number = anim_;
  document_->deleteAnim(animIndex());
  const int n = animationCount(*document_);
  setAnimationRange(1, n);
  setAnimationNumber(std::min(number, n));
  refreshStructure();
}

// On the last animation nothing changes, not even a refresh.
void EditorSession::switchAnim() {
  if (!document_) return;
  if (document_->switchAnimWithNext(animIndex())) refreshStructure();
}

void EditorSession::reverseAnim() {
  if (!document_) return;
  document_->reverseDirections(animIndex());
  refreshStructure();
}

void EditorSession::addFrame() {
  if (!document_) return;
  document_->addFrame(animIndex());
  setFrameRange(1, static_cast<int>(document_->getNFrames(animIndex())));
  refreshStructure();
}

void EditorSession::copyFrame() {
  if (!document_) return;
  document_->copyFrame(animIndex(), frameIndex());
  setFrameRange(1, static_cast<int>(document_->getNFrames(animIndex())));
  refreshStructure();
}

// As delAnim, for the frame.
void EditorSession::delFrame() {
  if (!document_) return;
  const int number = frame_;
  document_->deleteFrame(animIndex(), frameIndex());
  const int m = static_cast<int>(document_->getNFrames(animIndex()));
  setFrameRange(1, m);
  setFrameNumber(std::min(number, m));
  refreshStructure();
}

bool EditorSession::hasNextFrame() const {
  return document_ && frame_ >= 1 && frame_ < static_cast<int>(document_->getNFrames(animIndex()));
}

void EditorSession::insertInbetweens(int count, const std::string& easing) {
  if (!hasNextFrame())
    throw std::invalid_argument("in-betweens go between the current frame and the next one, and frame " +
                                std::to_string(frame_) + " is the last");
  List& frames = document_->animations()[animIndex()].asList();
  List made = inbetweenFrames(frames[frameIndex()], frames[frameIndex() + 1], count, easingNamed(easing));
  frames.insert(frames.begin() + frameIndex() + 1, std::make_move_iterator(made.begin()),
                std::make_move_iterator(made.end()));
  setFrameRange(1, static_cast<int>(frames.size()));
  refreshStructure();
}

void EditorSession::addSubframe() {
  if (!document_) return;
  document_->addSubframe(animIndex(), frameIndex());
  refreshStructure();
}

void EditorSession::copySubframe() {
  const int s = currentSubframeIndex();
  if (!document_ || s < 0) return;
  document_->copySubframe(animIndex(), frameIndex(), s);
  refreshStructure();
}

void EditorSession::delSubframe() {
  const int s = currentSubframeIndex();
  if (!document_ || s < 0) return;
  document_->deleteSubframe(animIndex(), frameIndex(), s);
  refreshStructure();
}

// One place towards the start of the frame (drawn one layer lower); the
// selection follows the moved subframe.
void EditorSession::menuMoveForward() {
  const int s = currentSubframeIndex();
  if (!document_ || s < 1) return;
  document_->swapSubframes(animIndex(), frameIndex(), s, s - 1);
  showRow(row_ - 1);
  observer_.displayChanged();
}

// One place towards the end of the frame (drawn one layer higher).
void EditorSession::menuMoveBackward() {
  const int s = currentSubframeIndex();
  if (!document_ || s < 0 || row_ + 1 >= static_cast<int>(subframeRows_.size())) return;
  document_->swapSubframes(animIndex(), frameIndex(), s, s + 1);
  showRow(row_ + 1);
  observer_.displayChanged();
}

// ---- playback ---------------------------------------------------------------------

void EditorSession::play(bool loop, long long now) {
  if (animating_ || !document_) return;
  setFrameNumber(1);
  observer_.displayChanged();
  updateLists();
  loop_ = loop;
  animating_ = true;
  nextFrameDue_ = now + kPlaybackPeriodMs;
  observer_.playbackChanged();
}

void EditorSession::stopAnim() {
  const bool wasPlaying = animating_;
  animating_ = false;
  if (wasPlaying) observer_.playbackChanged();
  observer_.displayChanged();
  updateLists();
}

void EditorSession::tick(long long now) {
  if (!document_) {
    animating_ = false;
    observer_.playbackChanged();
    return;
  }
  const int frames = frameCount(*document_, animIndex());
  if (frame_ >= frames) {
    if (loop_) {
      setFrameNumber(1);
    } else {
      animating_ = false;
      observer_.playbackChanged();
    }
  } else {
    setFrameNumber(frame_ + 1);
  }
  nextFrameDue_ = now + kPlaybackPeriodMs;
  observer_.displayChanged();
  updateLists();
}

// ---- recovery copy -----------------------------------------------------------
// While the document has unsaved changes a copy of it is kept: the first a
// second after the first change, then at most every 30 seconds.

std::optional<long long> EditorSession::recoveryDue(long long now) {
  if (!recovery_) return std::nullopt;
  if (!document_ || !history_.modified()) {
    recoveryState_ = 0;
    if (recovery_->hasCopy()) recovery_->remove();
    return std::nullopt;
  }
  if (history_.stateId() == recoveryState_) return std::nullopt;
  if (lastRecoveryWrite_ == 0) return kFirstRecoveryDelayMs;
  return std::max(kFirstRecoveryDelayMs, kRecoveryIntervalMs - (now - lastRecoveryWrite_));
}

std::optional<long long> EditorSession::writeRecoveryCopy(long long now) {
  if (!recovery_) return std::nullopt;
  // In the middle of a step (a plugin's dialog is open): later.
  if (history_.depth() > 0) return kFirstRecoveryDelayMs;
  if (!document_ || !modified() || history_.stateId() == recoveryState_) return recoveryDue(now);
  // Whatever happens, this state is not tried again: a failing write is
  // reported once, not every 30 seconds.
  recoveryState_ = history_.stateId();
  lastRecoveryWrite_ = now;
  recovery_->write(*document_, path_);
  return std::nullopt;
}

void EditorSession::closeRecovery(bool decided) {
  if (!recovery_) return;
  // Unsaved work nobody decided about (the session ending, a forced close)
  // stays in the recovery copy, offered at the next start.
  if (!decided && document_ && modified() && history_.depth() == 0)
    recovery_->write(*document_, path_);
  else
    recovery_->remove();
}

}  // namespace qorl
