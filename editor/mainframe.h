// The editor's main window: toolbar, lists, menus, the display window with
// the view, and every command the editor offers on the current document.
#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/editor_host.h"
#include "editor/glcanvas.h"
#include "editor/image_list_host.h"
#include "editor/remembered_windows.h"
#include "editor/start_up.h"
#include "model/document_history.h"
#include "model/sprite.h"
#include "model/value.h"
#include "session/command_registry.h"
#include "session/editor_session.h"
#include "session/remembered_state.h"
#include "session/view_options.h"

class wxCloseEvent;
class wxListCtrl;
class wxListEvent;
class wxMenu;
class wxMenuBar;
class wxSlider;
class wxSpinCtrl;
class wxSpinEvent;
class wxSplitterWindow;
class wxToolBar;
class wxScrollEvent;
class qorlImageList;

namespace qorl {
namespace editor {
class EditorKeys;
}
struct PluginModule;  // a discovered plugin (pluginhost/)
using PluginList = std::vector<std::shared_ptr<PluginModule>>;
namespace plugins {
struct PluginRoots;
enum class PluginKind;
}  // namespace plugins
}  // namespace qorl

// Screen position of the main window; the display window sits to its right
// and the image list dialog below it.
constexpr int posx = 50;
constexpr int posy = 50;

// The main window's windows and timer, from the registry's range for them
// (session/command_ids.h), so that none can equal a command's id.
constexpr wxWindowID wxID_QORLMAINFRAME = qorl::ID_WINDOW_FIRST;
constexpr wxWindowID wxID_QORLMAINFRAMESPLITTERWINDOW1 = qorl::ID_WINDOW_FIRST + 1;
constexpr wxWindowID wxID_QORLMAINFRAMESPLITWINDOW = qorl::ID_WINDOW_FIRST + 2;
constexpr wxWindowID wxID_QORLMAINFRAMESTATUSBAR = qorl::ID_WINDOW_FIRST + 3;
constexpr wxWindowID wxID_QORLMAINFRAMETOOLBAR = qorl::ID_WINDOW_FIRST + 4;
constexpr wxWindowID wxID_SPIN = qorl::ID_WINDOW_FIRST + 5;
constexpr wxWindowID wxID_SLIDER = qorl::ID_WINDOW_FIRST + 6;
constexpr wxWindowID ID_Timer = qorl::ID_WINDOW_FIRST + 7;
constexpr wxWindowID ID_SUBFRAMES = qorl::ID_WINDOW_FIRST + 8;
constexpr wxWindowID ID_PARAMS = qorl::ID_WINDOW_FIRST + 9;
constexpr wxWindowID ID_IMAGE_LIST = qorl::ID_WINDOW_FIRST + 10;
constexpr wxWindowID ID_LARC = qorl::ID_WINDOW_FIRST + 11;

class qorlMainFrame : public wxFrame, public qorlGLMediator, private qorl::SessionObserver {
 public:
  // Discovers the plugins of the working directory and those beside the
  // executable; tests name the plugin directories themselves.
  explicit qorlMainFrame(wxWindow* parent);
  qorlMainFrame(wxWindow* parent, const qorl::plugins::PluginRoots& pluginRoots);
  ~qorlMainFrame() override;

  // The document, its history, the position and playback: every change
  // goes through the session, and the window shows what it hears from it.
  qorl::EditorSession session;

  // ---- shared state, as the session holds it -------------------------------
  const std::shared_ptr<qorl::Sprite>& sprite;  // null while no document is open
  const bool& loop;
  const bool& animating;
  const int& currentParams;  // row of lsubframes shown in lparams; 0 = "Frame info"
  const qorl::DocumentHistory& history;
  const std::string& documentPath;  // the document's file; empty for none
  const int& mx;                    // last pointer position on the view, for dragging
  const int& my;
  qorl::PluginList importplugins;
  qorl::PluginList exportplugins;
  qorl::PluginList toolplugins;
  int lastplug = -1;  // id of the plugin command run last

  wxToolBar* toolbar = nullptr;
  wxSpinCtrl* animspin = nullptr;   // shows the current animation, counted from 1
  wxSlider* frameslider = nullptr;  // shows the current frame, counted from 1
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
  // Field 0 shows help and messages; this one the document's name and mark.
  static constexpr int kDocumentStatusField = 1;
  wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) override;

  // ---- showing the document ----------------------------------------------
  void draw() override;
  void updateDisplay();
  // Shows the display window again (restored, in front) after it was
  // closed or minimised; Ctrl+D on the main window.
  void showDisplay(wxCommandEvent& event);

  // ---- commands (session/command_registry.h) -------------------------------
  // Runs `command` as choosing it does (image commands on `image`); false
  // when it cannot run now. Every menu entry, tool, key and handler below
  // comes here.
  bool runCommand(const qorl::Command& command, int image = -1);
  bool runCommand(std::string_view name) { return runCommand(*qorl::findCommand(name)); }
  // What commands ask of the window: dialogs, the view, plugins.
  qorl::editor::EditorHost host{*this};

  // ---- animation structure (Edit menu): forwarders into the registry -------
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
  // The playback clock's tick: the frame whose time it is, the timer armed
  // for the next.
  void playbackTick();
  void animspinevent(wxSpinEvent& event);
  void frameslidevent(wxScrollEvent& event);
  // Opens `filename` as Open does once the view has first been drawn (its GL
  // context exists from then on); a failure is printed and leaves the editor
  // without a document. For the file named on the command line.
  void openAtStart(const std::string& filename);
  // The file dialogs; false when the user cancels. Virtual so that tests can
  // answer in place of the user.
  bool askOpenPath(std::string& path) override;
  bool askSavePath(std::string& path) override;
  // "Save changes to NAME?" with Save, Discard and Cancel (answered from
  // qorl.queue_dialog_answers while answers are queued).
  qorl::SaveChanges askSaveChanges(const std::string& name) override;
  // Makes `document` current (EditorSession::setDocument).
  bool setDocument(std::shared_ptr<qorl::Sprite> document, const std::function<bool()>& mayReplace = {});
  // Drops the current document (and its textures): the window shows none.
  void closeDocument();

  // ---- the View menu's state (the session's) -------------------------------
  const qorl::ViewOptions& viewOptions;
  // std::invalid_argument for a count outside 0..kMaxOnionFrames.
  void setOnionSkin(bool on, int before, int after) { session.setOnionSkin(on, before, after); }
  void setSmoothScaling(bool on) { session.setSmoothScaling(on); }
  void setViewBackground(const qorl::ViewBackground& background) { session.setViewBackground(background); }
  void setViewZoom(double zoom);

  // ---- File menu: the rest ------------------------------------------------
  void saveAs(wxCommandEvent& event);      // 103: the Save dialog
  void closeFile(wxCommandEvent& event);   // 104: asks before unsaved changes go
  void importFile(wxCommandEvent& event);  // 105: an importer chosen by name
  void exportFile(wxCommandEvent& event);  // 106: an exporter chosen by name
  void quit(wxCommandEvent& event);        // 107: closes the window, asking first
  // The main window's close button, Quit and the system's close request.
  void closeWindow(wxCloseEvent& event);

  // ---- undo history and unsaved changes -----------------------------------
  bool canUndo() const { return session.canUndo(); }
  bool canRedo() const { return session.canRedo(); }
  bool modified() { return session.modified(); }
  void recordChanges(const std::string& label) { session.recordChanges(label); }
  // The name the status bar and the prompt give the document.
  std::string documentName() const { return session.documentName(); }

  // ---- crash recovery -----------------------------------------------------
  // Offers, once the view has first been drawn, the copies of unsaved work
  // that ended editors left behind (the application asks for this).
  void offerRecoveryAtStart();

  // ---- image list dialog --------------------------------------------------
  void updateImageDialog();
  void imageSelect(int id);
  // Makes the image list ahead of the first document, hidden, so that the
  // first Open only shows it (the application does this once the window
  // is drawn).
  void prepareImageList();

  // ---- images ---------------------------------------------------------------
  // The image the Images menu acts on: the image list's choice, else the
  // current subframe's texture index; -1 when there is none.
  int chosenImage();
  // Dropped files (session/image_commands.h).
  bool dropFiles(const std::vector<std::string>& paths);
  // A thumbnail's label, "#3 · 5 uses", and its context menu (shown over
  // `window` at `where`, in its coordinates).
  std::string imageLabel(size_t textureIndex);  // UTF-8
  void showImageContextMenu(wxWindow* window, int textureIndex, const wxPoint& where);

  // ---- plugins ------------------------------------------------------------
  void pluginmenu(wxCommandEvent& event);
  void pluginmenuRepeat(wxCommandEvent& event);
  void helpmenu(wxCommandEvent& event);
  void reload(wxCommandEvent& event);
  // The list of discovered plugins of a kind.
  qorl::PluginList& pluginsOf(qorl::plugins::PluginKind kind);

  // ---- current position ---------------------------------------------------
  // The current frame record, or null when the position is outside the lists.
  qorl::Value* currentFrame() { return session.currentFrame(); }
  // Gives the frame slider the toolbar's room left after the other tools
  // (within limits), so that it stays in reach at any window width.
  void fitFrameSlider();

  // ---- what the editor remembers between runs ----------------------------
  // File > Open Recent's documents, newest first.
  const std::vector<std::string>& recentFiles() const { return remembered_.recentFiles(); }
  // Opens the chosen recent document as Open does; one that is gone is
  // taken off the list, with a message.
  void openRecent(wxCommandEvent& event);
  wxMenu* recentMenu = nullptr;  // File > Open Recent

  // Called (once, after the repaint finished) when the view has drawn for the
  // first time; start-up measurement and the end-to-end test hook onto it.
  std::function<void()> onFirstPaint;

 private:
  // What the session says changed, shown in the controls.
  void positionChanged() override;
  void subframeListChanged() override;
  void selectionMoved(int from, int to) override;
  void paramsChanged() override;
  void displayChanged() override { updateDisplay(); }
  void imagesChanged() override;  // the image list shows the images again
  void documentStateChanged() override;
  void playbackChanged() override;
  void playbackSpeedChanged() override;
  void armPlaybackTimer();
  void documentShown() override { showDisplayWindow(false); }
  void viewOptionsChanged() override;
  void prepareDrawing(qorl::Sprite& document) override;
  void releaseDrawing(qorl::Sprite& document) override;
  void runSoon(std::function<void()> work) override;

  void buildToolbar();
  void setUpFileDrops();

 public:
  void showDisplayWindow(bool inFront);

 private:
  void scheduleRecoveryCopy();
  bool firstPaintSeen_ = false;
  bool showingLists_ = false;  // selection events of the window's own making
  // The range given to the slider (which reads back 1..2 for 1..1).
  std::pair<int, int> sliderRange_{0, 0};
  wxTimer recoveryTimer_;

  // What the editor remembers between runs (editor/remembered_windows.h),
  // the image list's life and the work after the first repaint.
  void storeWindowPlaces();  // with the view options, then saved
  qorl::RememberedState remembered_{qorl::EditorSettings::defaultPath(),
                                    qorl::editor::rememberedSurroundings(*this)};
  qorl::editor::ImageListHost imageList_{*this, remembered_};
  qorl::editor::StartUpWork startUp_{*this, session};
  int statusNameWidth_ = -1;                        // the width of the status bar's document field
  std::unique_ptr<qorl::editor::EditorKeys> keys_;  // the view's and lists' keys
};

// The main window unit's factory, as the application calls it.
qorlMainFrame* create(wxWindow* parent);
