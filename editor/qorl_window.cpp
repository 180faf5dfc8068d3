// The window's fields as plugin code sees them: the document, the
// position, playback, the plugins, the status bar, the undo state, and the
// View menu's options.
#include <wx/statusbr.h>

#include <stdexcept>
#include <string>

#include "editor/dialogs.h"
#include "editor/mainframe.h"
#include "editor/qorl_face.h"
#include "pluginhost/plugin_module.h"
#include "python/python_errors.h"
#include "python/sprite_module.h"

namespace py = pybind11;

namespace qorl::editor {

namespace {

// Each plugin's Python module object, in the list's order.
py::list pluginModules(const PluginList& plugins) {
  py::list modules;
  for (const auto& plugin : plugins) modules.append(plugin->module);
  return modules;
}

}  // namespace

void bindWindowState(WindowClass& cls) {
  cls.def_property(
      "sprite",
      [](const WindowFace& w) -> py::object {
        qorlMainFrame& frame = w.get();
        // None when no document is open.
        return frame.sprite ? qorl::python::spriteToPython(frame.sprite) : py::none();
      },
      [](const WindowFace& w, py::object value) {
        qorlMainFrame& frame = w.get();
        if (value.is_none()) {
          frame.closeDocument();
          return;
        }
        // Conversion happens before the try, so an object that is not a Sprite raises whatever
        // spriteFromPython raises, not the "refused" message.
        auto document = qorl::python::spriteFromPython(value);
        try {
          frame.setDocument(document);
        } catch (const SpriteError& error) {
          PyErr_SetString(python::spriteErrorType().ptr(),
                          (std::string("the document was refused: ") + error.what()).c_str());
          throw py::error_already_set();
        } catch (const std::exception& error) {
          throw py::value_error(std::string("the document was refused: ") + error.what());
        }
      },
      "The current document (a sprite.Sprite) or None. Assigning a Sprite checks it and makes it current "
      "(ValueError, and no change, when it is refused); assigning None closes the document.");
  cls.def_property(
      "currentParams", [](const WindowFace& w) { return w.get().currentParams; },
      [](const WindowFace& w, int row) { w.get().session.setRow(row); });
  cls.def_property(
      "loop", [](const WindowFace& w) { return w.get().loop; },
      [](const WindowFace& w, bool on) { w.get().session.setLoop(on); });
  cls.def_property_readonly("animating", [](const WindowFace& w) { return w.get().animating; });
  cls.def_property_readonly(
      "pingpong", [](const WindowFace& w) { return w.get().session.pingpong(); },
      "True while Ping-pong play runs.");
  cls.def_property(
      "playbackSpeed", [](const WindowFace& w) { return w.get().session.playbackSpeed(); },
      [](const WindowFace& w, double speed) { w.get().session.setPlaybackSpeed(speed); },
      "The playback speed: 0.25, 0.5, 1 (at start), 2 or 4; other values raise ValueError.");
  cls.def_property_readonly("lastplug", [](const WindowFace& w) { return w.get().lastplug; });
  cls.def_property_readonly("recentFiles", [](const WindowFace& w) {
    py::list files;
    // Each path goes through fsText, so file names that are not valid UTF-8 still arrive as str.
    for (const auto& path : w.get().recentFiles()) files.append(fsText(path));
    return files;
  });
  cls.def_property_readonly("importplugins",
                            [](const WindowFace& w) { return pluginModules(w.get().importplugins); });
  cls.def_property_readonly("exportplugins",
                            [](const WindowFace& w) { return pluginModules(w.get().exportplugins); });
  cls.def_property_readonly("toolplugins",
                            [](const WindowFace& w) { return pluginModules(w.get().toolplugins); });
  cls.def_property_readonly("bmpid", [](const WindowFace& w) {
    py::list ids;
    // The window IDs as plain ints, in the frame's order.
    for (wxWindowID id : w.get().bmpid) ids.append(id);
    return ids;
  });
  cls.def(
      "SetStatusText",
      [](const WindowFace& w, const std::string& text, int field) {
        // Python's str arrives as UTF-8 and is converted for the toolkit; `field` picks the status
        // bar field, 0 by default.
        w.get().SetStatusText(wxString::FromUTF8(text), field);
      },
      py::arg("text"), py::arg("field") = 0);
  cls.def(
      "GetStatusText",
      [](const WindowFace& w, int field) {
        return std::string(w.get().GetStatusBar()->GetStatusText(field).utf8_str());
      },
      py::arg("field") = 0);
  cls.def("canUndo", [](const WindowFace& w) { return w.get().canUndo(); });
  cls.def("canRedo", [](const WindowFace& w) { return w.get().canRedo(); });
  cls.def_property_readonly(
      "modified", [](const WindowFace& w) { return w.get().modified(); },
      "Whether the document differs from the state last opened or saved.");
  cls.def(
      "Close", [](const WindowFace& w) { return w.get().Close(); },
      "Closes the main window, which ends the editor; the object raises RuntimeError from then on.");
  cls.def("__repr__", [](const WindowFace& w) {
    // repr does not call get(), so it works on a gone window and from any thread.
    return std::string(w.frame && !closing(w.frame) ? "<qorl main window>" : "<qorl main window (gone)>");
  });
}

// The View menu's state and the view's picture.
void bindViewOptions(WindowClass& cls) {
  cls.def_property(
      "onionSkin",
      [](const WindowFace& w) {
        const qorl::ViewOptions& o = w.get().viewOptions;
        // While the onion skin is off the stored counts are hidden and (0, 0) is reported.
        return o.onionSkin ? py::make_tuple(o.framesBefore, o.framesAfter) : py::make_tuple(0, 0);
      },
      [](const WindowFace& w, py::handle value) {
        qorlMainFrame& frame = w.get();
        // -1 marks a slot not yet accepted; both stay -1 unless the value is exactly a 2-tuple, so
        // lists and other sequences are rejected.
        int counts[2] = {-1, -1};
        if (py::isinstance<py::tuple>(value) && py::len(value) == 2) {
          for (size_t i = 0; i < 2; ++i) {
            py::handle n = PyTuple_GET_ITEM(value.ptr(), static_cast<Py_ssize_t>(i));
            int sign = 0;
            // bool is excluded because it is a subclass of int; PyLong_AsLongAndOverflow sets
            // `sign` instead of raising, so (1, 2**70) gets sign 1 and the ValueError below rather
            // than OverflowError, and (2, True) is rejected too.
            const long v = py::isinstance<py::int_>(n) && !py::isinstance<py::bool_>(n)
                               ? PyLong_AsLongAndOverflow(n.ptr(), &sign)
                               : -1;
            // A negative number such as -1 fails v >= 0 and leaves its slot at -1.
            if (sign == 0 && v >= 0 && v <= qorl::kMaxOnionFrames) counts[i] = static_cast<int>(v);
          }
        }
        if (counts[0] < 0 || counts[1] < 0)
          throw py::value_error("onionSkin must be a (before, after) pair of whole numbers from 0 to " +
                                std::to_string(qorl::kMaxOnionFrames) + ", not " +
                                std::string(py::repr(value)));
        // (0, 0) turns it off and keeps the counts shown in the menu.
        if (counts[0] == 0 && counts[1] == 0)
          frame.session.setOnionSkin(false, frame.viewOptions.framesBefore, frame.viewOptions.framesAfter);
        else
          frame.session.setOnionSkin(true, counts[0], counts[1]);
      },
      "(before, after): how many frames the onion skin shows on each side of the current one, (0, 0) when "
      "it is off. Settable, 0 to 3 each (ValueError otherwise).");
  cls.def_property(
      "smoothScaling", [](const WindowFace& w) { return w.get().viewOptions.smoothScaling; },
      [](const WindowFace& w, bool on) { w.get().session.setSmoothScaling(on); },
      "Whether the view blends pixels when zoomed (linear filtering, the default); False keeps them square.");
  cls.def_property(
      "viewBackground",
      [](const WindowFace& w) -> py::object {
        const qorl::ViewBackground& b = w.get().viewOptions.background;
        using Kind = qorl::ViewBackground::Kind;
        if (b.kind == Kind::Black) return py::str("black");
        if (b.kind == Kind::Checkerboard) return py::str("checkerboard");
        // Any kind other than Black and Checkerboard is reported as its (r, g, b) colour.
        return py::make_tuple(b.colour[0], b.colour[1], b.colour[2]);
      },
      [](const WindowFace& w, py::handle value) {
        qorlMainFrame& frame = w.get();
        qorl::ViewBackground background;
        // Strings are matched exactly, case included; any other value, strings too, is left for
        // colourTriple to accept as a colour.
        if (py::isinstance<py::str>(value) && value.cast<std::string>() == "black") {
          background.kind = qorl::ViewBackground::Kind::Black;
        } else if (py::isinstance<py::str>(value) && value.cast<std::string>() == "checkerboard") {
          background.kind = qorl::ViewBackground::Kind::Checkerboard;
        } else if (const auto colour = colourTriple(value)) {
          background.kind = qorl::ViewBackground::Kind::Colour;
          background.colour = *colour;
        } else {
          throw py::value_error(
              "viewBackground must be \"black\", \"checkerboard\" or an (r, g, b) tuple of "
              "0..255, not " +
              std::string(py::repr(value)));
        }
        // The session is called once, after the whole value is checked, so a rejected value
        // changes nothing.
        frame.session.setViewBackground(background);
      },
      "What the view shows behind the frame: \"black\" (the default), \"checkerboard\" or an (r, g, b) "
      "tuple.");
  cls.def(
      "grabView",
      [](const WindowFace& w) {
        const qorlGLCanvas::Grab grab = w.get().glcanvas->grabPicture();
        // grabPicture reports that it cannot draw by a zero width or height.
        if (grab.width == 0 || grab.height == 0)
          throw std::runtime_error("the view cannot draw its picture now");
        // The pixels are returned as a bytes copy of the grab's rgba data, with the width and
        // height alongside.
        return py::make_tuple(grab.width, grab.height, py::bytes(grab.rgba));
      },
      "(width, height, rgba) of the view's picture as it is drawn now, rows bottom first: the background, "
      "the onion skin and the filtering included. RuntimeError when the view cannot draw.");
}

}  // namespace qorl::editor
