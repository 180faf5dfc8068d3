// Plugins in a real main window: discovery over plugin directories the tests
// write, the Plugins and Help menus, running, repeating and reloading
// plugins, importer results, the help dialog, and the window object that
// plugin code receives.
#include <pybind11/eval.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <filesystem>
#include <set>
#include <tuple>

#include "editor/scrolled_message_dialog.h"
#include "pluginhost/discovery.h"
#include "tests/support/document_builder.h"
#include "tests/support/files.h"
#include "tests/support/gui_test.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
namespace py = pybind11;
using namespace qorl::test;

namespace {

// Shared by the test plugins through plugins/common: a sound document with
// `frames` frames, and a record of every call a plugin receives.
const char* kCommon = R"(
import sprite

def document(frames=1):
    d = sprite.Sprite()
    d.images = []
    d.nImages = 0
    d.rgbaImages = [(2, 2, bytes(16))]
    d.ntextures = 1
    d.pal = bytes(1024)
    d.palR = [0] * 256
    d.palG = [0] * 256
    d.palB = [0] * 256
    sub = {"x": 0, "y": 0, "imageNum": 0, "direction": 1, "red": 255, "green": 255, "blue": 255,
           "alpha": 255, "scaleX": 1.0, "scaleY": 1.0, "rgba": 1}
    d.animations = [[{"extraX": i, "extraY": 0, "subframes": [dict(sub)]} for i in range(frames)]]
    return d

calls = []
)";

// The plugin imports testcommon, which is found through plugins/common on sys.path. body becomes
// the one indented line of execute, so it must fit on one line.
std::string tool(const std::string& name, const std::string& body = "pass") {
  return "import testcommon\nname = '" + name + "'\ntype = 'tool'\ndef execute(*args):\n    " + body + "\n";
}

// getSprite records the plugin name, its argument count and every argument after the window. A
// repeat adds a trailing 1, so it records ('Recorder', 2, 1).
std::string importer(const std::string& name, const std::string& result = "None") {
  return "import testcommon\nname = '" + name +
         "'\ntype = 'importer'\ndoc = 'Brings in a test document.'\n"
         "def getSprite(*args):\n    testcommon.calls.append(('" +
         name + "', len(args)) + args[1:])\n    return " + result + "\n";
}

// saveSprite records whether the document is None, whether it is window.sprite and whether window
// is qorl.main_window(), followed by any extra arguments.
std::string exporter(const std::string& name) {
  return "import testcommon, qorl\nname = '" + name +
         "'\ntype = 'exporter'\n"
         "def saveSprite(window, document, *more):\n"
         "    testcommon.calls.append(('" +
         name + "', document is None, document is window.sprite, window is qorl.main_window()) + more)\n";
}

std::string str(const wxString& s) { return std::string(s.utf8_str()); }

// The directory entries of `dir` in the order the file system lists them.
std::vector<std::string> listing(const std::string& dir) {
  // directory_iterator order is unspecified, so expectations are computed from this same listing
  // instead of assuming alphabetical order.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  return names;
}

std::vector<std::string> names(const qorl::PluginList& plugins) {
  std::vector<std::string> result;
  for (const auto& plugin : plugins) result.push_back(plugin->name);
  return result;
}

// A test with its own plugin directories. Whatever the plugins added to
// sys.path and sys.modules is undone afterwards, so module names can repeat
// between tests.
class PluginsTest : public testing::Test {
 protected:
  // plugins/common holds testcommon.py, which every generated plugin imports.
  void SetUp() override {
    root = dir.str();
    fs::create_directories(root + "/plugins/common");
    write("plugins/common/testcommon.py", kCommon);
    savedPath = py::module_::import("sys").attr("path").attr("copy")();  // a copy, not the list itself
    // These are the module names present before the test. TearDown deletes every key added since
    // then.
    savedModules = py::set(py::module_::import("sys").attr("modules").attr("keys")());
  }

  void TearDown() override {
    // Destroy defers the deletion of a top-level window, so events are pumped to let it finish
    // before the Python state is undone.
    if (frame) {
      frame->Destroy();
      pump(20);
    }
    py::module_ sys = py::module_::import("sys");
    sys.attr("path") = savedPath;
    py::dict modules = sys.attr("modules");
    // The keys are copied into a list first, because deleting from a dict while iterating over it
    // raises.
    for (py::handle name : py::list(modules.attr("keys")())) {
      if (!savedModules.contains(name)) PyDict_DelItem(modules.ptr(), name.ptr());
    }
    fs::remove_all(root);
  }

  void write(const std::string& relative, const std::string& text) {
    const fs::path path = fs::path(root) / relative;
    fs::create_directories(path.parent_path());
    writeFile(path.string(), text);
  }

  void plugin(const std::string& dir, const std::string& text) {
    write("plugins/" + dir + "/" + dir + ".py", text);
  }

  // Builds and shows the main window; what discovery printed is in `out`.
  void open() {
    // Only the working and bundled roots are set here.
    qorl::plugins::PluginRoots roots;
    roots.working = root + "/plugins";
    roots.bundled = root + "/bundled";
    // Discovery runs inside the frame's constructor, so both streams are captured around it.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    frame = new qorlMainFrame(nullptr, roots);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    frame->Show();
    // MakeCurrent is retried while events are pumped, because the canvas can only take a GL
    // context once the shown window is realised.
    ASSERT_TRUE(pumpUntil([&] { return frame->glcanvas->MakeCurrent(); }))
        << "the view never got a GL context";
    pump(20);
  }

  // Runs Python with `window` bound to the window object plugins receive.
  py::object eval(const std::string& expression) {
    // A fresh scope is built for each call. py::eval takes a single expression, so the tests run
    // statements through py::exec instead.
    py::dict scope;
    scope["window"] = py::module_::import("qorl").attr("main_window")();
    scope["qorl"] = py::module_::import("qorl");
    scope["testcommon"] = py::module_::import("testcommon");
    return py::eval(expression, scope);
  }

  std::set<std::string> cantImportLines() const {
    // The output becomes a set of lines, so the order in which plugins are rejected does not
    // matter.
    std::set<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
  }

  void command(int id) { qorl::test::command(frame, id); }

  wxMenu* menu(const char* title) { return frame->menubar->GetMenu(frame->menubar->FindMenu(title)); }

  TempDir dir;
  std::string root;
  py::list savedPath;
  py::set savedModules;
  qorlMainFrame* frame = nullptr;
  std::string out, err;
};

TEST_F(PluginsTest, ListedInDirectoryOrderWithTheirMenuIds) {
  plugin("imp_a", importer("Import A"));
  plugin("imp_b", importer("Import B"));
  plugin("exp_c", exporter("Export C"));
  plugin("tool_d", tool("Tool D"));
  open();
  EXPECT_EQ(out, "");

  std::vector<std::string> importers;
  // The expected importer order is taken from the directory listing.
  for (const auto& entry : listing(root + "/plugins")) {
    if (entry.rfind("imp_", 0) == 0) importers.push_back(entry == "imp_a" ? "Import A" : "Import B");
  }
  EXPECT_EQ(names(frame->importplugins), importers);
  EXPECT_EQ(names(frame->exportplugins), std::vector<std::string>{"Export C"});
  EXPECT_EQ(names(frame->toolplugins), std::vector<std::string>{"Tool D"});

  // (id, label) of each entry; id -1 is a separator.
  auto entries = [](wxMenu* menu) {
    std::vector<std::pair<int, std::string>> found;
    for (const wxMenuItem* item : menu->GetMenuItems()) {
      found.emplace_back(item->IsSeparator() ? -1 : item->GetId(),
                         item->IsSeparator() ? "" : str(item->GetItemLabelText()));
    }
    return found;
  };
  using Entries = std::vector<std::pair<int, std::string>>;
  // The menu ids are 301 for repeat, 310 and up for importers, 350 and up for exporters, 380 and
  // up for tools, and 3000 for reload, with a separator between groups.
  EXPECT_EQ(entries(menu("Plugins")), (Entries{{301, "Repeat last command"},
                                               {-1, ""},
                                               {310, importers[0]},
                                               {311, importers[1]},
                                               {-1, ""},
                                               {350, "Export C"},
                                               {-1, ""},
                                               {380, "Tool D"},
                                               {-1, ""},
                                               {3000, "Reload all plugins"}}));
  // The Help menu mirrors the groups with ids starting at 400 for importers, 500 for exporters and
  // 600 for tools.
  EXPECT_EQ(entries(menu("Help")), (Entries{{400, "Help on " + importers[0]},
                                            {401, "Help on " + importers[1]},
                                            {-1, ""},
                                            {500, "Help on Export C"},
                                            {600, "Help on Tool D"}}));
}

TEST_F(PluginsTest, RejectedPluginsAreReportedAndPluginsWithoutNameOrTypeAreNot) {
  plugin("good", tool("Good"));
  // An importer with no getSprite.
  plugin("nocall", "name = 'No call'\ntype = 'importer'\n");
  // execute exists but is not callable.
  plugin("notcallable", "name = 'Not callable'\ntype = 'tool'\nexecute = 5\n");
  // The type is not one of importer, exporter or tool.
  plugin("wrongtype", "name = 'Wrong type'\ntype = 'filter'\ndef execute(w): pass\n");
  // The name is not a string.
  plugin("numbername", "name = 5\ntype = 'tool'\ndef execute(w): pass\n");
  plugin("syntax", "name = 'Syntax'\ntype = 'tool'\ndef execute(w:\n");
  plugin("raises", "raise RuntimeError('top-level failure')\n");
  // A hyphen makes the name unusable as a Python module name.
  plugin("bad-name", tool("Bad name"));
  // The byte 0xE9 alone is not valid UTF-8.
  plugin("caf\xe9", tool("Not UTF-8"));  // a name of any bytes, printed as it is
  // A plugin with no name or no type is imported, then skipped without a message.
  plugin("noname", "type = 'tool'\ndef execute(w): pass\n");
  plugin("notype", "name = 'No type'\ndef execute(w): pass\n");
  // A file directly under plugins is not a plugin directory, and common is never scanned as a
  // plugin.
  write("plugins/plainfile.py", tool("Plain file"));
  write("plugins/common/common.py", tool("Common"));
  open();

  // Only the eight rejected plugins are reported, each once.
  EXPECT_EQ(cantImportLines(),
            (std::set<std::string>{"Can't import nocall", "Can't import notcallable",
                                   "Can't import wrongtype", "Can't import numbername", "Can't import syntax",
                                   "Can't import raises", "Can't import bad-name", "Can't import caf\xe9"}));
  EXPECT_EQ(names(frame->toolplugins), std::vector<std::string>{"Good"});
  EXPECT_TRUE(frame->importplugins.empty());
  // Errors come with their traceback on standard error.
  EXPECT_NE(err.find("SyntaxError"), std::string::npos) << err;
  EXPECT_NE(err.find("RuntimeError: top-level failure"), std::string::npos) << err;
  EXPECT_NE(err.find("Traceback"), std::string::npos) << err;
  // Passed over without a word, yet imported; plain files and common never.
  py::dict modules = py::module_::import("sys").attr("modules");
  // Plugins skipped without a word were still imported, while the plain file and common were not.
  EXPECT_TRUE(modules.contains("noname"));
  EXPECT_TRUE(modules.contains("notype"));
  EXPECT_FALSE(modules.contains("plainfile"));
  EXPECT_FALSE(modules.contains("common"));
}

TEST_F(PluginsTest, BundledPluginsComeAfterTheWorkingDirectorysAndAreHiddenByThem) {
  plugin("w_imp", importer("Working import"));
  plugin("shared", tool("Working shared"));
  // The bundled "shared" is hidden by the working one and never appears in the lists.
  write("bundled/shared/shared.py", tool("Bundled shared"));
  write("bundled/b_tool/b_tool.py", tool("Bundled tool"));
  write("bundled/b_imp/b_imp.py", importer("Bundled import"));
  write("bundled/notadir.py", tool("Not a directory"));
  open();
  EXPECT_EQ(out, "");
  EXPECT_EQ(names(frame->importplugins), (std::vector<std::string>{"Working import", "Bundled import"}));
  EXPECT_EQ(names(frame->toolplugins), (std::vector<std::string>{"Working shared", "Bundled tool"}));
  // sys.path: the working directory's plugin directories (the last found
  // first) and common, then the bundled ones the same way.
  std::vector<std::string> expected;
  // Within each root every entry is inserted at the front, which gives reverse listing order.
  // common follows, then the next root.
  for (const char* rootName : {"plugins", "bundled"}) {
    std::vector<std::string> dirs;
    for (const auto& entry : listing(root + "/" + rootName)) {
      // The hidden bundled "shared" stays off sys.path.
      const bool hidden = std::string(rootName) == "bundled" && entry == "shared";
      if (entry != "common" && entry != "notadir.py" && !hidden) dirs.insert(dirs.begin(), entry);
    }
    for (const auto& d : dirs) expected.push_back(std::string(rootName) + "/" + d);
    expected.push_back(std::string(rootName) + "/common");
  }
  std::vector<std::string> added;
  py::list path = py::module_::import("sys").attr("path");
  // The added entries sit at the front of sys.path, before the saved ones.
  for (size_t i = 0; i < path.size() - savedPath.size(); ++i) {
    added.push_back(fs::path(path[i].cast<std::string>()).lexically_relative(root).string());
  }
  EXPECT_EQ(added, expected);
}

TEST_F(PluginsTest, PluginsBeyondTheirIdRangeAreReported) {
  // Tool ids run from 380 to 399, which is room for 20 tools, so one of the 21 must be refused.
  for (int i = 0; i < 21; ++i) plugin("t" + std::to_string(i), tool("Tool " + std::to_string(i)));
  open();
  EXPECT_EQ(frame->toolplugins.size(), 20u);
  ASSERT_EQ(cantImportLines().size(), 1u) << out;
  // Tools are taken in listing order, so the last one finds the range full.
  std::string last;  // the last tool in listing order finds the range full
  for (const auto& entry : listing(root + "/plugins")) {
    if (entry != "common") last = entry;
  }
  EXPECT_EQ(*cantImportLines().begin(), "Can't import " + last);
  // 399 is the id of the 20th tool, 380 + 19.
  EXPECT_NE(menu("Plugins")->FindItem(399), nullptr);
  EXPECT_NE(err.find("no more than 20"), std::string::npos) << err;
}

TEST_F(PluginsTest, RepeatRunsTheLastPluginCommandWithATrailingOne) {
  plugin("recorder", importer("Recorder"));
  plugin("tool", tool("Counter", "testcommon.calls.append(('tool',) + args[1:])"));
  open();
  // lastplug stays -1 until a plugin command has run, so repeat has nothing to do.
  command(301);  // nothing run yet: nothing happens
  EXPECT_EQ(frame->lastplug, -1);
  EXPECT_EQ(eval("len(testcommon.calls)").cast<int>(), 0);

  command(310);
  EXPECT_EQ(frame->lastplug, 310);
  command(301);
  EXPECT_EQ(frame->lastplug, 310);
  command(380);
  command(301);
  EXPECT_EQ(frame->lastplug, 380);
  // Tracing the calls: 310 gives ('Recorder', 1), its repeat ('Recorder', 2, 1), 380 gives
  // ('tool',) and its repeat ('tool', 1).
  EXPECT_EQ(py::repr(eval("testcommon.calls")).cast<std::string>(),
            "[('Recorder', 1), ('Recorder', 2, 1), ('tool',), ('tool', 1)]");
}

TEST_F(PluginsTest, AnImporterResultThatIsNoSoundSpriteChangesNothing) {
  // result is an expression string evaluated in testcommon's namespace on each call, so each case
  // only sets the module's result attribute.
  plugin("varies",
         "import testcommon\nname = 'Varies'\ntype = 'importer'\nresult = None\n"
         "def getSprite(window):\n    return eval(result, vars(testcommon))\n");
  open();
  // The document has two animations of 3 and 2 frames, and the second animation's second frame is
  // selected.
  frame->setDocument(
      DocumentBuilder().rgbaImage(2, 2, solidRgba(2, 2, {255, 255, 255, 255})).animations({3, 2}).shared());
  frame->session.setAnimationNumber(2);
  frame->session.setFrameNumber(2);
  // before holds the document pointer, so the equality checks below prove the same document was
  // kept.
  const auto before = frame->sprite;
  py::module_ imp = py::module_::import("varies");

  // None and 0 are ignored silently. Each other result is reported with the text listed beside it.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"None", ""},
      {"0", ""},
      {"'a text'", "getSprite gave a str, which is not a sprite.Sprite"},
      {"[document()]", "getSprite gave a list, which is not a sprite.Sprite"},
      // Broken documents: a texture count that is not the image count, and
      // an image with fewer bytes than its size needs.
      {"(lambda d: (setattr(d, 'ntextures', 9), d)[1])(document())", "ntextures is 9"},
      {"(lambda d: (setattr(d, 'rgbaImages', [(64, 64, bytes(4))]), d)[1])(document())", "holds 4 bytes"},
  };
  for (const auto& [result, error] : cases) {
    SCOPED_TRACE(result);
    // The status and lastplug are cleared for each case, so every case is checked on its own.
    frame->lastplug = -1;
    frame->SetStatusText("");
    imp.attr("result") = result;
    testing::internal::CaptureStderr();
    command(310);
    const std::string printed = testing::internal::GetCapturedStderr();
    // lastplug is set even when the result is refused, so repeat still works.
    EXPECT_EQ(frame->lastplug, 310);
    EXPECT_EQ(frame->sprite, before);
    // The controls still show animation 2, frame 2 and its subframes.
    EXPECT_EQ(frame->animspin->GetValue(), 2);
    EXPECT_EQ(frame->animspin->GetMax(), 2);
    EXPECT_EQ(frame->frameslider->GetValue(), 2);
    EXPECT_EQ(frame->lsubframes->GetItemCount(), 2);
    const std::string status = str(frame->GetStatusBar()->GetStatusText());
    if (*error) {
      EXPECT_NE(status.find(error), std::string::npos) << status;
      // Errors are shown as plugin "Varies": followed by the message.
      EXPECT_EQ(status.rfind("plugin \"Varies\": ", 0), 0u) << status;
      EXPECT_NE(printed.find(error), std::string::npos) << printed;
    } else {
      EXPECT_EQ(status, "");
      EXPECT_EQ(printed, "");
    }
  }

  // A sound result replaces the document, which was never saved: the
  // question "Save changes to Untitled?" is answered Discard.
  imp.attr("result") = "document(frames=4)";
  // The queued answer takes the place of the save question's modal dialog. None left afterwards
  // shows the question was asked.
  eval("qorl.queue_dialog_answers('discard')");
  command(310);
  EXPECT_EQ(qorl::editor::dialogAnswersLeft(), 0u);
  EXPECT_NE(frame->sprite, before);
  // The new document has one animation of 4 frames, so the animation spin's maximum is 1 and the
  // slider runs from 1 to 4.
  EXPECT_EQ(frame->animspin->GetMax(), 1);
  EXPECT_EQ(frame->frameslider->GetValue(), 1);
  EXPECT_EQ(frame->frameslider->GetMax(), 4);
}

TEST_F(PluginsTest, ExportersGetTheCurrentDocumentOrNone) {
  plugin("exp", exporter("Writer"));
  open();
  // With no document, both document and window.sprite are None, so the record is ('Writer', True,
  // True, True).
  command(350);
  frame->setDocument(
      DocumentBuilder().rgbaImage(1, 1, solidRgba(1, 1, {0, 0, 0, 255})).animations({1}).shared());
  command(350);
  // The repeat passes the trailing 1 as an extra argument.
  command(301);
  EXPECT_EQ(
      py::repr(eval("testcommon.calls")).cast<std::string>(),
      "[('Writer', True, True, True), ('Writer', False, True, True), ('Writer', False, True, True, 1)]");
}

TEST_F(PluginsTest, ReloadReadsTheCodeAgainAndStopsAtTheFirstError) {
  for (const char* dir : {"ra", "rb", "rc"}) plugin(dir, tool(std::string("Old ") + dir, "return 'old'"));
  open();
  ASSERT_EQ(frame->toolplugins.size(), 3u);
  // In list order: the first gets new code, the second breaks, the third
  // would get new code but is never reached.
  std::vector<std::string> dirs;
  // Directories are read from each module's __name__ in list order, since the listing need not be
  // alphabetical.
  for (const auto& plugin : frame->toolplugins)
    dirs.push_back(std::string(py::str(plugin->module.attr("__name__"))));
  plugin(dirs[0], tool("New name", "return 'new code, longer than before'"));
  plugin(dirs[1], "def broken(:\n");
  plugin(dirs[2], tool("New name", "return 'new code, longer than before'"));
  testing::internal::CaptureStderr();
  command(3000);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("SyntaxError"), std::string::npos) << printed;
  EXPECT_NE(str(frame->GetStatusBar()->GetStatusText()).find("SyntaxError"), std::string::npos);

  std::vector<std::string> results;
  for (const auto& plugin : frame->toolplugins)
    results.push_back(plugin->module.attr("execute")(py::none()).cast<std::string>());
  EXPECT_EQ(results, (std::vector<std::string>{"new code, longer than before", "old", "old"}));
  // The menus keep their labels.
  EXPECT_EQ(str(menu("Plugins")->FindItem(380)->GetItemLabelText()), "Old " + dirs[0]);
  // Running the plugin or repeating it calls the new code.
  py::module_::import("testcommon").attr("calls") = py::list();
  // dirs[0] comes first in list order, so it is reloaded before the still-broken second plugin
  // stops the reload.
  plugin(dirs[0], tool("New name", "testcommon.calls.append('third version' + str(args[1:]))"));
  command(3000);
  command(380);
  command(301);
  EXPECT_EQ(py::repr(eval("testcommon.calls")).cast<std::string>(),
            "['third version()', 'third version(1,)']");
}

TEST_F(PluginsTest, HelpShowsTheDocInAScrolledMessageDialog) {
  plugin("documented",
         "name = 'Documented'\ntype = 'tool'\ndoc = 'Line one\\nLine two'\ndef execute(w): pass\n");
  plugin("undocumented", "name = 'Bare'\ntype = 'exporter'\ndef saveSprite(w, d): pass\n");
  open();
  struct Seen {
    std::string caption, text;
    wxSize size, button;
    wxPoint centre, buttonCentre;
    bool readOnly = false, multiLine = false;
  };
  // CallAfter runs the lambda inside the modal dialog's own event loop. command() is blocked in
  // that loop until the lambda reads the dialog and calls EndModal.
  auto inspectNextDialog = [](Seen& seen) {
    wxTheApp->CallAfter([&seen] {
      for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<qorlScrolledMessageDialog*>(window);
        if (!dialog || !dialog->IsModal()) continue;
        seen.caption = str(dialog->GetTitle());
        seen.text = str(dialog->text->GetValue());
        seen.readOnly = !dialog->text->IsEditable();
        seen.multiLine = dialog->text->IsMultiLine();
        seen.size = dialog->GetSize();
        seen.button = dialog->ok->GetSize();
        seen.centre = dialog->GetScreenRect().GetPosition() + seen.size / 2;
        const wxRect b = dialog->ok->GetRect();
        // The button centre's y is measured up from the bottom of the client area.
        seen.buttonCentre = wxPoint(b.x + b.width / 2, dialog->GetClientSize().y - (b.y + b.height));
        dialog->EndModal(wxID_OK);
      }
    });
  };
  Seen doc, bare;
  // This guard lets the dialogs open modally; the lambdas close them.
  const AllowModalDialogs closedByTheTest;
  inspectNextDialog(doc);
  command(600);
  inspectNextDialog(bare);
  command(500);

  EXPECT_EQ(doc.caption, "\"Documented\" Documentation");
  EXPECT_EQ(doc.text, "Line one\nLine two");
  EXPECT_TRUE(doc.readOnly);
  EXPECT_TRUE(doc.multiLine);
  EXPECT_EQ(doc.size, wxSize(500, 300));
  EXPECT_EQ(doc.button, wxSize(80, 25));
  const wxRect screen = wxGetClientDisplayRect();
  // The dialog must be centred on the display to within 2 pixels.
  EXPECT_NEAR(doc.centre.x, screen.x + screen.width / 2, 2);
  EXPECT_EQ(bare.caption, "\"Bare\" Documentation");
  // A plugin with no doc gets fixed fallback text.
  EXPECT_EQ(bare.text, "No documentation.");
}

// The slider as plugins read it gives the frame range itself, not the
// toolkit's (GTK widens a one-value range by one), and keeps SetValue inside
// it, as the spin control does.
TEST_F(PluginsTest, TheSliderFaceReportsTheFrameRangeAndClampsItsValue) {
  open();
  auto slider = [&] {
    return eval("(window.frameslider.GetMin(), window.frameslider.GetMax(), window.frameslider.GetValue())")
        .cast<std::tuple<int, int, int>>();
  };
  // With no document the range is 0 to 0, and SetValue leaves the value at 0.
  EXPECT_EQ(slider(), std::make_tuple(0, 0, 0));  // no document
  eval("window.frameslider.SetValue(2)");
  EXPECT_EQ(slider(), std::make_tuple(0, 0, 0));

  for (int frames : {1, 3}) {
    SCOPED_TRACE(std::to_string(frames) + " frames");
    frame->setDocument(DocumentBuilder().animations({frames}).shared());
    EXPECT_EQ(slider(), std::make_tuple(1, frames, 1));
    // frames + 1 is clamped down to frames, and 0 is clamped up to 1. With one frame the range
    // stays 1 to 1.
    eval("window.frameslider.SetValue(" + std::to_string(frames + 1) + ")");
    EXPECT_EQ(slider(), std::make_tuple(1, frames, frames));
    EXPECT_EQ(frame->frameslider->GetValue(), frames);  // the control shows it
    eval("window.frameslider.SetValue(0)");
    EXPECT_EQ(slider(), std::make_tuple(1, frames, 1));
    // There is one animation, so SetValue(5) on the spin control is clamped to 1.
    EXPECT_EQ(eval("(window.animspin.SetValue(5), window.animspin.GetValue())[1]").cast<int>(), 1);
  }
}

TEST_F(PluginsTest, TheWindowObjectChecksDocumentsAndOutlivesNothing) {
  open();
  frame->setDocument(
      DocumentBuilder().rgbaImage(1, 1, solidRgba(1, 1, {0, 0, 0, 255})).animations({2}).shared());
  const auto before = frame->sprite;
  EXPECT_TRUE(eval("window is qorl.main_window()").cast<bool>());

  // A refused document raises and changes nothing.
  py::dict scope(py::arg("window") = eval("window"), py::arg("testcommon") = eval("testcommon"));
  py::exec(R"(
broken = testcommon.document()
broken.ntextures = 9
try:
    window.sprite = broken
    outcome = 'accepted'
except ValueError as error:
    outcome = 'refused'
try:
    window.sprite = 'text'
except TypeError:
    outcome += ', not a sprite'
)",
           scope);
  // A sprite with a bad texture count raises ValueError, and a plain string raises TypeError;
  // neither changes the document.
  EXPECT_EQ(scope["outcome"].cast<std::string>(), "refused, not a sprite");
  EXPECT_EQ(frame->sprite, before);

  // Assignment is a statement, and py::eval takes only expressions, so setattr stands in for it.
  eval("setattr(window, 'sprite', testcommon.document(frames=3))");
  EXPECT_EQ(frame->frameslider->GetMax(), 3);
  EXPECT_EQ(eval("window.sprite.animations[0][2]['extraX']").cast<int>(), 2);
  // Setting None clears the document and empties the controls.
  eval("setattr(window, 'sprite', None)");
  EXPECT_EQ(frame->sprite, nullptr);
  EXPECT_EQ(frame->animspin->GetMax(), 0);
  EXPECT_EQ(frame->lsubframes->GetItemCount(), 0);

  // Python references to the window and one of its controls are kept past the window's life.
  py::object kept = eval("window");
  py::object slider = kept.attr("frameslider");
  // Close(true) forces the close. main_window() returns None at once, even though deletion waits
  // for the loop.
  frame->Close(true);
  // Closed: the window is gone for Python at once, before it is deleted.
  EXPECT_TRUE(py::module_::import("qorl").attr("main_window")().is_none());
  pump(50);
  // The frame was already deleted by the close, so TearDown must not destroy it again.
  frame = nullptr;
  // Each use of the kept window object must raise RuntimeError.
  for (const char* use : {"GetStatusText", "updateLists"}) {
    try {
      kept.attr(use)();
      ADD_FAILURE() << use << " did not raise";
    } catch (py::error_already_set& error) {
      EXPECT_TRUE(error.matches(PyExc_RuntimeError)) << error.what();
    }
  }
  EXPECT_THROW(slider.attr("GetValue")(), py::error_already_set);
}

TEST_F(PluginsTest, DeferredCallsRunWhenTheLoopIsIdleAndReportTheirErrors) {
  open();
  // The tuple, with the status text, is built when this line runs. Only the append itself is
  // deferred.
  eval("qorl.call_after(testcommon.calls.append, ('deferred', window.GetStatusText()))");
  eval("qorl.call_after(lambda: 1 / 0)");
  EXPECT_EQ(eval("len(testcommon.calls)").cast<int>(), 0);  // not yet: the loop has not run
  testing::internal::CaptureStderr();
  // The wait lasts until the first call has run, and then more pumping gives the failing lambda
  // its turn.
  ASSERT_TRUE(pumpUntil([&] { return eval("len(testcommon.calls)").cast<int>() == 1; }));
  pump(20);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(py::repr(eval("testcommon.calls")).cast<std::string>(), "[('deferred', '')]");
  EXPECT_NE(printed.find("ZeroDivisionError"), std::string::npos) << printed;
  // The error message names the function, then gives the exception type and text.
  EXPECT_EQ(str(frame->GetStatusBar()->GetStatusText()),
            "deferred call to <lambda>: ZeroDivisionError: division by zero");
}

// A deferred function that queues itself again runs once per idle time, so
// timers (and with them input and repaints) are served between its runs.
TEST_F(PluginsTest, ADeferredCallThatQueuesItselfLeavesTheLoopServingTimers) {
  open();
  py::dict scope(py::arg("qorl") = eval("qorl"), py::arg("testcommon") = eval("testcommon"));
  py::exec(R"(
testcommon.ticks = 0
def tick():
    testcommon.ticks += 1
    if testcommon.ticks < 100000:
        qorl.call_after(tick)
qorl.call_after(tick)
)",
           scope);
  int ticksWhenTheTimerFired = -1;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER,
             [&](wxTimerEvent&) { ticksWhenTheTimerFired = eval("testcommon.ticks").cast<int>(); });
  // The timer fires once after 30 ms, while the chain is still queuing itself.
  timer.StartOnce(30);
  ASSERT_TRUE(pumpUntil([&] { return ticksWhenTheTimerFired >= 0; }, 10000));
  EXPECT_GT(ticksWhenTheTimerFired, 0);
  // If the chain ran to its end before the timer fired, the count would have reached 100000.
  EXPECT_LT(ticksWhenTheTimerFired, 100000) << "the chain held the loop until it ended";
  // Ends the chain: its next run queues nothing more.
  py::exec("testcommon.ticks = 100000", scope);
  pump(20);
  EXPECT_EQ(eval("testcommon.ticks").cast<int>(), 100001);
}

TEST_F(PluginsTest, AFailingPluginShowsItsErrorInTheStatusBarAndNothingEscapes) {
  plugin("fails", tool("Fails", "raise ValueError('out of frames')"));
  open();
  testing::internal::CaptureStderr();
  command(380);
  command(301);
  const std::string printed = testing::internal::GetCapturedStderr();
  // The failure is shown in the status bar, and its traceback goes to standard error.
  EXPECT_EQ(str(frame->GetStatusBar()->GetStatusText()), "plugin \"Fails\": ValueError: out of frames");
  EXPECT_NE(printed.find("Traceback"), std::string::npos);
  // lastplug is set even when the plugin fails, so the repeat runs it again.
  EXPECT_EQ(frame->lastplug, 380);
}

}  // namespace
