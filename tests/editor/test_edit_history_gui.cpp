// Undo and redo, the modified mark, the question before unsaved changes are
// thrown away, recovery copies and the File menu's commands, on the real main
// window with real plugins (Python modules) and real toolkit events.
#include <pybind11/eval.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "editor/dialogs.h"
#include "editor/imagelist.h"
#include "editor/thumbnail_strip.h"
#include "format/recovery_store.h"
#include "format/sprite_file.h"
#include "model/change_count.h"
#include "pluginhost/plugin_module.h"
#include "session/command_ids.h"
#include "tests/support/document_builder.h"
#include "tests/support/gui_test.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
namespace py = pybind11;
using namespace qorl::test;
using qorl::SaveChanges;
using qorl::Sprite;
using qorl::Value;

namespace {

// Three animations of 3, 2 and 2 frames, two subframes each (the second
// one less red, so that swapping them is a change), two RGBA images.
Sprite walk() {
  Sprite doc = DocumentBuilder()
                   .rgbaImage(1, 1, solidRgba(1, 1, {255, 0, 0, 255}))
                   .rgbaImage(2, 2, solidRgba(2, 2, {0, 0, 255, 255}))
                   .animations({3, 2, 2}, 2)
                   .build();
  for (Value& anim : doc.animations())
    for (Value& f : anim.asList())
      qorl::recordField(qorl::recordField(f, "subframes").asList()[1], "red") = Value(128);
  return doc;
}

// The document's content: its attributes without the texture names the
// drawing keeps among them.
Value stateOf(const Sprite& s) {
  Value state = Value(s.attributesPtr()).deepCopy();
  state.asDict().erase(Value::bytes("textures"));
  state.asDict().erase(Value::bytes("texsize"));
  return state;
}

// A plugin module made from source, as discovery would list it.
std::shared_ptr<qorl::PluginModule> pythonPlugin(const std::string& name, const std::string& source) {
  py::module_ module = py::module_::import("types").attr("ModuleType")(name);
  py::exec(source, module.attr("__dict__"));
  module.attr("name") = name;
  return std::make_shared<qorl::PluginModule>(qorl::PluginModule{module, name});
}

const char* kTool = R"(
type = "tool"
def execute(window, *more):
    sub = window.sprite.animations[1][1]["subframes"][0]
    sub["x"] = 77
    sub["red"] = 10
    window.sprite.animations[0].append(window.sprite.animations[0][0])
    window.update()
)";

const char* kRaisingTool = R"(
type = "tool"
def execute(window, *more):
    window.sprite.animations[1][1]["subframes"][0]["x"] = 99
    del window.sprite.animations[0][1]
    window.sprite.rgbaImages = []
    raise ValueError("half done")
)";

const char* kImporter = R"(
import sprite
type = "importer"
def getSprite(window, *more):
    d = sprite.Sprite()
    d.images = []
    d.nImages = 0
    d.rgbaImages = [(1, 1, b"\x01\x02\x03\xff")]
    d.ntextures = 1
    d.pal = bytes(1024)
    sub = {"x": 5, "y": 6, "imageNum": 0, "direction": 0, "red": 255, "green": 255, "blue": 255,
           "alpha": 255, "scaleX": 1.0, "scaleY": 1.0, "rgba": 1}
    d.animations = [[{"extraX": 1, "extraY": 2, "subframes": [sub]}]]
    return d
)";

const char* kExporter = R"(
type = "exporter"
calls = []
def saveSprite(window, document, *more):
    calls.append(len(document.animations))
)";

// What the controls and lists show.
struct Shown {
  int spin, spinMax, slider, sliderMax;
  std::vector<std::string> subframeRows, paramRows;
  std::vector<long> selected;
  bool operator==(const Shown& o) const {
    return std::tie(spin, spinMax, slider, sliderMax, subframeRows, paramRows, selected) ==
           std::tie(o.spin, o.spinMax, o.slider, o.sliderMax, o.subframeRows, o.paramRows, o.selected);
  }
};

std::ostream& operator<<(std::ostream& out, const Shown& s) {
  out << "spin " << s.spin << "/" << s.spinMax << " slider " << s.slider << "/" << s.sliderMax << " rows";
  for (const auto& r : s.subframeRows) out << " " << r;
  out << " params";
  for (const auto& r : s.paramRows) out << " " << r;
  return out;
}

class History : public testing::Test {
 public:  // the step table's lambdas use the fixture
  void SetUp() override { frame = newFrame(); }
  void TearDown() override {
    if (frame && !gone(frame)) {
      frame->closeDocument();  // and with it any recovery copy
      frame->Destroy();
    }
    pump(20);
  }

  // A shown main window whose view can draw; with `offerRecovery`, as the
  // application starts it.
  static TestFrame* newFrame(bool offerRecovery = false) {
    auto* f = new TestFrame();
    if (offerRecovery) f->offerRecoveryAtStart();
    f->Show();
    EXPECT_TRUE(pumpUntil([&] { return f->glcanvas->MakeCurrent(); }));
    pump(30);
    return f;
  }
  static bool gone(TestFrame* f) { return f->IsBeingDeleted() || wxTheApp->IsScheduledForDestruction(f); }

  // Opens `doc` from a file named walk.sprite and shows animation 2, frame 2.
  void open(const Sprite& doc, bool moveToSecond = true) {
    path = dir.path("walk.sprite");
    qorl::writeSpriteFile(doc, path);
    frame->loadFile(path);
    if (!moveToSecond) return;
    frame->session.setAnimationNumber(2);
    wxSpinEvent spin(wxEVT_SPINCTRL, wxID_SPIN);
    frame->animspinevent(spin);
    frame->session.setFrameNumber(2);
    wxScrollEvent scroll(wxEVT_SCROLL_CHANGED);
    frame->frameslidevent(scroll);
  }

  // A plugin command as its Plugins menu entry runs it (the test's plugins
  // are not in the menus, which were built from discovery).
  void runPlugin(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    frame->pluginmenu(event);
  }

  void plugins() {
    frame->toolplugins = {pythonPlugin("Test tool", kTool), pythonPlugin("Raising tool", kRaisingTool)};
    frame->importplugins = {pythonPlugin("Test importer", kImporter)};
    frame->exportplugins = {pythonPlugin("Test exporter", kExporter)};
  }

  Shown shown() const {
    return Shown{frame->animspin->GetValue(),    frame->animspin->GetMax(),   frame->frameslider->GetValue(),
                 frame->frameslider->GetMax(),   rowTexts(frame->lsubframes), rowTexts(frame->lparams),
                 selectedRows(frame->lsubframes)};
  }
  // The document field's text, checked to fit its field so that it is seen whole.
  std::string status() const {
    wxStatusBar* bar = frame->GetStatusBar();
    wxRect field;
    EXPECT_TRUE(bar->GetFieldRect(1, field));
    // Room beyond the text for the field's padding and the size grip.
    EXPECT_GE(field.width, bar->GetTextExtent(bar->GetStatusText(1)).x + bar->FromDIP(32))
        << bar->GetStatusText(1);
    return std::string(bar->GetStatusText(1).utf8_str());
  }
  bool enabled(int id) const { return frame->menubar->IsEnabled(id); }

  void chooseFrame(int number) {
    frame->session.setFrameNumber(number);
    wxScrollEvent scroll(wxEVT_SCROLL_CHANGED);
    frame->frameslidevent(scroll);
  }
  void chooseRow(long row) {
    for (long r : selectedRows(frame->lsubframes))
      frame->lsubframes->SetItemState(r, 0, wxLIST_STATE_SELECTED);
    frame->lsubframes->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ASSERT_EQ(frame->currentParams, row);
  }

  void editRow(long row, const std::string& text) {
    wxListEvent event(wxEVT_LIST_END_LABEL_EDIT, ID_PARAMS);
    event.SetEventObject(frame->lparams);
    event.m_itemIndex = row;
    event.m_item.SetText(text);
    frame->lparams->GetEventHandler()->ProcessEvent(event);
  }

  // Mouse events as the view receives them.
  void mouse(wxEventType type, int x, int y, bool leftDown) {
    wxMouseEvent event(type);
    event.SetEventObject(frame->glcanvas);
    event.SetPosition(wxPoint(x, y));
    event.m_leftDown = leftDown;
    frame->glcanvas->GetEventHandler()->ProcessEvent(event);
  }
  void drag(int steps) {
    mouse(wxEVT_LEFT_DOWN, 10, 10, true);
    for (int i = 1; i <= steps; ++i) mouse(wxEVT_MOTION, 10 + i, 10 + i / 2, true);
    mouse(wxEVT_LEFT_UP, 10 + steps, 10 + steps / 2, false);
  }

  TempDir dir;
  std::string path;
  // Null once the window is gone (closed windows are deleted when the loop
  // is next idle).
  wxWeakRef<TestFrame> frame;
};

// ---- undo and redo ------------------------------------------------------------

TEST_F(History, EveryKindOfStepIsUndoneAndRedoneWithTheControls) {
  using namespace qorl;
  using namespace qorl::editor;
  struct Step {
    const char* name;
    std::function<void(History&)> run;
    // Where the step starts, after open() has shown animation 2, frame 2.
    std::function<void(History&)> prepare = nullptr;
    // Undo keeps the subframe row the step left when it still exists: the
    // row selected after undoing, for steps that move the selection.
    long rowAfterUndo = -1;
    bool replacesDocument = false;  // its set-up moves to animation 1, frame 1
  };
  auto menu = [](int id) { return [id](History& t) { command(t.frame, id); }; };
  auto chooseRow = [](long row) { return [row](History& t) { t.chooseRow(row); }; };
  std::vector<Step> steps = {
      {"Edit Pos X", [](History& t) { t.editRow(0, " 12 "); }},
      {"Edit Scale Y", [](History& t) { t.editRow(9, "2"); }},
      {"Drag", [](History& t) { t.drag(1000); }},
      {"Select image", [](History& t) { t.frame->imageSelect(t.frame->bmpid.at(1)); }},
      {"Insert a new animation", menu(ID_ADD_ANIM)},
      {"Copy current animation and insert it", menu(ID_COPY_ANIM)},
      {"Delete current animation", menu(ID_DEL_ANIM)},
      {"Switch the current animation and the next one", menu(ID_SWITCH_ANIM)},
      {"Change direction for all image in all frames", menu(ID_REVERSE_ANIM)},
      {"Insert a new frame", menu(ID_ADD_FRAME)},
      {"Copy current frame and insert it", menu(ID_COPY_FRAME)},
      // From frame 1, which stays current after undo as it was before.
      {"Delete current frame", menu(ID_DEL_FRAME), [](History& t) { t.chooseFrame(1); }},
      {"Insert a new subframe", menu(ID_ADD_SUBFRAME)},
      {"Copy current subframe and insert it", menu(ID_COPY_SUBFRAME), chooseRow(2), 1},
      {"Delete current subframe", menu(ID_DEL_SUBFRAME), chooseRow(2), 1},
      {"Move the current subframe forward", menu(ID_MENU_MOVE_FORWARD), chooseRow(2), 1},
      {"Move the current subframe backward", menu(ID_MENU_MOVE_BACKWARD), chooseRow(1), 2},
      {"Test tool", [](History& t) { t.runPlugin(ID_PLUGIN_TOOL_FIRST); }},
      {"Test importer", [](History& t) { t.runPlugin(ID_PLUGIN_IMPORT_FIRST); }, nullptr, -1, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    open(walk());
    plugins();
    if (step.prepare) step.prepare(*this);
    const Value before = stateOf(*frame->sprite);
    const Shown shownBefore = shown();
    EXPECT_FALSE(enabled(wxID_UNDO));
    EXPECT_EQ(status(), "walk.sprite");

    step.run(*this);
    const Value after = stateOf(*frame->sprite);
    if (before == after) {
      ADD_FAILURE() << "the step changed nothing";
      frame->closeDocument();
      continue;
    }
    const Shown shownAfter = shown();
    EXPECT_TRUE(enabled(wxID_UNDO));
    EXPECT_FALSE(enabled(wxID_REDO));
    EXPECT_EQ(frame->history.undoLabel(), step.name);
    EXPECT_EQ(frame->history.undoSteps(), 1u);
    EXPECT_EQ(status(), "walk.sprite (modified)");

    command(frame, wxID_UNDO);
    EXPECT_EQ(stateOf(*frame->sprite), before);
    if (step.replacesDocument) {
      // Animation 1, frame 1 still exist: the controls stay there.
      EXPECT_EQ(std::make_pair(frame->animspin->GetValue(), frame->frameslider->GetValue()),
                std::make_pair(1, 1));
      EXPECT_EQ(std::make_pair(frame->animspin->GetMax(), frame->frameslider->GetMax()),
                std::make_pair(3, 3));
    } else if (step.rowAfterUndo >= 0) {
      Shown expected = shownBefore;
      expected.selected = {step.rowAfterUndo};
      expected.paramRows = shown().paramRows;
      EXPECT_EQ(shown(), expected);
      EXPECT_EQ(frame->currentParams, step.rowAfterUndo);
    } else {
      EXPECT_EQ(shown(), shownBefore);
    }
    EXPECT_EQ(status(), "walk.sprite");
    EXPECT_FALSE(enabled(wxID_UNDO));
    EXPECT_TRUE(enabled(wxID_REDO));

    command(frame, wxID_REDO);
    EXPECT_EQ(stateOf(*frame->sprite), after);
    EXPECT_EQ(shown(), shownAfter);
    EXPECT_EQ(status(), "walk.sprite (modified)");
    frame->closeDocument();
  }
}

// The image list shows the images a step brought back or took away.
TEST_F(History, UndoingAnImageChangeRebuildsTheImageList) {
  open(walk());
  plugins();
  ASSERT_EQ(frame->bmpid.size(), 2u);
  runPlugin(qorl::ID_PLUGIN_IMPORT_FIRST);  // one image
  EXPECT_EQ(frame->bmpid.size(), 1u);
  command(frame, wxID_UNDO);
  EXPECT_EQ(frame->bmpid.size(), 2u);
  ASSERT_NE(frame->dialog, nullptr);
  command(frame, wxID_REDO);
  EXPECT_EQ(frame->bmpid.size(), 1u);
}

TEST_F(History, ADragOfManyMotionsIsOneStep) {
  open(walk());
  drag(1000);
  EXPECT_EQ(frame->history.undoSteps(), 1u);
  const auto& sub = recordField(frame->sprite->animations()[1].asList()[1], "subframes").asList()[0];
  EXPECT_EQ(recordField(sub, "x"), Value(1000));
  EXPECT_EQ(recordField(sub, "y"), Value(500));
  drag(0);  // a click moves nothing: no step
  EXPECT_EQ(frame->history.undoSteps(), 1u);
}

TEST_F(History, ARaisingToolLeavesNothingHalfDone) {
  open(walk());
  plugins();
  editRow(0, "5");
  const Value before = stateOf(*frame->sprite);
  const Shown shownBefore = shown();
  runPlugin(qorl::ID_PLUGIN_TOOL_FIRST + 1);
  EXPECT_EQ(stateOf(*frame->sprite), before);
  EXPECT_EQ(shown(), shownBefore);
  EXPECT_EQ(frame->history.undoLabel(), "Edit Pos X");
  EXPECT_EQ(frame->history.undoSteps(), 1u);
  EXPECT_FALSE(frame->canRedo());
  EXPECT_NE(frame->GetStatusBar()->GetStatusText(0).Find("half done"), wxNOT_FOUND);
}

TEST_F(History, UndoBackToTheSavedStateClearsTheMarkAndANewChangeEndsRedo) {
  open(walk());
  editRow(0, "1");
  frame->saveAnswers.push_back(dir.path("saved.sprite"));
  command(frame, qorl::ID_SAVE, wxEVT_TOOL);
  EXPECT_EQ(status(), "saved.sprite");
  EXPECT_TRUE(enabled(wxID_UNDO));  // saving keeps the history
  editRow(0, "2");
  EXPECT_EQ(status(), "saved.sprite (modified)");
  command(frame, wxID_UNDO);
  EXPECT_EQ(status(), "saved.sprite");
  EXPECT_FALSE(frame->modified());
  command(frame, wxID_UNDO);
  EXPECT_EQ(status(), "saved.sprite (modified)");  // before the save
  command(frame, wxID_REDO);
  EXPECT_TRUE(enabled(wxID_REDO));
  editRow(1, "7");
  EXPECT_FALSE(enabled(wxID_REDO));
  EXPECT_FALSE(frame->canRedo());
  // Another document: a history of its own.
  open(walk(), false);
  EXPECT_FALSE(enabled(wxID_UNDO));
  EXPECT_EQ(status(), "walk.sprite");
}

TEST_F(History, CtrlZAndCtrlShiftZFromTheKeyboard) {
  open(walk());
  editRow(0, "3");
  frame->Raise();
  frame->lsubframes->SetFocus();
  pump(50);
  wxUIActionSimulator keys;
  keys.Char('z', wxMOD_CONTROL);
  EXPECT_TRUE(pumpUntil([&] { return !frame->modified(); })) << "Ctrl+Z did not undo";
  keys.Char('z', wxMOD_CONTROL | wxMOD_SHIFT);
  EXPECT_TRUE(pumpUntil([&] { return frame->modified(); })) << "Ctrl+Shift+Z did not redo";
}

// ---- the question before unsaved changes go ----------------------------------

TEST_F(History, EveryDiscardingPathAsksAndFollowsTheAnswer) {
  enum class Path { Open, Import, Close, Quit, CloseWindow };
  struct Case {
    const char* name;
    Path path;
  };
  const Case paths[] = {{"Open", Path::Open},
                        {"importer result", Path::Import},
                        {"Close", Path::Close},
                        {"Quit", Path::Quit},
                        {"closing the window", Path::CloseWindow}};
  struct Answer {
    const char* name;
    SaveChanges answer;
    bool saveDialogAnswered;  // for Save: the user picks a file
    bool goesOn;
  };
  const Answer answers[] = {{"Save", SaveChanges::Save, true, true},
                            {"Save, then Cancel in the file dialog", SaveChanges::Save, false, false},
                            {"Discard", SaveChanges::Discard, false, true},
                            {"Cancel", SaveChanges::Cancel, false, false}};
  qorl::writeSpriteFile(DocumentBuilder().animations({4}).build(), dir.path("other.sprite"));
  for (const Case& c : paths) {
    for (const Answer& a : answers) {
      SCOPED_TRACE(std::string(c.name) + " / " + a.name);
      if (gone(frame)) {
        pump(20);
        frame = newFrame();
      }
      frame->saveChangesAsked.clear();
      open(walk());
      plugins();
      editRow(0, "42");
      const Value edited = stateOf(*frame->sprite);
      const std::string savedPath = dir.path(std::string("saved-") + a.name + ".sprite");
      frame->saveChangesAnswers = {a.answer};
      if (a.saveDialogAnswered) frame->saveAnswers = {savedPath};
      frame->openAnswers = {dir.path("other.sprite")};
      switch (c.path) {
        case Path::Open:
          command(frame, qorl::ID_OPEN, wxEVT_TOOL);
          break;
        case Path::Import:
          runPlugin(qorl::ID_PLUGIN_IMPORT_FIRST);
          break;
        case Path::Close:
          command(frame, qorl::ID_CLOSE);
          break;
        case Path::Quit:
          command(frame, qorl::ID_QUIT);
          break;
        case Path::CloseWindow:
          frame->Close();
          break;
      }
      EXPECT_EQ(frame->saveChangesAsked, std::vector<std::string>{"walk.sprite"});
      EXPECT_EQ(fs::exists(savedPath), a.saveDialogAnswered);
      if (a.saveDialogAnswered) {
        EXPECT_EQ(stateOf(qorl::readSpriteFile(savedPath)), edited);
      }
      const bool closing = gone(frame);
      if (!a.goesOn) {
        EXPECT_FALSE(closing);
        EXPECT_EQ(stateOf(*frame->sprite), edited);
        EXPECT_TRUE(frame->modified());
        frame->closeDocument();
        continue;
      }
      switch (c.path) {
        case Path::Open:
          EXPECT_EQ(frame->sprite->animations()[0].asList().size(), 4u);
          EXPECT_FALSE(frame->modified());
          break;
        case Path::Import:
          EXPECT_EQ(frame->sprite->animations().size(), 1u);
          EXPECT_TRUE(frame->modified());
          command(frame, wxID_UNDO);  // the import is a step: the edited document comes back
          EXPECT_EQ(stateOf(*frame->sprite), edited);
          break;
        case Path::Close:
          EXPECT_FALSE(frame->sprite);
          EXPECT_EQ(frame->animspin->GetValue(), 0);
          EXPECT_EQ(frame->lsubframes->GetItemCount(), 0);
          EXPECT_EQ(status(), "");
          EXPECT_FALSE(enabled(wxID_UNDO));
          break;
        case Path::Quit:
        case Path::CloseWindow:
          EXPECT_TRUE(closing);
          break;
      }
      if (!gone(frame)) frame->closeDocument();
    }
  }
}

TEST_F(History, NothingIsAskedWithoutUnsavedChanges) {
  open(walk());
  editRow(0, "9");
  command(frame, wxID_UNDO);  // back to the opened state
  frame->openAnswers = {path};
  command(frame, qorl::ID_OPEN, wxEVT_TOOL);
  command(frame, qorl::ID_CLOSE);
  EXPECT_TRUE(frame->saveChangesAsked.empty());
  EXPECT_FALSE(frame->sprite);
}

// Only edits count as changes: looking through a document must not wake
// what waits for the next change (the history's first snapshot, the
// labels' and the modified mark's caches).
TEST_F(History, LookingThroughADocumentIsNoChange) {
  open(walk(), false);
  pump(20);
  const uint64_t before = qorl::changeCount();
  frame->glcanvas->RedrawGL();
  for (int number : {1, 2, 3}) {
    chooseFrame(number);
    frame->glcanvas->RedrawGL();
  }
  chooseRow(1);
  frame->session.setAnimationNumber(2);
  wxSpinEvent spin(wxEVT_SPINCTRL, wxID_SPIN);
  frame->animspinevent(spin);
  frame->glcanvas->RedrawGL();
  frame->dialog->panel->Refresh();
  frame->dialog->panel->Update();
  EXPECT_FALSE(frame->modified());
  EXPECT_EQ(status(), "walk.sprite");
  pump(20);
  EXPECT_EQ(qorl::changeCount(), before);
}

// The name field is fitted to its text as the bar's font shows it: a new
// font is measured anew, even for the same text.
TEST_F(History, TheNameFieldFollowsTheStatusBarsFont) {
  open(walk(), false);
  EXPECT_EQ(status(), "walk.sprite");
  frame->GetStatusBar()->SetFont(frame->GetStatusBar()->GetFont().Scaled(1.6f));
  frame->saveAnswers.push_back(path);
  command(frame, qorl::ID_SAVE, wxEVT_TOOL);
  EXPECT_EQ(status(), "walk.sprite");  // fits in the larger font
}

// ---- the File menu --------------------------------------------------------------

TEST_F(History, FileMenuEntriesKeepTheirIdsLabelsAndHelp) {
  wxMenu* file = frame->menubar->GetMenu(0);
  struct Entry {
    int id;
    const char* label;
    const char* help;
  } entries[] = {{103, "S&ave As", "Save the current file under another name"},
                 {104, "&Close", "Close the current file"},
                 {105, "&Import", "Import data from a file"},
                 {106, "&Export", "Export the current file"},
                 {107, "&Quit", "Quit the editor"}};
  for (const Entry& e : entries) {
    wxMenuItem* item = file->FindItem(e.id);
    ASSERT_NE(item, nullptr) << e.id;
    EXPECT_EQ(item->GetItemLabel(), e.label);
    EXPECT_EQ(item->GetHelp(), e.help);
  }
  wxMenu* edit = frame->menubar->GetMenu(1);
  const size_t n = edit->GetMenuItemCount();
  ASSERT_GE(n, 3u);
  EXPECT_TRUE(edit->FindItemByPosition(n - 3)->IsSeparator());
  EXPECT_EQ(edit->FindItemByPosition(n - 2)->GetId(), wxID_UNDO);
  EXPECT_EQ(edit->FindItemByPosition(n - 2)->GetItemLabel(), "&Undo\tCtrl+Z");
  EXPECT_EQ(edit->FindItemByPosition(n - 1)->GetId(), wxID_REDO);
  EXPECT_EQ(edit->FindItemByPosition(n - 1)->GetItemLabel(), "&Redo\tCtrl+Y");
  EXPECT_FALSE(enabled(wxID_UNDO));
  EXPECT_FALSE(enabled(wxID_REDO));
}

TEST_F(History, SaveAsCloseImportAndExport) {
  plugins();
  // Import into an empty window, the importer chosen by name.
  qorl::editor::queueDialogAnswer(py::str("Test importer"));
  command(frame, qorl::ID_IMPORT);
  ASSERT_TRUE(frame->sprite);
  EXPECT_EQ(frame->lastplug, qorl::ID_PLUGIN_IMPORT_FIRST);
  EXPECT_EQ(status(), "Untitled (modified)");  // never saved

  qorl::editor::queueDialogAnswer(py::int_(0));
  command(frame, qorl::ID_EXPORT);
  EXPECT_EQ(py::len(frame->exportplugins[0]->module.attr("calls")), 1u);
  qorl::editor::queueDialogAnswer(py::none());  // cancelled: nothing runs
  command(frame, qorl::ID_EXPORT);
  EXPECT_EQ(py::len(frame->exportplugins[0]->module.attr("calls")), 1u);

  frame->saveAnswers = {dir.path("as.sprite")};
  command(frame, qorl::ID_SAVE_AS);
  EXPECT_EQ(stateOf(qorl::readSpriteFile(dir.path("as.sprite"))), stateOf(*frame->sprite));
  EXPECT_EQ(status(), "as.sprite");

  command(frame, qorl::ID_CLOSE);
  EXPECT_FALSE(frame->sprite);
  EXPECT_TRUE(frame->saveChangesAsked.empty());
  EXPECT_EQ(frame->frameslider->GetValue(), 0);
  EXPECT_EQ(frame->lparams->GetItemCount(), 0);

  // No exporter at all: a message says so (answered "ok").
  frame->exportplugins.clear();
  qorl::editor::queueDialogAnswer(py::str("ok"));
  command(frame, qorl::ID_EXPORT);
  EXPECT_EQ(qorl::editor::dialogAnswersLeft(), 0u);
}

// ---- recovery copies ------------------------------------------------------------

std::vector<std::string> recoveryCopies() {
  std::vector<std::string> copies;
  const std::string dirName = qorl::RecoveryStore::defaultDirectory();
  if (!fs::exists(dirName)) return copies;
  for (const auto& e : fs::directory_iterator(dirName))
    if (e.path().extension() == ".sprite") copies.push_back(e.path().string());
  return copies;
}

TEST_F(History, ARecoveryCopyFollowsUnsavedChanges) {
  ASSERT_TRUE(recoveryCopies().empty());
  open(walk());
  editRow(0, "31");
  ASSERT_TRUE(pumpUntil([] { return recoveryCopies().size() == 1; }, 5000)) << "no recovery copy written";
  EXPECT_EQ(stateOf(qorl::readSpriteFile(recoveryCopies()[0])), stateOf(*frame->sprite));

  command(frame, wxID_UNDO);  // back to the opened state: nothing to recover
  EXPECT_TRUE(recoveryCopies().empty());
  command(frame, wxID_REDO);
  frame->saveAnswers = {dir.path("kept.sprite")};
  command(frame, qorl::ID_SAVE_AS);
  EXPECT_TRUE(recoveryCopies().empty());  // saved: nothing to recover

  // Closed by force (the session ending) with unsaved work: the copy stays,
  // and the next editor offers it.
  editRow(0, "33");
  const Value edited = stateOf(*frame->sprite);
  frame->Close(true);
  pump(50);
  ASSERT_EQ(recoveryCopies().size(), 1u);

  qorl::editor::queueDialogAnswer(py::bool_(true));  // "Restore unsaved work from ...?"
  frame = newFrame(true);
  ASSERT_TRUE(pumpUntil([&] { return frame->sprite != nullptr; }, 5000)) << "nothing restored";
  EXPECT_EQ(stateOf(*frame->sprite), edited);
  EXPECT_TRUE(frame->modified());
  EXPECT_EQ(status(), "kept.sprite (modified)");
  EXPECT_EQ(recoveryCopies().size(), 1u);  // still safe until saved or discarded

  frame->saveChangesAnswers = {SaveChanges::Discard};
  frame->Close();
  pump(50);
  EXPECT_TRUE(recoveryCopies().empty());
}

TEST_F(History, ADeclinedRecoveryCopyIsRemoved) {
  {
    qorl::RecoveryStore ended(qorl::RecoveryStore::defaultDirectory());
    ended.write(walk(), "");
  }
  frame->Destroy();
  pump(20);
  qorl::editor::queueDialogAnswer(py::bool_(false));
  frame = newFrame(true);
  ASSERT_TRUE(pumpUntil([] { return qorl::editor::dialogAnswersLeft() == 0; }, 5000));
  EXPECT_FALSE(frame->sprite);
  EXPECT_TRUE(recoveryCopies().empty());
}

}  // namespace
