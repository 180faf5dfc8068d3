#include "editor/qorl_module.h"

#include <pybind11/stl.h>
#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>
#include <wx/thread.h>

#include <memory>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "editor/actions.h"
#include "editor/deferred_calls.h"
#include "editor/dialogs.h"
#include "editor/handler_guard.h"
#include "editor/imagelist.h"
#include "editor/mainframe.h"
#include "model/image_edits.h"
#include "pictures/image_files.h"
#include "pluginhost/plugin_call.h"
#include "pluginhost/plugin_module.h"
#include "python/sprite_module.h"

namespace py = pybind11;

namespace qorl::ui {

namespace {

// A closed top-level window lives on until the event loop is next idle;
// from its closing on it counts as gone.
bool closing(qorlMainFrame* frame) {
  return frame->IsBeingDeleted() || (wxTheApp && wxTheApp->IsScheduledForDestruction(frame));
}

// What a Python window object holds: the window, until it goes.
struct WindowFace {
  qorlMainFrame* frame = nullptr;

  qorlMainFrame& get() const {
    if (!frame || closing(frame)) throw std::runtime_error("the main window no longer exists");
    if (!wxIsMainThread()) throw std::runtime_error("the main window can only be used from the GUI thread");
    return *frame;
  }
};
using FacePtr = std::shared_ptr<WindowFace>;

// The controls plugin code reaches through the window; each looks the
// window up again at every call.
struct SpinFace {
  FacePtr window;
};
struct SliderFace {
  FacePtr window;
};
struct SubframeListFace {
  FacePtr window;
};
struct ParamListFace {
  FacePtr window;
};
// The image list dialog, whichever one the window holds at each call.
struct ImageListFace {
  FacePtr window;
  wxWindow& get() const {
    qorlImageList* dialog = window->get().dialog;
    if (!dialog) throw std::runtime_error("the image list dialog no longer exists");
    return *dialog;
  }
};
// `with window.undoStep("label"):` groups a block's changes into one undo
// step; a block that raises has its changes rolled back.
struct UndoStepFace {
  FacePtr window;
  std::string label;
  bool open = false;
};

qorlMainFrame*& liveWindow() {
  static qorlMainFrame* live = nullptr;
  return live;
}

std::unordered_map<qorlMainFrame*, FacePtr>& faces() {
  static auto* map = new std::unordered_map<qorlMainFrame*, FacePtr>();
  return *map;
}

std::string fsBytes(py::handle path) { return py::bytes(py::module_::import("os").attr("fsencode")(path)); }
py::object fsText(const std::string& bytes) {
  return py::module_::import("os").attr("fsdecode")(py::bytes(bytes));
}

py::list pluginModules(const qorl::PluginList& plugins) {
  py::list modules;
  for (const auto& plugin : plugins) modules.append(plugin->module);
  return modules;
}

void checkRow(wxListCtrl* list, long row) {
  if (row < 0 || row >= list->GetItemCount())
    throw py::index_error("row " + std::to_string(row) + " out of range");
}

// Whichever window dialogs of plugin code belong to: the main window.
wxWindow* dialogParent() { return liveMainWindow(); }

// A call waiting for the event loop; its Python objects are released with
// the interpreter lock held, wherever the toolkit drops the call.
struct PendingCall {
  py::object fn;
  py::args args;
  std::string where;
};
struct PendingCallDeleter {
  void operator()(PendingCall* call) const {
    if (!Py_IsInitialized()) return;  // too late to release anything
    py::gil_scoped_acquire gil;
    delete call;
  }
};

std::string describeCallable(py::handle fn) {
  py::object name = py::getattr(fn, "__qualname__", py::none());
  if (name.is_none()) name = py::repr(fn);
  return "deferred call to " + std::string(py::str(name));
}

void bindControls(py::module_& m) {
  // The controls show the session's position; setting them sets it, kept
  // inside the range as the controls keep their own values.
  py::class_<SpinFace>(m, "SpinControl", "The animation spin control (animspin): numbers count from 1.")
      .def("GetValue", [](const SpinFace& c) { return c.window->get().session.animationNumber(); })
      .def("SetValue", [](const SpinFace& c, int v) { c.window->get().session.setAnimationNumber(v); })
      .def("GetMin", [](const SpinFace& c) { return c.window->get().session.animationMin(); })
      .def("GetMax", [](const SpinFace& c) { return c.window->get().session.animationMax(); })
      .def("SetRange",
           [](const SpinFace& c, int lo, int hi) { c.window->get().session.setAnimationRange(lo, hi); });

  // The range read back is the session's, not the toolkit's (GTK widens a
  // one-value range by one).
  py::class_<SliderFace>(m, "Slider", "The frame slider (frameslider): numbers count from 1.")
      .def("GetValue", [](const SliderFace& c) { return c.window->get().session.frameNumber(); })
      .def("SetValue", [](const SliderFace& c, int v) { c.window->get().session.setFrameNumber(v); })
      .def("GetMin", [](const SliderFace& c) { return c.window->get().session.frameMin(); })
      .def("GetMax", [](const SliderFace& c) { return c.window->get().session.frameMax(); })
      .def("SetRange",
           [](const SliderFace& c, int lo, int hi) { c.window->get().session.setFrameRange(lo, hi); });

  py::class_<SubframeListFace>(m, "SubframeList", "The subframe list (lsubframes): row 0 is \"Frame info\".")
      .def("GetItemCount",
           [](const SubframeListFace& c) { return c.window->get().lsubframes->GetItemCount(); })
      .def("GetItemText",
           [](const SubframeListFace& c, long row) {
             wxListCtrl* list = c.window->get().lsubframes;
             checkRow(list, row);
             return std::string(list->GetItemText(row).utf8_str());
           })
      .def("IsSelected",
           [](const SubframeListFace& c, long row) {
             wxListCtrl* list = c.window->get().lsubframes;
             checkRow(list, row);
             return list->GetItemState(row, wxLIST_STATE_SELECTED) != 0;
           })
      .def(
          "Select",
          [](const SubframeListFace& c, long row, bool on) {
            wxListCtrl* list = c.window->get().lsubframes;
            checkRow(list, row);
            list->SetItemState(row, on ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
          },
          py::arg("row"), py::arg("on") = true);

  py::class_<ParamListFace>(m, "ParamList",
                            "The parameter list (lparams): value in column 0, description in 1.")
      .def("GetItemCount", [](const ParamListFace& c) { return c.window->get().lparams->GetItemCount(); })
      .def(
          "GetItemText",
          [](const ParamListFace& c, long row, int column) {
            wxListCtrl* list = c.window->get().lparams;
            checkRow(list, row);
            if (column < 0 || column > 1)
              throw py::index_error("column " + std::to_string(column) + " out of range");
            return std::string(list->GetItemText(row, column).utf8_str());
          },
          py::arg("row"), py::arg("column") = 0);

  py::class_<ImageListFace>(m, "ImageListDialog",
                            "The image list dialog (dialog) with the document's thumbnails.")
      .def("IsShown", [](const ImageListFace& c) { return c.get().IsShown(); })
      .def(
          "Show", [](const ImageListFace& c, bool on) { c.get().Show(on); }, py::arg("on") = true)
      .def("Hide", [](const ImageListFace& c) { c.get().Hide(); })
      .def("GetTitle", [](const ImageListFace& c) { return std::string(c.get().GetLabel().utf8_str()); })
      .def("GetPosition",
           [](const ImageListFace& c) {
             const wxPoint p = c.get().GetPosition();
             return py::make_tuple(p.x, p.y);
           })
      .def("GetSize", [](const ImageListFace& c) {
        const wxSize size = c.get().GetSize();
        return py::make_tuple(size.x, size.y);
      });
}

template <class Event, class Handler>
void run(const WindowFace& w, Handler handler, Event&& event) {
  (w.get().*handler)(event);
}

void bindUndoStep(py::module_& m) {
  py::class_<UndoStepFace>(m, "UndoStep", "The context manager that window.undoStep(label) gives.")
      .def("__enter__",
           [](UndoStepFace& step) -> UndoStepFace& {
             if (step.open) throw std::runtime_error("this undo step is already open");
             step.window->get().session.beginStep(step.label);
             step.open = true;
             return step;
           })
      .def("__exit__", [](UndoStepFace& step, py::handle type, py::handle, py::handle) {
        if (!step.open) return false;
        step.open = false;
        step.window->get().session.endStep(type.is_none());
        return false;  // an error goes on
      });
}

void bindHandlers(py::class_<WindowFace, FacePtr>& cls) {
  // The Edit menu's commands (undo and redo among them), the File menu's
  // beyond Open and Save, and the two subframe moves, by the names and ids of
  // their tables; each runs as choosing it does (one undo step).
  for (const auto* table : {&editMenuActions(), &fileMenuActions(), &subframeMoveActions()}) {
    for (const MenuAction& action : *table) {
      if ((!action.handler && !action.command) || action.handler == &qorlMainFrame::toolbarevent) continue;
      cls.def(action.handlerName, [&action](const WindowFace& w) {
        wxCommandEvent event(wxEVT_MENU, action.id);
        runAction(w.get(), action, event);
      });
    }
  }
  struct Command {
    const char* name;
    CommandHandler handler;
    int id;
  };
  const Command commands[] = {
      {"moveForward", &qorlMainFrame::moveForward, wxID_ANY},
      {"moveBackward", &qorlMainFrame::moveBackward, wxID_ANY},
      {"moveFront", &qorlMainFrame::moveFront, wxID_ANY},
      {"moveBack", &qorlMainFrame::moveBack, wxID_ANY},
      {"pluginmenuRepeat", &qorlMainFrame::pluginmenuRepeat, ID_PLUGIN_REPEAT},
      {"reload", &qorlMainFrame::reload, ID_PLUGIN_RELOAD},
  };
  for (const Command& command : commands) {
    cls.def(command.name, [handler = command.handler, id = command.id](const WindowFace& w) {
      run(w, handler, wxCommandEvent(wxEVT_MENU, id));
    });
  }
  // Handlers whose event carries a command id take that id.
  cls.def("toolbarevent", [](const WindowFace& w, int id) {
    run(w, &qorlMainFrame::toolbarevent, wxCommandEvent(wxEVT_TOOL, id));
  });
  cls.def("pluginmenu", [](const WindowFace& w, int id) {
    run(w, &qorlMainFrame::pluginmenu, wxCommandEvent(wxEVT_MENU, id));
  });
  cls.def("helpmenu", [](const WindowFace& w, int id) {
    run(w, &qorlMainFrame::helpmenu, wxCommandEvent(wxEVT_MENU, id));
  });
  cls.def("selectSubframe", [](const WindowFace& w, long row) {
    wxListEvent event(wxEVT_LIST_ITEM_SELECTED, ID_SUBFRAMES);
    event.m_itemIndex = row;
    run(w, &qorlMainFrame::selectSubframe, event);
  });
  cls.def(
      "editParams",
      [](const WindowFace& w, long row, const std::string& text) { return w.get().editParamText(row, text); },
      py::arg("row"), py::arg("text"),
      "Edits the value in `row` as typed text; True when the value was stored.");
  cls.def("animspinevent", [](const WindowFace& w) {
    run(w, &qorlMainFrame::animspinevent, wxSpinEvent(wxEVT_SPINCTRL, wxID_SPIN));
  });
  cls.def("frameslidevent", [](const WindowFace& w) {
    run(w, &qorlMainFrame::frameslidevent, wxScrollEvent(wxEVT_SCROLL_CHANGED));
  });
  cls.def("Notify", [](const WindowFace& w) {
    qorlMainFrame& frame = w.get();
    wxTimerEvent event(frame.timer);
    frame.Notify(event);
  });
  cls.def("imageSelect", [](const WindowFace& w, int id) { w.get().imageSelect(id); });

  // Operations without an event.
  cls.def("loadFile", [](const WindowFace& w, py::object path) { w.get().loadFile(fsBytes(path)); });
  cls.def("saveFile", [](const WindowFace& w, py::object path) { return w.get().saveFile(fsBytes(path)); });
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
        w.get().setSubValue(name, qorl::python::valueFromPython(value), subframe);
      },
      py::arg("name"), py::arg("value"), py::arg("subframe"));
  cls.def(
      "insertInbetweens",
      [](const WindowFace& w, int count, const std::string& easing) {
        qorlMainFrame& frame = w.get();
        frame.session.runStep("Insert in-betweens", [&] { frame.session.insertInbetweens(count, easing); });
      },
      py::arg("count"), py::arg("easing") = "linear");
  cls.def(
      "setDuration",
      [](const WindowFace& w, int64_t milliseconds) {
        qorlMainFrame& frame = w.get();
        frame.session.runStep("Set duration", [&] { frame.session.setDuration(milliseconds); });
      },
      py::arg("ms"),
      "Sets the current frame's duration in milliseconds (1 to 65535; 100 removes the key), one undo step.");
  cls.def("setExtraX",
          [](const WindowFace& w, py::handle v) { w.get().setExtraX(qorl::python::valueFromPython(v)); });
  cls.def("setExtraY",
          [](const WindowFace& w, py::handle v) { w.get().setExtraY(qorl::python::valueFromPython(v)); });
}

// The image commands without their dialogs: images as a subframe names
// them, (rgba, imageNum); a refused or failed command raises ValueError
// (OSError for a file that cannot be read or written) and changes nothing.
template <class Body>
auto imageErrors(Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const std::system_error& e) {
    // OSError(errno, text) makes the subclass for the number (FileNotFoundError...).
    const py::object error = py::handle(PyExc_OSError)(e.code().value(), e.what());
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
  } catch (const qorl::SpriteError& e) {
    PyErr_SetString(PyExc_ValueError, e.what());
  } catch (const qorl::pictures::PictureError& e) {
    PyErr_SetString(PyExc_ValueError, e.what());
  }
  throw py::error_already_set();
}

py::tuple imagePair(qorl::ImageRef image) { return py::make_tuple(image.rgba, image.imageNum); }

void bindImageCommands(py::class_<WindowFace, FacePtr>& cls) {
  using qorl::ImageRef;
  cls.def(
      "addImages",
      [](const WindowFace& w, py::iterable paths) {
        std::vector<std::string> files;
        for (py::handle path : paths) files.push_back(fsBytes(path));
        qorlMainFrame& frame = w.get();
        std::vector<ImageRef> added;
        imageErrors([&] {
          frame.session.editImages("Add pictures", [&](qorl::Sprite& document) {
            added = qorl::pictures::addImagesFromFiles(document, files);
          });
        });
        py::list pairs;
        for (ImageRef image : added) pairs.append(imagePair(image));
        return pairs;
      },
      py::arg("paths"));
  cls.def(
      "replaceImage",
      [](const WindowFace& w, int rgba, int64_t imageNum, py::object path) {
        qorlMainFrame& frame = w.get();
        const std::string file = fsBytes(path);
        imageErrors([&] {
          frame.session.editImages("Replace picture", [&](qorl::Sprite& document) {
            qorl::pictures::replaceImageFromFile(document, ImageRef{rgba, imageNum}, file);
          });
        });
      },
      py::arg("rgba"), py::arg("imageNum"), py::arg("path"));
  cls.def(
      "exportImage",
      [](const WindowFace& w, int rgba, int64_t imageNum, py::object path) {
        qorlMainFrame& frame = w.get();
        const std::string file = fsBytes(path);
        imageErrors([&] {
          if (!frame.sprite) throw qorl::SpriteError("no document is open");
          qorl::pictures::exportImage(*frame.sprite, ImageRef{rgba, imageNum}, file);
        });
      },
      py::arg("rgba"), py::arg("imageNum"), py::arg("path"));
  cls.def(
      "duplicateImage",
      [](const WindowFace& w, int rgba, int64_t imageNum) {
        qorlMainFrame& frame = w.get();
        return imagePair(imageErrors([&] { return frame.session.duplicateImage(ImageRef{rgba, imageNum}); }));
      },
      py::arg("rgba"), py::arg("imageNum"));
  cls.def(
      "removeImage",
      [](const WindowFace& w, int rgba, int64_t imageNum) {
        qorlMainFrame& frame = w.get();
        imageErrors([&] { frame.session.removeImage(ImageRef{rgba, imageNum}); });
      },
      py::arg("rgba"), py::arg("imageNum"));
  cls.def("removeUnusedImages", [](const WindowFace& w) {
    qorlMainFrame& frame = w.get();
    return imageErrors([&] { return frame.session.removeUnusedImages(); });
  });
  cls.def(
      "imageUses",
      [](const WindowFace& w, int rgba, int64_t imageNum) {
        qorlMainFrame& frame = w.get();
        py::list uses;
        for (const qorl::ImageUse& use : imageErrors([&] {
               return frame.session.imageUses(ImageRef{rgba, imageNum});
             }))
          uses.append(py::make_tuple(use.animation, use.frame, use.subframe));
        return uses;
      },
      py::arg("rgba"), py::arg("imageNum"));
}

// The View menu's state and the view's picture.
void bindViewOptions(py::class_<WindowFace, FacePtr>& cls) {
  cls.def_property(
      "onionSkin",
      [](const WindowFace& w) {
        const qorl::ViewOptions& o = w.get().viewOptions;
        return o.onionSkin ? py::make_tuple(o.framesBefore, o.framesAfter) : py::make_tuple(0, 0);
      },
      [](const WindowFace& w, py::handle value) {
        qorlMainFrame& frame = w.get();
        int counts[2] = {-1, -1};
        if (py::isinstance<py::tuple>(value) && py::len(value) == 2) {
          for (size_t i = 0; i < 2; ++i) {
            py::handle n = PyTuple_GET_ITEM(value.ptr(), static_cast<Py_ssize_t>(i));
            int sign = 0;
            const long v = py::isinstance<py::int_>(n) && !py::isinstance<py::bool_>(n)
                               ? PyLong_AsLongAndOverflow(n.ptr(), &sign)
                               : -1;
            if (sign == 0 && v >= 0 && v <= qorl::kMaxOnionFrames) counts[i] = static_cast<int>(v);
          }
        }
        if (counts[0] < 0 || counts[1] < 0)
          throw py::value_error("onionSkin must be a (before, after) pair of whole numbers from 0 to " +
                                std::to_string(qorl::kMaxOnionFrames) + ", not " +
                                std::string(py::repr(value)));
        // (0, 0) turns it off and keeps the counts shown in the menu.
        if (counts[0] == 0 && counts[1] == 0)
          frame.setOnionSkin(false, frame.viewOptions.framesBefore, frame.viewOptions.framesAfter);
        else
          frame.setOnionSkin(true, counts[0], counts[1]);
      },
      "(before, after): how many frames the onion skin shows on each side of the current one, (0, 0) when "
      "it is off. Settable, 0 to 3 each (ValueError otherwise).");
  cls.def_property(
      "smoothScaling", [](const WindowFace& w) { return w.get().viewOptions.smoothScaling; },
      [](const WindowFace& w, bool on) { w.get().setSmoothScaling(on); },
      "Whether the view blends pixels when zoomed (linear filtering, the default); False keeps them square.");
  cls.def_property(
      "viewBackground",
      [](const WindowFace& w) -> py::object {
        const qorl::ViewBackground& b = w.get().viewOptions.background;
        using Kind = qorl::ViewBackground::Kind;
        if (b.kind == Kind::Black) return py::str("black");
        if (b.kind == Kind::Checkerboard) return py::str("checkerboard");
        return py::make_tuple(b.colour[0], b.colour[1], b.colour[2]);
      },
      [](const WindowFace& w, py::handle value) {
        qorlMainFrame& frame = w.get();
        qorl::ViewBackground background;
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
        frame.setViewBackground(background);
      },
      "What the view shows behind the frame: \"black\" (the default), \"checkerboard\" or an (r, g, b) "
      "tuple.");
  cls.def(
      "grabView",
      [](const WindowFace& w) {
        const qorlGLCanvas::Grab grab = w.get().glcanvas->grabPicture();
        if (grab.width == 0 || grab.height == 0)
          throw std::runtime_error("the view cannot draw its picture now");
        return py::make_tuple(grab.width, grab.height, py::bytes(grab.rgba));
      },
      "(width, height, rgba) of the view's picture as it is drawn now, rows bottom first: the background, "
      "the onion skin and the filtering included. RuntimeError when the view cannot draw.");
}

void bindWindow(py::module_& m) {
  py::class_<WindowFace, FacePtr> cls(
      m, "MainWindow",
      "The editor's main window, as plugins receive it. Its fields and handlers "
      "carry the editor's own names; see docs/plugins.md.");
  cls.def_property(
      "sprite",
      [](const WindowFace& w) -> py::object {
        qorlMainFrame& frame = w.get();
        return frame.sprite ? qorl::python::spriteToPython(frame.sprite) : py::none();
      },
      [](const WindowFace& w, py::object value) {
        qorlMainFrame& frame = w.get();
        if (value.is_none()) {
          frame.closeDocument();
          return;
        }
        auto document = qorl::python::spriteFromPython(value);
        try {
          frame.setDocument(document);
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
    for (wxWindowID id : w.get().bmpid) ids.append(id);
    return ids;
  });
  cls.def_property_readonly("dialog", [](const FacePtr& w) -> py::object {
    return w->get().dialog ? py::cast(ImageListFace{w}) : py::none();
  });
  cls.def_property_readonly("animspin", [](const FacePtr& w) {
    w->get();
    return SpinFace{w};
  });
  cls.def_property_readonly("frameslider", [](const FacePtr& w) {
    w->get();
    return SliderFace{w};
  });
  cls.def_property_readonly("lsubframes", [](const FacePtr& w) {
    w->get();
    return SubframeListFace{w};
  });
  cls.def_property_readonly("lparams", [](const FacePtr& w) {
    w->get();
    return ParamListFace{w};
  });
  cls.def(
      "SetStatusText",
      [](const WindowFace& w, const std::string& text, int field) {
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
      "undoStep",
      [](const FacePtr& w, const std::string& label) {
        return UndoStepFace{w, label};
      },
      py::arg("label"),
      "A context manager: the changes made inside `with window.undoStep(label):` are one undo step; "
      "when the block raises, they are rolled back.");
  bindViewOptions(cls);
  cls.def(
      "Close", [](const WindowFace& w) { return w.get().Close(); },
      "Closes the main window, which ends the editor; the object raises RuntimeError from then on.");
  cls.def("__repr__", [](const WindowFace& w) {
    return std::string(w.frame && !closing(w.frame) ? "<qorl main window>" : "<qorl main window (gone)>");
  });
  bindHandlers(cls);
  bindImageCommands(cls);
}

void bindDialogs(py::module_& m) {
  m.def(
      "askOpenPath",
      [](const std::string& message, const std::string& wildcard, bool multiple) -> py::object {
        auto paths = askOpenPaths(dialogParent(), message, wildcard, multiple);
        if (!paths) return py::none();
        if (!multiple) return fsText(paths->front());
        py::list list;
        for (const auto& path : *paths) list.append(fsText(path));
        return list;
      },
      py::arg("message"), py::arg("wildcard"), py::arg("multiple") = false,
      "Asks for a file to open: its path, a list of paths when multiple, or None when cancelled.");
  m.def(
      "askSavePath",
      [](const std::string& message, const std::string& wildcard, py::object defaultName) -> py::object {
        auto path = askSavePath(dialogParent(), message, wildcard, fsBytes(defaultName));
        return path ? fsText(*path) : py::none();
      },
      py::arg("message"), py::arg("wildcard"), py::arg("default") = "",
      "Asks for a file to write (asking before an existing file is replaced): its path, or None.");
  m.def(
      "askText",
      [](const std::string& message, const std::string& caption,
         const std::string& defaultValue) -> py::object {
        auto text = askText(dialogParent(), message, caption, defaultValue);
        return text ? py::object(py::str(*text)) : py::none();
      },
      py::arg("message"), py::arg("caption"), py::arg("default") = "", "Asks for a line of text, or None.");
  m.def(
      "askNumber",
      [](const std::string& message, const std::string& caption, long value, long minimum,
         long maximum) -> py::object {
        auto number = askNumber(dialogParent(), message, caption, value, minimum, maximum);
        return number ? py::object(py::int_(*number)) : py::none();
      },
      py::arg("message"), py::arg("caption"), py::arg("value"), py::arg("minimum"), py::arg("maximum"),
      "Asks for a whole number between minimum and maximum, or None.");
  m.def(
      "message",
      [](const std::string& text, const std::string& caption) { showMessage(dialogParent(), text, caption); },
      py::arg("text"), py::arg("caption") = "", "Shows a message with an OK button.");
  m.def(
      "queue_dialog_answers",
      [](py::args answers) {
        for (py::handle answer : answers) queueDialogAnswer(py::reinterpret_borrow<py::object>(answer));
      },
      "Queues answers for the next dialogs, plugin dialogs and the editor's own (Open, Save and the question "
      "before a file is replaced) alike: each takes the next answer instead of being shown; None is Cancel.");
  m.def("dialog_answers_left", &dialogAnswersLeft, "How many queued dialog answers are still unused.");
  m.def("clear_dialog_answers", &clearDialogAnswers,
        "Drops the queued dialog answers still unused (what a failed step left) and returns how many there "
        "were.");
}

}  // namespace

qorlMainFrame* liveMainWindow() {
  qorlMainFrame* frame = liveWindow();
  return frame && !closing(frame) ? frame : nullptr;
}

void mainWindowCreated(qorlMainFrame* frame) { liveWindow() = frame; }

void mainWindowDestroyed(qorlMainFrame* frame) {
  if (liveWindow() == frame) liveWindow() = nullptr;
  auto found = faces().find(frame);
  if (found == faces().end()) return;
  found->second->frame = nullptr;
  faces().erase(found);
}

py::object pythonWindow(qorlMainFrame* frame) {
  py::module_::import("qorl");  // registers the window type
  FacePtr& face = faces()[frame];
  if (!face) face = std::make_shared<WindowFace>(WindowFace{frame});
  return py::cast(face);
}

void bindQorlModule(py::module_& m) {
  m.doc() = "The qorl editor as plugin code sees it: the main window, deferred calls and dialogs.";
  bindControls(m);
  bindUndoStep(m);
  bindWindow(m);
  bindDialogs(m);
  m.def(
      "main_window",
      []() -> py::object {
        qorlMainFrame* frame = liveMainWindow();
        return frame ? pythonWindow(frame) : py::none();
      },
      "The main window object, or None before it exists and after it is gone.");
  m.def(
      "call_after",
      [](py::object fn, py::args args) {
        if (!PyCallable_Check(fn.ptr())) throw py::type_error("call_after needs something to call");
        if (!wxTheApp) throw std::runtime_error("the editor's event loop is not running");
        std::shared_ptr<PendingCall> call(new PendingCall{fn, args, describeCallable(fn)},
                                          PendingCallDeleter());
        deferCall([call] {
          qorl::plugins::callPlugin(call->where, [&] { call->fn(*call->args); });
          // What the call changed in the document outside any step is one step.
          if (qorlMainFrame* frame = liveMainWindow()) {
            qorl::ui::runGuarded("recording the changes of a deferred call",
                                 [&] { frame->recordChanges("Change"); });
          }
        });
      },
      py::arg("fn"),
      "Runs fn(*args) on the editor's thread once its event loop is next idle (a call queued while deferred "
      "calls run waits for the next idle time). Errors are printed with their traceback and shown in the "
      "status bar.");
}

}  // namespace qorl::ui
