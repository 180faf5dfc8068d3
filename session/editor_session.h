// The editor's state apart from its windows: the document, its file, its
// undo history and unsaved changes, the recovery copy's schedule, the
// current position (animation, frame, subframe row) and playback. Every
// change goes through here; the window forwards its controls' events,
// shows what the observer hears, and answers the observer's questions
// that need the toolkit or GL (textures, dialogs).
//
// Numbers are kept as the controls show them: animation and frame count
// from 1 (0 without a document), each with the range its control has, and
// the row counts from 0 ("Frame info"), -1 until a row was shown. Times are
// the caller's clock in milliseconds; nothing here waits or reads a clock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/document_history.h"
#include "model/image_edits.h"
#include "model/playback.h"
#include "model/sprite.h"
#include "model/value.h"
#include "session/image_usage.h"
#include "session/save_changes.h"
#include "session/session_parts.h"
#include "session/view_options.h"

namespace qorl {

class RecoveryStore;

// What the session tells the window, and asks of it.
class SessionObserver {
 public:
  virtual ~SessionObserver() = default;

  // ---- what changed ---------------------------------------------------------
  virtual void positionChanged() {}                         // animation and frame numbers or ranges
  virtual void subframeListChanged() {}                     // the rows of the subframe list (subframeRows())
  virtual void selectionMoved(int /*from*/, int /*to*/) {}  // rows of the subframe list; -1: none
  virtual void paramsChanged() {}                           // the rows of the parameter list (paramTexts())
  virtual void displayChanged() {}                          // the view must repaint
  virtual void imagesChanged() {}                           // the image list (textures are made already)
  virtual void documentStateChanged() {}                    // name, modified mark, undo and redo
  virtual void playbackChanged() {}                         // started or stopped
  virtual void playbackSpeedChanged() {}                    // playbackSpeed()
  virtual void documentShown() {}                           // a document was set up
  virtual void viewOptionsChanged() {}                      // viewOptions(): menu entries and the view

  // ---- what needs the toolkit or GL ----------------------------------------
  // Makes the document's textures; throws to refuse the document.
  virtual void prepareDrawing(Sprite& /*document*/) {}
  virtual void releaseDrawing(Sprite& /*document*/) {}
  // Runs `work` once the events of the moment are handled, if the window
  // still exists then; without a window, at once.
  virtual void runSoon(std::function<void()> work) { work(); }
  virtual SaveChanges askSaveChanges(const std::string& /*name*/) { return SaveChanges::Cancel; }
  virtual bool askOpenPath(std::string& /*path*/) { return false; }
  virtual bool askSavePath(std::string& /*path*/) { return false; }
};

class EditorSession {
 public:
  // The playback speeds offered (View > Playback speed); 1 at start.
  static constexpr std::array<double, 5> kPlaybackSpeeds = {0.25, 0.5, 1.0, 2.0, 4.0};
  // Arrow-key moves closer together than this are one undo step.
  static constexpr long long kKeyRunGapMs = 1000;
  static constexpr long long kRecoveryIntervalMs = 30000;
  static constexpr long long kFirstRecoveryDelayMs = 1000;

  // `recovery` keeps copies of unsaved work; null for none.
  explicit EditorSession(SessionObserver& observer, std::unique_ptr<RecoveryStore> recovery = nullptr);
  ~EditorSession();
  EditorSession(const EditorSession&) = delete;
  EditorSession& operator=(const EditorSession&) = delete;

  // ---- the document ---------------------------------------------------------
  const std::shared_ptr<Sprite>& document() const { return doc_.document; }
  bool hasDocument() const { return doc_.document != nullptr; }
  const std::string& path() const { return doc_.path; }
  // The file's name, or "Untitled".
  std::string documentName() const;
  const DocumentHistory& history() const { return doc_.history; }
  // Whether the document differs from the state last opened or saved
  // (changes made outside any step, by a script, are recorded first).
  bool modified();

  // Makes `document` current: checks it and has its textures made first, so
  // that on any failure everything stays as it was (the error is thrown).
  // `mayReplace`, asked once the document passed, can refuse it (false).
  bool setDocument(std::shared_ptr<Sprite> document, const std::function<bool()>& mayReplace = {});
  // Sets the current document up again (its textures, the position).
  void initSprite();
  void closeDocument();
  // File > Close: playback stopped, unsaved changes asked about first.
  void closeFile();
  // Reads `path` and makes it the current document, without asking.
  void openFile(const std::string& path);
  // As openFile, once unsaved changes were dealt with.
  void loadFile(const std::string& path);
  // Writes the document (atomically); false without a document.
  bool saveFile(const std::string& path);
  // Open and Save as the user runs them: playback stopped (Open), the
  // unsaved-changes question, the file dialog.
  void open();
  bool save();
  // Asks "Save changes to NAME?" when the document is modified: true when
  // the caller may go on (saved, discarded or nothing to save).
  bool confirmDiscard();
  // A document restored from a recovery copy (written at `now`) of the
  // file `name`: unsaved, and its copy already made.
  void restoreRecovered(std::shared_ptr<Sprite> document, const std::string& name, long long now);

  // ---- undo steps -------------------------------------------------------------
  void beginStep(const std::string& label);
  // Closes the innermost step; keep = false rolls its changes back.
  void endStep(bool keep = true);
  // `body` as one step; when it throws, its changes stay as the step, or with
  // rollBackOnError are undone; the error goes on.
  void runStep(const std::string& label, const std::function<void()>& body, bool rollBackOnError = false);
  // Records changes made outside any step (a script's) as one step.
  void recordChanges(const std::string& label);
  void undo();
  void redo();
  bool canUndo() const { return doc_.history.canUndo(); }
  bool canRedo() const { return doc_.history.canRedo(); }

  // ---- position -----------------------------------------------------------------
  int animationNumber() const { return pos_.anim; }
  int animationMin() const { return pos_.animMin; }
  int animationMax() const { return pos_.animMax; }
  int frameNumber() const { return pos_.frame; }
  int frameMin() const { return pos_.frameMin; }
  int frameMax() const { return pos_.frameMax; }
  const int& row() const { return pos_.row; }  // currentParams
  void setRow(int row) { pos_.row = row; }     // nothing shown anew
  int animIndex() const { return pos_.anim - 1; }
  int frameIndex() const { return pos_.frame - 1; }
  // The current frame record, or null when the position is outside the lists.
  const Value* currentFrame() const;
  Value* currentFrame();
  // The current subframe's index, or -1 when no subframe is chosen.
  int currentSubframeIndex() const;
  // What the lists show: the subframe list's row texts, the parameter
  // list's value texts (descriptions in paramDescriptions()).
  const std::vector<std::string>& subframeRows() const { return lists_.subframeRows; }
  const std::vector<std::string>& paramTexts() const { return lists_.paramTexts; }
  const std::vector<std::string>& paramDescriptions() const { return lists_.paramDescriptions; }

  // As the controls' SetValue and SetRange: values are kept inside the range.
  void setAnimationNumber(int number);
  void setAnimationRange(int first, int last);
  void setFrameNumber(int number);
  void setFrameRange(int first, int last);
  // The user chose an animation (the frame goes back to 1) or a frame.
  void animationChosen();
  void frameChosen();
  // The subframe list for the current frame, its first subframe row chosen.
  void updateLists();
  // Row `row` chosen: its values shown (currentParams).
  void updateParams(int row);
  // The current row's values again, and a repaint.
  void update();
  void requestRepaint() { observer_.displayChanged(); }
  // The selection one row down or up, to the last row or to "Frame info".
  void moveForward();
  void moveBackward();
  void moveFront();
  void moveBack();

  // ---- values ---------------------------------------------------------------------
  // Set a field of the current frame, or of its subframe `subframe`; numbers
  // only, and only a subframe's own fields. No refresh.
  void setExtraX(const Value& value);
  void setExtraY(const Value& value);
  void setSubValue(const std::string& name, const Value& value, int64_t subframe);
  // An in-place edit of parameter row `row` as typed; true when stored.
  // Of the "Frame info" rows only the duration is edited.
  bool editParam(long row, const std::string& text);
  // The current frame's duration in ms, or of every frame of the current
  // animation; 100 removes the key. Throws std::invalid_argument, changing
  // nothing, outside 1..65535. Refreshes the lists; no undo step of its own.
  void setDuration(int64_t milliseconds);
  void setAllDurations(int64_t milliseconds);
  // The image with texture index `index` for the current subframe.
  void imageSelect(int64_t index);
  // Dragging on the view: a press, a release, a motion (one step from press
  // to release).
  void mouseDown(int x, int y);
  void mouseUp();
  void mouseMove(int x, int y, bool leftDown, bool dragging, bool alt, bool control, bool shift);
  void endDrag();
  const int& pointerX() const { return gestures_.mx; }
  const int& pointerY() const { return gestures_.my; }

  // ---- structure commands (the Edit menu) --------------------------------------
  void addAnim();
  void copyAnim();
  void delAnim();
  void switchAnim();
  void reverseAnim();
  void addFrame();
  void copyFrame();
  void delFrame();
  void addSubframe();
  void copySubframe();
  void delSubframe();
  void menuMoveForward();
  void menuMoveBackward();
  bool subframeChosen() const { return currentSubframeIndex() >= 0; }
  // Whether the current frame has a next one to make in-betweens towards.
  bool hasNextFrame() const;
  // Inserts `count` (1 to 100) frames between the current frame and the
  // next, moved along `easing` ("linear", "ease in", "ease out", "ease
  // in-out"); the current frame stays. Throws std::invalid_argument, with
  // nothing changed, without a next frame or for a wrong count or easing.
  void insertInbetweens(int count, const std::string& easing);

  // ---- images (the Images menu; session_images.cpp) -------------------------
  // Each runs as one undo step and throws SpriteError without a document or
  // for an image that does not exist. After a change the textures are made
  // again and the image list, the parameters and the view follow.
  // `edit` changes the document's images (the picture files' side, which
  // needs the toolkit); when it throws, nothing stays changed.
  void editImages(const std::string& label, const std::function<void(Sprite&)>& edit);
  ImageRef duplicateImage(ImageRef image);
  // Refused with a SpriteError naming the first use while a subframe shows it.
  void removeImage(ImageRef image);
  int64_t removeUnusedImages();
  std::vector<ImageUse> imageUses(ImageRef image) const;
  // Goes to the first subframe after the current one (in document order,
  // around to the start) that shows `image`, chosen in the subframe list;
  // false when no subframe shows it.
  bool showNextUse(ImageRef image);
  // The image list's label of texture `texture`: "#3 \u00b7 5 uses".
  std::string imageLabel(int64_t texture);
  // The texture index of the image the current subframe shows; -1 when no
  // subframe is chosen or its image does not exist.
  int currentImage() const;

  // ---- how the view shows the document --------------------------------------
  // The window's state, not the document's: never saved with it nor undone.
  const ViewOptions& viewOptions() const { return viewOptions_; }
  // std::invalid_argument, changing nothing, for onion skin counts outside
  // 0..kMaxOnionFrames.
  void setViewOptions(const ViewOptions& options);
  void setOnionSkin(bool on, int before, int after);
  void setSmoothScaling(bool on);
  void setViewBackground(const ViewBackground& background);

  // ---- playback ---------------------------------------------------------------------
  // Each frame stays for its own duration divided by the speed; due times
  // count from the start, so a late tick does not delay the frames after it.
  const bool& animating() const { return play_.animating; }
  const bool& loop() const { return play_.loop; }
  // Whether playback returns to frame 1 after the last (Once or Loop; a
  // ping-pong stays one).
  void setLoop(bool on);
  // Play (loop false) or Loop play from frame 1; nothing while playing.
  void play(bool loop, long long now);
  // Play, Loop play or Ping-pong play from frame 1; nothing while playing.
  void play(PlaybackMode mode, long long now);
  bool pingpong() const { return play_.animating && play_.clock.mode() == PlaybackMode::PingPong; }
  void stopAnim();
  // Space: Stop while playing, else Loop play (a run of key moves ends).
  void togglePlayback(long long now);
  // The playback clock says the current frame's time is up (the timer is
  // armed for nextFrameDue()): the frame whose time it is, or the end.
  // Goes on from the frame the position names, however it got there.
  void tick(long long now);
  // When the current frame's time ends (meaningful while animating).
  long long nextFrameDue() const { return play_.nextFrameDue; }
  // One of kPlaybackSpeeds (std::invalid_argument otherwise); a change
  // holds from the next frame on.
  double playbackSpeed() const { return play_.speed; }
  void setPlaybackSpeed(double speed);

  // ---- keys of the view and lists ----------------------------------------------
  // Another frame, wrapping at the ends, or the first or last one.
  void previousFrame();
  void nextFrame();
  void firstFrame();
  void lastFrame();
  // Moves the current subframe by (dx, dy) sprite pixels at time `now`.
  // Moves of one subframe less than kKeyRunGapMs apart are one undo step,
  // kept open between them; every other step, undo, redo, save, drag or
  // document change closes it first, and so does endKeyStep().
  void nudgeSubframe(int dx, int dy, long long now);
  void endKeyStep();
  bool keyStepOpen() const { return gestures_.keyStep; }

  // ---- recovery copy -----------------------------------------------------------
  // When a copy of unsaved work is next due, in milliseconds from `now`;
  // none when there is nothing to copy (an old copy is then removed).
  std::optional<long long> recoveryDue(long long now);
  // Writes the copy when due; gives when to try again, if ever.
  std::optional<long long> writeRecoveryCopy(long long now);
  // At the end: unsaved work nobody decided about stays in the copy.
  void closeRecovery(bool decided);
  RecoveryStore* recovery() { return doc_.recovery.get(); }

 private:
  // setDocument; with `file`, the document was read from it and its
  // history begins anew, as saved.
  bool installDocument(std::shared_ptr<Sprite> document, const std::function<bool()>& mayReplace,
                       const std::string* file);
  Sprite& historySprite();
  void showNewDocument();
  void showNoDocument();
  void showRestored(bool imagesChanged);
  void showRow(int row);
  void refreshStructure();
  void documentStateChanged();
  void release(Sprite& document);
  void retire(std::shared_ptr<Sprite> document, DocumentHistory::Steps steps);
  // Closes the steps held open between events (a drag, a run of key moves).
  void closeHeldSteps();
  void goToFrame(int number);
  int64_t durationOf(int frame) const;

  SessionObserver& observer_;
  DocumentState doc_;
  Position pos_;
  ListPresentation lists_;
  Gestures gestures_;
  PlaybackState play_;
  ImageUsage imageUsage_;  // use counts of the images, for their labels
  ViewOptions viewOptions_;
};

}  // namespace qorl
