// The registry on the window's face (window.commands(), window.runCommand),
// and the one adapter from the handlers' names that plugins have always
// called to what runs them now. No toolkit event is made here: a handler
// that took an event takes the value that event carried.
#include <wx/slider.h>
#include <wx/spinctrl.h>

#include <string>

#include "editor/mainframe.h"
#include "editor/plugin_commands.h"
#include "editor/qorl_face.h"
#include "platform/steady_clock.h"
#include "python/python_errors.h"
#include "python/sprite_module.h"

namespace py = pybind11;

namespace qorl::editor {

namespace {

// The handlers by the names plugins call them by, each running its command
// as choosing it does (one undo step).
constexpr const char* kCommandHandlers[] = {
    "addAnim",
    "copyAnim",
    "delAnim",
    "switchAnim",
    "reverseAnim",
    "addFrame",
    "copyFrame",
    "delFrame",
    "insertInbetweens",
    "setFrameDurations",
    "addSubframe",
    "copySubframe",
    "delSubframe",
    "undo",
    "redo",
    "saveAs",
    "closeFile",
    "importFile",
    "exportFile",
    "quit",
    "menuMoveForward",
    "menuMoveBackward",
    "moveForward",
    "moveBackward",
    "moveFront",
    "moveBack",
    "pluginmenuRepeat",
    "reload",
};

// The name must be in the registry, since findCommand's result is used without a check.
// insertInbetweens below uses this so that its undo step carries the same label as the menu
// command.
const char* undoLabelOf(const char* command) { return findCommand(command)->undoLabel; }

// Gives plugins read access to the whole command registry and a way to run any entry by name,
// through the same frame.runCommand path that menus use.
void bindRegistry(WindowClass& cls) {
  cls.def(
      "commands",
      [](const WindowFace& w) {
        const EditorSession& session = w.get().session;
        py::list rows;
        // The result has one tuple per registry entry, in registry order. The enabled flag is
        // worked out from the session at call time, so it reflects the document as it stands now.
        for (const Command& command : commandRegistry())
          rows.append(py::make_tuple(command.name, plainLabel(command), command.shortcut,
                                     commandEnabled(session, command)));
        return rows;
      },
      "(name, label, shortcut, enabled) for every command of the editor, in menu order; shortcut is \"\" "
      "when the command has none.");
  cls.def(
      "runCommand",
      [](const WindowFace& w, const std::string& name) {
        qorlMainFrame& frame = w.get();
        const Command* command = findCommand(name);
        // An unknown name raises ValueError. The name is shown through repr, so quotes and escapes
        // stay visible in the message.
        if (!command)
          throw py::value_error("the editor has no command named " + std::string(py::repr(py::str(name))));
        frame.runCommand(*command);
      },
      py::arg("name"), "Runs the command `name` as choosing it does; nothing while it cannot run.");
}

// Each name in kCommandHandlers becomes a method with no arguments that runs the command of that
// name. The lambda keeps the pointer to the string literal, which has static storage.
void bindHandlers(WindowClass& cls) {
  for (const char* name : kCommandHandlers)
    cls.def(name, [name](const WindowFace& w) { w.get().runCommand(name); });
  // Handlers whose event carries a command id take that id.
  cls.def("toolbarevent", [](const WindowFace& w, int id) {
    qorlMainFrame& frame = w.get();
    const Command* command = findCommandById(id);
    // An id that matches no command, or a command not shown in the toolbar, does nothing and
    // raises nothing.
    if (command && (command->shows & kInToolbar)) frame.runCommand(*command);
  });
  // A bad id reaches pluginFor, which throws std::invalid_argument; pybind11 turns that into
  // ValueError.
  cls.def("pluginmenu", [](const WindowFace& w, int id) { runPluginCommand(w.get(), id); });
  cls.def("helpmenu", [](const WindowFace& w, int id) { showPluginHelp(w.get(), id); });
  cls.def("selectSubframe",
          [](const WindowFace& w, long row) { w.get().session.updateParams(static_cast<int>(row)); });
  cls.def(
      "editParams",
      [](const WindowFace& w, long row, const std::string& text) { return w.get().editParamText(row, text); },
      py::arg("row"), py::arg("text"),
      "Edits the value in `row` as typed text; True when the value was stored.");
  // The controls' values are the session's already: the user's choice is
  // what these handlers add.
  cls.def("animspinevent", [](const WindowFace& w) {
    qorlMainFrame& frame = w.get();
    // The control's current value goes into the session before animationChosen, so the handler
    // sees the new number.
    frame.session.setAnimationNumber(frame.animspin->GetValue());
    frame.session.animationChosen();
  });
  cls.def("frameslidevent", [](const WindowFace& w) {
    qorlMainFrame& frame = w.get();
    frame.session.setFrameNumber(frame.frameslider->GetValue());
    frame.session.frameChosen();
  });
  // One playback timer tick.
  cls.def("Notify", [](const WindowFace& w) { w.get().playbackTick(); });
  cls.def("imageSelect", [](const WindowFace& w, int id) { w.get().imageSelect(id); });
}

void bindOperations(WindowClass& cls) {
  cls.def("loadFile", [](const WindowFace& w, py::object path) {
    qorlMainFrame& frame = w.get();
    // The path is turned into a string first so that translateErrors can name the file in the
    // errors it raises.
    const std::string file = python::pathArgument(path);
    python::translateErrors([&] { frame.loadFile(file); }, &file);
  });
  cls.def("saveFile", [](const WindowFace& w, py::object path) {
    qorlMainFrame& frame = w.get();
    const std::string file = python::pathArgument(path);
    return python::translateErrors([&] { return frame.saveFile(file); }, &file);
  });
  cls.def("initSprite", [](const WindowFace& w) { w.get().initSprite(); });
  cls.def("updateLists", [](const WindowFace& w) { w.get().updateLists(); });
  cls.def("updateParams", [](const WindowFace& w, int i) { w.get().updateParams(i); });
  cls.def("update", [](const WindowFace& w) { w.get().update(); });
  cls.def("updateDisplay", [](const WindowFace& w) { w.get().updateDisplay(); });
  cls.def("updateImageDialog", [](const WindowFace& w) { w.get().updateImageDialog(); });
  cls.def("stopAnim", [](const WindowFace& w) { w.get().stopAnim(); });
  cls.def(
      "setSubValue",
      [](const WindowFace& w, const std::string& name, py::handle value, int64_t subframe) {
        // No undo step and no redraw happen here. An unknown key or a non-number raises
        // ValueError, a bad index raises IndexError, and with no sprite nothing changes.
        w.get().setSubValue(name, python::valueFromPython(value), subframe);
      },
      py::arg("name"), py::arg("value"), py::arg("subframe"));
  // insertInbetweens is already defined without arguments by bindHandlers, so this adds an
  // overload. Called with no arguments it runs the menu command; called with a count it inserts
  // directly.
  cls.def(
      "insertInbetweens",
      [](const WindowFace& w, int count, const std::string& easing) {
        EditorSession& session = w.get().session;
        session.runStep(undoLabelOf("insertInbetweens"), [&] { session.insertInbetweens(count, easing); });
      },
      py::arg("count"), py::arg("easing") = "linear");
  cls.def(
      "setDuration",
      [](const WindowFace& w, int64_t milliseconds) {
        EditorSession& session = w.get().session;
        // The label is a literal rather than a registry label.
        session.runStep("Set duration", [&] { session.setDuration(milliseconds); });
      },
      py::arg("ms"),
      "Sets the current frame's duration in milliseconds (1 to 65535; 100 removes the key), one undo step.");
  // Like setSubValue, neither of these opens an undo step or redraws, and a value that is not a
  // number raises ValueError.
  cls.def("setExtraX",
          [](const WindowFace& w, py::handle v) { w.get().setExtraX(python::valueFromPython(v)); });
  cls.def("setExtraY",
          [](const WindowFace& w, py::handle v) { w.get().setExtraY(python::valueFromPython(v)); });
}

}  // namespace

// The registry methods come first, then the handlers, then the operations. A name defined again
// later becomes an extra overload instead of replacing the earlier one.
void bindCommands(WindowClass& cls) {
  bindRegistry(cls);
  bindHandlers(cls);
  bindOperations(cls);
}

}  // namespace qorl::editor
