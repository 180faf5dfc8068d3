// The editor's main window: toolbar, lists, menus, the display window with
// the view, and every command the editor offers on the current document.
#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/glcanvas.h"
#include "model/document_history.h"
#include "model/sprite.h"
#include "model/value.h"

class wxCloseEvent;
class wxListCtrl;
class wxListEvent;
class wxMenuBar;
class wxSlider;
class wxSpinCtrl;
class wxSpinEvent;
class wxSplitterWindow;
class wxToolBar;
class wxScrollEvent;
class qorlImageList;

namespace qorl {
struct PluginModule;  // a discovered plugin (pluginhost/)
using PluginList = std::vector<std::shared_ptr<PluginModule>>;
namespace plugins {
struct PluginRoots;
}
class RecoveryStore;
namespace ui {
enum class SaveChanges;  // editor/dialogs.h
}
}  // namespace qorl

// Screen position of the main window; the display window sits to its right
// and the image list dialog below it.
constexpr int posx = 50;
constexpr int posy = 50;

// Twelve fresh ids, drawn in this order when the program loads.
extern const wxWindowID wxID_QORLMAINFRAME;
extern const wxWindowID wxID_QORLMAINFRAMESPLITTERWINDOW1;
extern const wxWindowID wxID_QORLMAINFRAMESPLITWINDOW;
extern const wxWindowID wxID_QORLMAINFRAMESTATUSBAR;
extern const wxWindowID wxID_QORLMAINFRAMETOOLBAR;
extern const wxWindowID wxID_SPIN;
extern const wxWindowID wxID_SLIDER;
extern const wxWindowID ID_Timer;
extern const wxWindowID ID_SUBFRAMES;
extern const wxWindowID ID_PARAMS;
extern const wxWindowID ID_IMAGE_LIST;
extern const wxWindowID ID_LARC;

class qorlMainFrame : public wxFrame, public qorlGLMediator {
 public:
  // Discovers the plugins of the working directory and those beside the
  // executable; tests name the plugin directories themselves.
  explicit qorlMainFrame(wxWindow* parent);
  qorlMainFrame(wxWindow* parent, const qorl::plugins::PluginRoots& pluginRoots);
  ~qorlMainFrame() override;

  // ---- shared state -------------------------------------------------------
  std::shared_ptr<qorl::Sprite> sprite;  // null while no document is open
  bool loop = true;
  bool animating = false;
  int currentParams = -1;  // row of lsubframes shown in lparams; 0 = "Frame info"
  int mx = 0;              // last pointer position on the view, for dragging
  int my = 0;
  qorl::PluginList importplugins;
  qorl::PluginList exportplugins;
  qorl::PluginList toolplugins;
  int lastplug = -1;  // id of the plugin command run last

  wxToolBar* toolbar = nullptr;
  wxSpinCtrl* animspin = nullptr;   // current animation, counted from 1
  wxSlider* frameslider = nullptr;  // current frame, counted from 1
  wxSplitterWindow* subsplitwindow = nullptr;
  qorlGLCanvas* glcanvas = nullptr;  // lives in the "Display" window
  wxListCtrl* lparams = nullptr;
  wxListCtrl* lsubframes = nullptr;
  wxTimer timer;  // playback clock, id ID_Timer
  wxMenuBar* menubar = nullptr;
  qorlImageList* dialog = nullptr;
  std::vector<wxWindowID> bmpid;  // thumbnail ids, in image order

  // ---- construction -------------------------------------------------------
  void _init_ctrls(wxWindow* prnt);
  void _init_utils();
  void init_ctrls(wxWindow* parent);

  // ---- showing the document ----------------------------------------------
  void draw() override;
  void updateDisplay();
  // Shows the display window again (restored, in front) after it was
  // closed or minimised; Ctrl+D on the main window.
  void showDisplay(wxCommandEvent& event);

  // ---- animation structure (Edit menu) -----------------------------------
  void addAnim(wxCommandEvent& event);
  void copyAnim(wxCommandEvent& event);
  void delAnim(wxCommandEvent& event);
  void switchAnim(wxCommandEvent& event);
  void reverseAnim(wxCommandEvent& event);
  void addFrame(wxCommandEvent& event);
  void copyFrame(wxCommandEvent& event);
  void delFrame(wxCommandEvent& event);
  void addSubframe(wxCommandEvent& event);
  void copySubframe(wxCommandEvent& event);
  void delSubframe(wxCommandEvent& event);
  void menuMoveForward(wxCommandEvent& event);
  void menuMoveBackward(wxCommandEvent& event);

  // ---- subframe parameters and dragging ----------------------------------
  void updateLists();
  void selectSubframe(wxListEvent& event);
  void updateParams(int i);
  void setExtraX(const qorl::Value& extraX);
  void setExtraY(const qorl::Value& extraY);
  void setSubValue(const std::string& name, const qorl::Value& value, int64_t subframe);
  void editParams(wxListEvent& event);
  // An in-place edit of the value in `row` of the parameter list, as typed;
  // true when a value was stored.
  bool editParamText(long row, const std::string& text);
  void mouseDown(wxMouseEvent& event) override;
  void mouseUp(wxMouseEvent& event) override;
  void mouseMove(wxMouseEvent& event) override;
  void reportError(const char* where) noexcept override;
  void update();
  void moveForward(wxCommandEvent& event);
  void moveBackward(wxCommandEvent& event);
  void moveFront(wxCommandEvent& event);
  void moveBack(wxCommandEvent& event);

  // ---- documents and playback --------------------------------------------
  void toolbarevent(wxCommandEvent& event);
  void stopAnim();
  void loadFile(const std::string& filename);
  // Writes the document through the document writer, which replaces the file
  // atomically (a failure leaves an existing file as it was). Does nothing
  // and returns false while no document is open; throws when the write fails.
  bool saveFile(const std::string& filename);
  void initSprite();
  void Notify(wxTimerEvent& event);
  void animspinevent(wxSpinEvent& event);
  void frameslidevent(wxScrollEvent& event);
  // Open and Save as the user runs them: stop playback (Open), ask for a
  // path, then loadFile/saveFile.
  void openWithDialog();
  // True when the document was written.
  bool saveWithDialog();
  // Opens `filename` as Open does once the view has first been drawn (its GL
  // context exists from then on); a failure is printed and leaves the editor
  // without a document. For the file named on the command line.
  void openAtStart(const std::string& filename);
  // The file dialogs; false when the user cancels. Virtual so that tests can
  // answer in place of the user.
  virtual bool askOpenPath(std::string& path);
  virtual bool askSavePath(std::string& path);
  // "Save changes to NAME?" with Save, Discard and Cancel (answered from
  // qorl.queue_dialog_answers while answers are queued).
  virtual qorl::ui::SaveChanges askSaveChanges(const std::string& name);
  // Makes `document` the current one: checks it and builds its textures
  // first, so that on any failure the current document, its textures and
  // every control stay as they were (the error is thrown). `mayReplace`,
  // when given, is asked once the document has passed those checks; when it
  // says no, nothing changes and the result is false.
  bool setDocument(std::shared_ptr<qorl::Sprite> document, const std::function<bool()>& mayReplace = {});
  // Drops the current document (and its textures): the window shows none.
  void closeDocument();

  // ---- File menu: the rest ------------------------------------------------
  void saveAs(wxCommandEvent& event);      // 103: the Save dialog
  void closeFile(wxCommandEvent& event);   // 104: asks before unsaved changes go
  void importFile(wxCommandEvent& event);  // 105: an importer chosen by name
  void exportFile(wxCommandEvent& event);  // 106: an exporter chosen by name
  void quit(wxCommandEvent& event);        // 107: closes the window, asking first
  // The main window's close button, Quit and the system's close request.
  void closeWindow(wxCloseEvent& event);

  // ---- undo history and unsaved changes -----------------------------------
  // Edit > Undo, Edit > Redo.
  void undo(wxCommandEvent& event);
  void redo(wxCommandEvent& event);
  bool canUndo() const { return history.canUndo(); }
  bool canRedo() const { return history.canRedo(); }
  // Whether the document differs from the state last opened or saved
  // (changes made outside any step, by a script, are recorded first).
  bool modified();
  // Records changes made outside any step as one step named `label`.
  void recordChanges(const std::string& label);
  // Runs `body` as one undo step named `label` (inside another step it joins
  // that one). When `body` throws, what it did stays as the step, or with
  // rollBackOnError the document is put back as it was; the error goes on.
  void runStep(const std::string& label, const std::function<void()>& body, bool rollBackOnError = false);
  // Opening and closing a step by hand (a plugin's undoStep block, a drag);
  // endStep(false) rolls the step's changes back.
  void beginStep(const std::string& label);
  void endStep(bool keep = true);
  // Asks "Save changes to NAME?" when the document is modified: true when
  // the caller may go on (saved, discarded or nothing to save).
  bool confirmDiscard();
  // The name the status bar and the prompt give the document.
  std::string documentName() const;
  // Shows the undo state: the status bar's file name and modified mark, the
  // Undo and Redo entries, and the recovery copy's schedule.
  void refreshDocumentState();

  // ---- crash recovery -----------------------------------------------------
  // Offers, once the view has first been drawn, the copies of unsaved work
  // that ended editors left behind (the application asks for this).
  void offerRecoveryAtStart();
  // Writes or removes the recovery copy as the document's state asks.
  void updateRecoveryCopy();

  qorl::DocumentHistory history;
  // The file the document was opened from or last saved to; empty for none.
  std::string documentPath;

  // ---- image list dialog --------------------------------------------------
  void updateImageDialog();
  void imageSelect(int id);

  // ---- plugins ------------------------------------------------------------
  void pluginmenu(wxCommandEvent& event);
  void pluginmenuRepeat(wxCommandEvent& event);
  void helpmenu(wxCommandEvent& event);
  void reload(wxCommandEvent& event);

  // ---- current position, as the controls hold it -------------------------
  int currentAnimIndex() const;   // animspin value - 1
  int currentFrameIndex() const;  // frameslider value - 1
  // The current frame record, or null when the position is outside the lists.
  qorl::Value* currentFrame();
  // Gives the frame slider the range first..last. A GTK slider cannot hold a
  // single value (it widens first..first to first..first+1), so a slider
  // whose range is one value is disabled: the user can never pick a frame
  // past it.
  void setFrameRange(int first, int last);
  // Gives the frame slider the toolbar's room left after the other tools
  // (within limits), so that it stays in reach at any window width.
  void fitFrameSlider();

  // Called (once, after the repaint finished) when the view has drawn for the
  // first time; start-up measurement and the end-to-end test hook onto it.
  std::function<void()> onFirstPaint;

 private:
  void buildToolbar();
  // After a structure edit: the lists for the current frame, then the view.
  void refreshStructure();
  // The current subframe's index in the current frame, or -1 when no
  // subframe is chosen ("Frame info", nothing shown, or a frame without
  // subframes).
  int currentSubframeIndex();
  // Moves the subframe list's selection from row `from` to row `to` and
  // shows its values.
  void moveSubframeSelection(int from, int to);
  void buildMenus();
  void showNewDocument();  // controls, lists and view for the new `sprite`
  void showNoDocument();   // controls, lists and view with no document
  void showDisplayWindow(bool inFront);
  void startUp();  // after the first repaint: recovery offer, start file
  void offerRecovery();
  void scheduleRecoveryCopy();
  void openDocument(const std::string& filename);  // loadFile without asking
  // Controls, lists, view and (when images changed) textures and image list
  // after undo, redo or a roll-back; the current animation and frame stay
  // where they still exist.
  void showRestoredDocument(bool imagesChanged);
  void endDrag();
  qorl::Sprite& historySprite();  // the document, or an empty one when none
  bool firstPaintSeen_ = false;
  std::string startFile_;  // opened after the first repaint; empty for none
  bool offerRecovery_ = false;
  bool dragStep_ = false;  // a drag's step is open (mouse down to up)
  std::unique_ptr<qorl::RecoveryStore> recovery_;
  wxTimer recoveryTimer_;
  uint64_t recoveryState_ = 0;       // history state the copy holds
  long long lastRecoveryWrite_ = 0;  // milliseconds, wxGetLocalTimeMillis
};

// The main window unit's factory, as the application calls it.
qorlMainFrame* create(wxWindow* parent);
