#include "session/editor_session.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "format/recovery_store.h"
#include "format/sprite_file.h"
#include "model/frame_timing.h"
#include "model/inbetweens.h"
#include "session/param_format.h"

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
  return installDocument(std::move(document), mayReplace, nullptr);
}

bool EditorSession::installDocument(std::shared_ptr<Sprite> document, const std::function<bool()>& mayReplace,
                                    const std::string* file) {
  document->validate();
  closeHeldSteps();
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
  std::shared_ptr<Sprite> replaced;
  if (document_ != document) replaced = std::move(document_);
  document_ = std::move(document);
  showNewDocument();
  // A document taking the place of none has no file behind it. One taking
  // the place of another (an importer's result, a plugin's assignment) is a
  // change to the document the editor holds: the step around it records it.
  DocumentHistory::Steps replacedSteps;
  if (file) {
    // Another document read from a file: the old one's steps and recovery
    // copy go with it.
    // The reader bounds a file's nesting: its first snapshot cannot fail, and
    // waits for the first change.
    replacedSteps = history_.reset(*document_, true, true);
    path_ = *file;
  } else if (!history_.holdsDocument()) {
    history_.reset(*document_, false);
    path_.clear();
  }
  documentStateChanged();
  if (replaced) retire(std::move(replaced), std::move(replacedSteps));
  return true;
}

// The replaced document's textures and memory are freed once the new one is
// shown: for thousands of images that is a good part of an Open. Should the
// document have become current again meanwhile, its textures are its own.
void EditorSession::retire(std::shared_ptr<Sprite> document, DocumentHistory::Steps steps) {
  auto held = std::make_shared<std::pair<std::shared_ptr<Sprite>, DocumentHistory::Steps>>(
      std::move(document), std::move(steps));
  observer_.runSoon([this, held] {
    if (held->first != document_) release(*held->first);
    held->first.reset();
    held->second.clear();
  });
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

void EditorSession::closeFile() {
  if (!document_) return;
  stopAnim();
  if (confirmDiscard()) closeDocument();
}

void EditorSession::closeDocument() {
  if (!document_) return;
  closeHeldSteps();
  release(*document_);
  document_.reset();
  showNoDocument();
  observer_.imagesChanged();
  history_.clear();
  path_.clear();
  documentStateChanged();
}

void EditorSession::openFile(const std::string& path) {
  installDocument(std::make_shared<Sprite>(readSpriteFile(path)), {}, &path);
}

void EditorSession::loadFile(const std::string& path) {
  if (confirmDiscard()) openFile(path);
}

bool EditorSession::saveFile(const std::string& path) {
  if (!document_) return false;
  closeHeldSteps();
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
  closeHeldSteps();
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
  // Read through the constant face: showing a document is no change to it.
  const Sprite& shown = *document_;
  if (shown.animations().empty()) document_->addAnim();
  setFrameRange(1, lastFrameNumber(frameCount(shown, 0)));
  setFrameNumber(1);
  setAnimationRange(1, static_cast<int>(shown.animations().size()));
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

void EditorSession::beginStep(const std::string& label) {
  endKeyStep();  // a run of key moves ends where another command starts
  history_.begin(historySprite(), label);
}

void EditorSession::closeHeldSteps() {
  endDrag();
  endKeyStep();
}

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
  endKeyStep();
  if (!document_ || !history_.holdsDocument() || history_.depth() > 0) return;
  if (history_.record(*document_, label)) documentStateChanged();
}

bool EditorSession::modified() {
  recordChanges("Change");
  return history_.modified();
}

void EditorSession::undo() {
  closeHeldSteps();
  if (!document_) return;
  const HistoryChange change = history_.undo(*document_);
  if (change.done) showRestored(change.imagesChanged);
  documentStateChanged();
}

void EditorSession::redo() {
  closeHeldSteps();
  if (!document_) return;
  const HistoryChange change = history_.redo(*document_);
  if (change.done) showRestored(change.imagesChanged);
  documentStateChanged();
}

// After undo, redo or a roll-back: the current animation, frame and row
// stay where they still exist.
void EditorSession::showRestored(bool imagesChanged) {
  if (imagesChanged) observer_.prepareDrawing(*document_);
  const List& anims = std::as_const(*document_).animations();
  // Set-up rebuilds the image list itself: once, not twice.
  if (anims.empty()) return showNewDocument();
  if (imagesChanged) observer_.imagesChanged();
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
      paramTexts_.push_back(std::to_string(frameDuration(*frame)));
      paramDescriptions_.push_back(kFrameDurationDescription);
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
  if (!document_ || row_ < 0) return false;
  if (row < 0 || row >= static_cast<long>(paramTexts_.size())) return false;
  if (row_ == 0) {
    if (row != kFrameDurationRow) return false;
    const ParamEdit duration = parseDurationEdit(text);
    if (duration.action != ParamEdit::Action::Store) return false;
    runStep(std::string("Edit ") + kFrameDurationDescription, [&] { setDuration(duration.value.asInt()); });
    return true;
  }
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

void EditorSession::setDuration(int64_t milliseconds) {
  if (!document_) return;
  if (milliseconds < kMinFrameDurationMs || milliseconds > kMaxFrameDurationMs)
    throw std::invalid_argument("a frame's duration is 1 to 65535 ms, not " + std::to_string(milliseconds));
  Value* frame = currentFrame();
  if (!frame) throw std::out_of_range("no current frame");
  setFrameDuration(*frame, milliseconds);
  update();
}

void EditorSession::setAllDurations(int64_t milliseconds) {
  if (!document_) return;
  if (milliseconds < kMinFrameDurationMs || milliseconds > kMaxFrameDurationMs)
    throw std::invalid_argument("a frame's duration is 1 to 65535 ms, not " + std::to_string(milliseconds));
  const int a = animIndex();
  if (a < 0 || a >= static_cast<int>(document_->animations().size())) return;
  for (Value& frame : document_->animations()[a].asList()) setFrameDuration(frame, milliseconds);
  update();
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
  closeHeldSteps();  // a release the view never saw, a run of key moves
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

int64_t EditorSession::durationOf(int frame) const {
  if (!document_) return kDefaultFrameDurationMs;
  const List& anims = std::as_const(*document_).animations();
  const int a = animIndex();
  if (a < 0 || a >= static_cast<int>(anims.size())) return kDefaultFrameDurationMs;
  const List& frames = anims[a].asList();
  if (frame < 0 || frame >= static_cast<int>(frames.size())) return kDefaultFrameDurationMs;
  return frameDuration(frames[frame]);
}

void EditorSession::setLoop(bool on) {
  loop_ = on;
  if (animating_ && playback_.mode() != PlaybackMode::PingPong)
    playback_.setMode(on ? PlaybackMode::Loop : PlaybackMode::Once);
}

void EditorSession::play(bool loop, long long now) {
  play(loop ? PlaybackMode::Loop : PlaybackMode::Once, now);
}

void EditorSession::play(PlaybackMode mode, long long now) {
  if (animating_ || !document_) return;
  setFrameNumber(1);
  observer_.displayChanged();
  updateLists();
  const int frames = frameCount(*document_, animIndex());
  if (frames < 1) return;  // nothing to play
  // The durations are read as each frame comes, from whatever animation is
  // current then.
  playback_.start(
      mode, frames, [this](int frame) { return durationOf(frame); }, now);
  loop_ = mode != PlaybackMode::Once;
  animating_ = true;
  nextFrameDue_ = playback_.nextDue();
  observer_.playbackChanged();
}

void EditorSession::togglePlayback(long long now) {
  endKeyStep();
  if (animating_)
    stopAnim();
  else
    play(PlaybackMode::Loop, now);
}

void EditorSession::stopAnim() {
  const bool wasPlaying = animating_;
  animating_ = false;
  playback_.stop();
  if (wasPlaying) observer_.playbackChanged();
  observer_.displayChanged();
  updateLists();
}

void EditorSession::tick(long long now) {
  if (!animating_) return;
  const int frames = document_ ? frameCount(*document_, animIndex()) : 0;
  if (frames < 1) {
    animating_ = false;
    playback_.stop();
    observer_.playbackChanged();
    if (document_) {
      observer_.displayChanged();
      updateLists();
    }
    return;
  }
  // The user (or a script) may have chosen another frame or animation, or
  // changed the animation's length, since the last tick.
  playback_.follow(frameIndex(), frames);
  // The timer fires once the frame's time is up; one that comes a little
  // early by this clock still ends the frame.
  playback_.advance(std::max<long long>(now, playback_.nextDue()));
  if (playback_.running()) {
    setFrameNumber(playback_.frame() + 1);
  } else {
    animating_ = false;
    observer_.playbackChanged();
  }
  nextFrameDue_ = playback_.nextDue();
  observer_.displayChanged();
  updateLists();
}

void EditorSession::setPlaybackSpeed(double speed) {
  if (std::find(kPlaybackSpeeds.begin(), kPlaybackSpeeds.end(), speed) == kPlaybackSpeeds.end())
    throw std::invalid_argument("the playback speed is 0.25, 0.5, 1, 2 or 4, not " + formatReal(speed));
  playbackSpeed_ = speed;
  playback_.setSpeed(speed);
  observer_.playbackSpeedChanged();
}

// ---- keys of the view and lists -------------------------------------------------

void EditorSession::goToFrame(int number) {
  endKeyStep();
  if (!document_ || frameCount(*document_, animIndex()) < 1) return;
  setFrameNumber(number);
  frameChosen();
}

void EditorSession::previousFrame() {
  const int frames = document_ ? frameCount(*document_, animIndex()) : 0;
  goToFrame(frame_ > 1 ? frame_ - 1 : frames);
}

void EditorSession::nextFrame() { goToFrame(frame_ < frameMax_ ? frame_ + 1 : 1); }
void EditorSession::firstFrame() { goToFrame(1); }
void EditorSession::lastFrame() { goToFrame(document_ ? frameCount(*document_, animIndex()) : 0); }

// A move starts from the values as the parameter list shows them, as a drag
// step does: a subframe whose position is not whole numbers stays.
void EditorSession::nudgeSubframe(int dx, int dy, long long now) {
  endDrag();
  const int s = currentSubframeIndex();
  if (!document_ || s < 0) return;
  if (kPosXRow >= static_cast<long>(paramTexts_.size()) || kPosYRow >= static_cast<long>(paramTexts_.size()))
    return;
  const auto moved = dragPosition(paramTexts_[kPosXRow], paramTexts_[kPosYRow], dx, dy);
  if (!moved) return;
  const std::array<int, 3> target{anim_, frame_, s};
  if (keyStep_ && (now - lastKeyMove_ >= kKeyRunGapMs || now < lastKeyMove_ || target != keyStepTarget_))
    endKeyStep();
  if (!keyStep_) {
    beginStep("Move subframe");
    keyStep_ = true;
    keyStepTarget_ = target;
  }
  lastKeyMove_ = now;
  setSubValue("x", Value(moved->first), s);
  setSubValue("y", Value(moved->second), s);
  update();
}

void EditorSession::endKeyStep() {
  if (!keyStep_) return;
  keyStep_ = false;
  endStep(true);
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
