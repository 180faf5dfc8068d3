#include "editor/mainframe.h"

#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/time.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <utility>

#include "editor/command_menus.h"
#include "editor/document_status_bar.h"
#include "editor/editor_keys.h"
#include "editor/handler_guard.h"
#include "editor/qorl_module.h"
#include "editor/view_picture.h"
#include "format/recovery_store.h"
#include "pluginhost/discovery.h"
#include "pluginhost/plugin_call.h"
#include "pluginhost/plugin_module.h"
#include "render/drawing.h"

using qorl::editor::guarded;

qorlMainFrame* create(wxWindow* parent) { return new qorlMainFrame(parent); }

qorlMainFrame::qorlMainFrame(wxWindow* parent) : qorlMainFrame(parent, qorl::plugins::defaultPluginRoots()) {}

qorlMainFrame::qorlMainFrame(wxWindow* parent, const qorl::plugins::PluginRoots& pluginRoots)
    : session(*this, std::make_unique<qorl::RecoveryStore>()),
      sprite(session.document()),
      loop(session.loop()),
      animating(session.animating()),
      currentParams(session.row()),
      history(session.history()),
      documentPath(session.path()),
      mx(session.pointerX()),
      my(session.pointerY()),
      viewOptions(session.viewOptions()) {
  // A plugin that fails shows its error in the status bar of the main window.
  qorl::plugins::setStatusSink([](const std::string& line) {
    if (qorlMainFrame* frame = qorl::editor::liveMainWindow()) frame->SetStatusText(wxString::FromUTF8(line));
  });
  // Plugins run their top-level code before any window exists.
  if (Py_IsInitialized()) {
    qorl::plugins::PluginLists found = qorl::plugins::discoverPlugins(pluginRoots);
    importplugins = std::move(found.importplugins);
    exportplugins = std::move(found.exportplugins);
    toolplugins = std::move(found.toolplugins);
  }
  _init_ctrls(parent);
  init_ctrls(parent);
  qorl::editor::restoreRemembered(*this, remembered_);
  setUpFileDrops();
  qorl::editor::mainWindowCreated(this);
}

qorlMainFrame::~qorlMainFrame() {
  qorl::editor::mainWindowDestroyed(this);
  timer.Stop();
  recoveryTimer_.Stop();
  // The textures belong to the view's context, which goes with the display
  // window after this; free them while it can still be made current.
  qorl::editor::runGuarded("closing the main window", [this] {
    if (sprite && glcanvas && glcanvas->MakeCurrent()) qorl::releaseDrawing(*sprite);
  });
}

void qorlMainFrame::_init_ctrls(wxWindow* prnt) {
  Create(prnt, wxID_QORLMAINFRAME, "qorl all-in-one editor", wxPoint(posx, posy), wxSize(400, 400),
         wxDEFAULT_FRAME_STYLE, "qorlMainFrame");
  _init_utils();
  toolbar = new wxToolBar(this, wxID_QORLMAINFRAMETOOLBAR, wxDefaultPosition, wxDefaultSize,
                          wxTB_FLAT | wxTB_HORIZONTAL | wxNO_BORDER, "toolbar");
}

void qorlMainFrame::_init_utils() {}

wxStatusBar* qorlMainFrame::OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) {
  auto* bar = new qorlDocumentStatusBar(this, id, style, name, kDocumentStatusField);
  bar->SetFieldsCount(number);
  return bar;
}

void qorlMainFrame::init_ctrls(wxWindow* /*parent*/) {
  CreateStatusBar(2);
  const int widths[] = {-3, -2};
  SetStatusWidths(2, widths);
  SetToolBar(toolbar);
  buildToolbar();

  subsplitwindow =
      new wxSplitterWindow(this, wxID_QORLMAINFRAMESPLITTERWINDOW1, wxDefaultPosition, wxDefaultSize,
                           wxSP_BORDER | wxSIMPLE_BORDER | wxSP_3D, "subsplitwindow");
  subsplitwindow->Enable(true);

  // The view lives in a window of its own. Closing that window only hides
  // it: the main window keeps drawing into the view for its whole life.
  auto* display = new wxFrame(this, wxID_ANY, "Display", wxPoint(posx + 400, posy + 0), wxSize(400, 400));
  glcanvas = new qorlGLCanvas(display, this);
  display->Bind(wxEVT_CLOSE_WINDOW, [display](wxCloseEvent& event) {
    if (event.CanVeto()) {
      event.Veto();
      display->Hide();
    } else {
      event.Skip();
    }
  });
  display->Show(true);

  lparams = new wxListCtrl(subsplitwindow, ID_PARAMS, wxDefaultPosition, wxDefaultSize,
                           wxLC_REPORT | wxLC_EDIT_LABELS | wxSUNKEN_BORDER);
  lparams->InsertColumn(0, "Value");
  lparams->InsertColumn(1, "Descr.");

  // wxWidgets 3.2 needs exactly one view mode (without one it asserts and
  // cannot lay rows out); a plain list of labels is what the rows need.
  lsubframes = new wxListCtrl(subsplitwindow, ID_SUBFRAMES, wxDefaultPosition, wxDefaultSize,
                              wxSUNKEN_BORDER | wxLC_NO_HEADER | wxLC_LIST);
  Bind(wxEVT_LIST_ITEM_SELECTED, guarded(this, &qorlMainFrame::selectSubframe, "selectSubframe"),
       ID_SUBFRAMES);
  Bind(wxEVT_LIST_END_LABEL_EDIT, guarded(this, &qorlMainFrame::editParams, "editParams"), ID_PARAMS);
  subsplitwindow->SplitVertically(lsubframes, lparams, 150);

  timer.SetOwner(this, ID_Timer);
  Bind(wxEVT_TIMER, guarded(this, &qorlMainFrame::Notify, "Notify"), ID_Timer);

  menubar = qorl::editor::buildMenuBar(*this);
  SetMenuBar(menubar);
  // The view's window has no menus: the main window's shortcuts work there
  // too, so that Ctrl+Z or Ctrl+K need no click on the main window first.
  qorl::editor::shareMenuShortcuts(*menubar, *display, *this);
  keys_ = std::make_unique<qorl::editor::EditorKeys>(*this);

  dialog = nullptr;

  Bind(wxEVT_CLOSE_WINDOW, guarded(this, &qorlMainFrame::closeWindow, "closeWindow"));
  recoveryTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    qorl::editor::runGuarded("recovery copy", [this] {
      if (auto due = session.writeRecoveryCopy(wxGetLocalTimeMillis().GetValue()))
        recoveryTimer_.StartOnce(static_cast<int>(*due));
    });
  });
  documentStateChanged();

  qorl::editor::bindWindowShortcuts(*this, *this);

  toolbar->Realize();
  // The slider's room is known once the toolbar is laid out, and changes
  // with the window's width and the spin control's (wider for more digits).
  auto refit = [this](wxSizeEvent& event) {
    event.Skip();
    CallAfter([this] { qorl::editor::runGuarded("fitting the toolbar", [this] { fitFrameSlider(); }); });
  };
  toolbar->Bind(wxEVT_SIZE, refit);
  animspin->Bind(wxEVT_SIZE, refit);
}

namespace {

// The toolbar fits a 400-pixel window: no tool has a text label (so the
// text style would only widen every tool), the spin control keeps the width
// it asks for (wider only when the toolkit needs room for more digits), and
// the slider takes what the others leave, up to its own width; the small
// lower limit keeps it inside the window even beside a three-digit spin.
constexpr int kSpinWidth = 50;
constexpr int kSliderWidth = 200;
constexpr int kSliderMinWidth = 48;

// GTK's theme gives a spin control's two buttons and its entry so much
// padding that it comes out far wider than asked for; this one keeps to
// its requested width.
class CompactSpinCtrl : public wxSpinCtrl {
 public:
  template <class... Args>
  explicit CompactSpinCtrl(Args&&... args) : wxSpinCtrl(std::forward<Args>(args)...) {
#ifdef __WXGTK3__
    GTKApplyCssStyle(
        "spinbutton button { padding: 0; min-width: 12px; }"
        " spinbutton entry { min-width: 0; padding-left: 2px; padding-right: 2px; }");
#endif
  }
};

}  // namespace

void qorlMainFrame::fitFrameSlider() {
  if (!toolbar || !frameslider) return;
  const int room = toolbar->GetClientSize().x - frameslider->GetPosition().x - 4;
  const int width = std::clamp(room, kSliderMinWidth, kSliderWidth);
  if (width == frameslider->GetSize().x) return;
  frameslider->SetMinSize(wxSize(width, -1));
  frameslider->SetSize(wxSize(width, -1));
  toolbar->Realize();
}

// The registry's tools, then the animation spin control and the frame slider.
void qorlMainFrame::buildToolbar() {
  qorl::editor::addToolbarTools(*this, toolbar);
  toolbar->AddSeparator();
  animspin = new CompactSpinCtrl(toolbar, wxID_SPIN, "0", wxDefaultPosition, wxSize(kSpinWidth, -1),
                                 wxSP_ARROW_KEYS, 0, 0, 0);
  animspin->SetToolTip("Current animation");
  Bind(wxEVT_SPINCTRL, guarded(this, &qorlMainFrame::animspinevent, "animspinevent"), wxID_SPIN);
  toolbar->AddControl(animspin);
  toolbar->AddSeparator();
  // The value only: GTK cannot show a one-value range, and would label the
  // end of 1..1 as "2".
  frameslider = new wxSlider(toolbar, wxID_ANY, 0, 0, 0, wxDefaultPosition, wxSize(kSliderWidth, -1),
                             wxSL_HORIZONTAL | wxSL_VALUE_LABEL | wxSL_AUTOTICKS);
  frameslider->SetToolTip("Current frame");
  frameslider->Enable(false);
  // Every scroll event reaching the window is the slider's.
  auto handler = guarded(this, &qorlMainFrame::frameslidevent, "frameslidevent");
  for (auto type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                    wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                    wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
    Bind(type, handler);
  toolbar->AddControl(frameslider);
}

qorl::PluginList& qorlMainFrame::pluginsOf(qorl::plugins::PluginKind kind) {
  using qorl::plugins::PluginKind;
  return kind == PluginKind::Importer   ? importplugins
         : kind == PluginKind::Exporter ? exportplugins
                                        : toolplugins;
}

void qorlMainFrame::draw() {
  if (!firstPaintSeen_) {
    firstPaintSeen_ = true;
    // Both run once this repaint has finished (and the buffers are swapped),
    // the start-up offers and document first, so that the hook sees them.
    CallAfter([this] { startUp_.run(); });
    if (onFirstPaint) CallAfter([this] { onFirstPaint(); });
  }
  qorl::editor::drawViewPicture(session);
}

void qorlMainFrame::updateDisplay() { glcanvas->Refresh(false); }

void qorlMainFrame::setViewZoom(double zoom) {
  glcanvas->zoom = zoom;
  updateDisplay();
}

void qorlMainFrame::viewOptionsChanged() { qorl::editor::syncMenuChecks(*this); }

void qorlMainFrame::showDisplay(wxCommandEvent&) { runCommand("showDisplay"); }

void qorlMainFrame::showDisplayWindow(bool inFront) {
  auto* display = dynamic_cast<wxTopLevelWindow*>(glcanvas->GetParent());
  if (!display) return;
  if (display->IsIconized()) display->Iconize(false);
  display->Show();
  if (inFront) display->Raise();
}

void qorlMainFrame::reportError(const char* where) noexcept { qorl::editor::reportHandlerError(where); }
