// The window's controls and undo steps as plugin code reaches them: each
// looks the window up again at every call.
#include <wx/listctrl.h>

#include <stdexcept>
#include <string>

#include "editor/imagelist.h"
#include "editor/mainframe.h"
#include "editor/qorl_face.h"

namespace py = pybind11;

namespace qorl::editor {

namespace {

// The controls plugin code reaches through the window; each looks the
// window up again at every call.
struct SpinFace {
  // Each face holds only the window handle and looks the window up again in every method, so no
  // face keeps a pointer to a control.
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
  // A null dialog raises RuntimeError, so a face kept after the dialog is destroyed fails on use
  // instead of reaching a dead window.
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
  // This is true from __enter__ until the matching __exit__. It stops one object from opening two
  // nested steps.
  bool open = false;
};

// Raises IndexError for a negative row or one past the end. With 3 rows, rows 0 to 2 pass and row
// 3 raises.
void checkRow(wxListCtrl* list, long row) {
  if (row < 0 || row >= list->GetItemCount())
    throw py::index_error("row " + std::to_string(row) + " out of range");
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
             // This reads column 0, the row's only text.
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
            // This changes only the widget's selection state; the parameter list is not rebuilt
            // here.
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
            // Only columns 0 and 1 exist, because updateParams fills the value and the
            // description.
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

void bindUndoStep(py::module_& m) {
  py::class_<UndoStepFace>(m, "UndoStep", "The context manager that window.undoStep(label) gives.")
      .def("__enter__",
           [](UndoStepFace& step) -> UndoStepFace& {
             // A second entry before exit raises. After __exit__ the same object can be entered
             // again.
             if (step.open) throw std::runtime_error("this undo step is already open");
             step.window->get().session.beginStep(step.label);
             step.open = true;
             return step;
           })
      .def("__exit__", [](UndoStepFace& step, py::handle type, py::handle, py::handle) {
        // An exit with no open step does nothing.
        if (!step.open) return false;
        step.open = false;
        // With no exception pending the step is kept; otherwise endStep(false) rolls its changes
        // back.
        step.window->get().session.endStep(type.is_none());
        // Returning False lets the block's exception propagate.
        return false;  // an error goes on
      });
}

}  // namespace

void bindControls(py::module_& m, WindowClass& cls) {
  bindControls(m);
  bindUndoStep(m);
  // The property is None when no dialog exists at read time. A face read earlier raises once the
  // dialog is gone.
  cls.def_property_readonly("dialog", [](const FacePtr& w) -> py::object {
    return w->get().dialog ? py::cast(ImageListFace{w}) : py::none();
  });
  cls.def_property_readonly("animspin", [](const FacePtr& w) {
    // The lookup is made here only for its checks, so reading the property fails the same way a
    // later method call would.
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
      "undoStep",
      [](const FacePtr& w, const std::string& label) {
        // Nothing begins here; the step opens only when the with statement calls __enter__.
        return UndoStepFace{w, label};
      },
      py::arg("label"),
      "A context manager: the changes made inside `with window.undoStep(label):` are one undo step; "
      "when the block raises, they are rolled back.");
}

}  // namespace qorl::editor
