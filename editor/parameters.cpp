// The subframe list, the parameter list with its in-place edits, dragging on
// the view, and the operations that set single values or move the selection.
#include <wx/listctrl.h>

#include <stdexcept>

#include "editor/mainframe.h"
#include "editor/param_format.h"

using qorl::List;
using qorl::Value;

namespace {

wxString listText(const std::string& text) {
  wxString s = wxString::FromUTF8(text);
  // Byte strings need not be UTF-8; show them byte for byte rather than blank.
  if (s.empty() && !text.empty()) s = wxString::From8BitData(text.data(), text.size());
  return s;
}

// Text of column 0 of `row`, or nothing when the row does not exist.
std::optional<std::string> valueText(wxListCtrl* list, long row) {
  if (row < 0 || row >= list->GetItemCount()) return std::nullopt;
  return std::string(list->GetItemText(row, 0).utf8_str());
}

void selectRow(wxListCtrl* list, long row, bool selected) {
  if (row < 0 || row >= list->GetItemCount()) return;
  list->SetItemState(row, selected ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
}

List& subframesOf(Value& frame) { return qorl::recordField(frame, "subframes").asList(); }

bool isSubframeKey(const std::string& name) {
  for (const char* key : qorl::kSubframeKeys) {
    if (name == key) return true;
  }
  return false;
}

}  // namespace

void qorlMainFrame::updateLists() {
  if (!sprite) return;
  lsubframes->DeleteAllItems();
  Value* frame = currentFrame();
  if (!frame) return;
  const List& subframes = subframesOf(*frame);
  lsubframes->InsertItem(0, "Frame info");
  for (size_t i = 0; i < subframes.size(); ++i) {
    lsubframes->InsertItem(static_cast<long>(i) + 1, wxString::Format("Subframe %zu", i + 1));
  }
  selectRow(lsubframes, 1, true);
  updateParams(1);
}

void qorlMainFrame::selectSubframe(wxListEvent& event) { updateParams(static_cast<int>(event.GetIndex())); }

void qorlMainFrame::updateParams(int i) {
  currentParams = i;
  lparams->DeleteAllItems();
  Value* frame = currentFrame();
  if (!frame) return;

  auto addRow = [this](const qorl::ParamRow& row, const Value& record) {
    const long n = lparams->GetItemCount();
    const long at =
        lparams->InsertItem(n, listText(qorl::formatParamValue(qorl::recordField(record, row.key))));
    lparams->SetItem(at, 1, row.description);
  };
  if (i == 0) {
    for (const auto& row : qorl::kFrameParamRows) addRow(row, *frame);
    return;
  }
  const List& subframes = subframesOf(*frame);
  if (i < 1 || static_cast<size_t>(i) > subframes.size()) return;
  const Value& subframe = subframes[i - 1];
  for (const auto& row : qorl::kSubframeParamRows) addRow(row, subframe);
}

// The frame's values must stay numbers: the drawing and the file writer
// rely on it.
void qorlMainFrame::setExtraX(const Value& extraX) {
  if (!sprite) return;
  if (!extraX.isNumber()) throw std::invalid_argument("extraX must be a number");
  Value* frame = currentFrame();
  if (!frame) throw std::out_of_range("no current frame");
  qorl::recordField(*frame, "extraX") = extraX;
}

void qorlMainFrame::setExtraY(const Value& extraY) {
  if (!sprite) return;
  if (!extraY.isNumber()) throw std::invalid_argument("extraY must be a number");
  Value* frame = currentFrame();
  if (!frame) throw std::out_of_range("no current frame");
  qorl::recordField(*frame, "extraY") = extraY;
}

// Only the subframe's own eleven fields, and only numbers: a new key or a
// value of another type would give a record that the drawing and the file
// reader refuse.
void qorlMainFrame::setSubValue(const std::string& name, const Value& value, int64_t subframe) {
  if (!sprite) return;
  if (!isSubframeKey(name)) throw std::invalid_argument("'" + name + "' is not a subframe field");
  if (!value.isNumber()) throw std::invalid_argument("subframe field '" + name + "' must be a number");
  Value* frame = currentFrame();
  if (!frame) throw std::out_of_range("no current frame");
  List& subframes = subframesOf(*frame);
  if (subframe < 0 || static_cast<uint64_t>(subframe) >= subframes.size()) {
    throw std::out_of_range("subframe index " + std::to_string(subframe) + " out of range");
  }
  qorl::recordField(subframes[subframe], name.c_str()) = value;
}

void qorlMainFrame::editParams(wxListEvent& event) {
  // The list control would put the typed text into the row once this
  // handler returns, unless the edit is vetoed. An accepted edit rebuilds the
  // list from the stored values itself (so "2" shows as the real "2.0"), and
  // a failure half-way must leave the old text: veto in every case.
  event.Veto();
  if (event.IsEditCancelled()) return;
  editParamText(event.GetIndex(), std::string(event.GetLabel().utf8_str()));
}

bool qorlMainFrame::editParamText(long row, const std::string& text) {
  if (!sprite || currentParams < 1) return false;
  if (row < 0 || row >= lparams->GetItemCount()) return false;
  const qorl::ParamEdit edit = qorl::parseSubframeEdit(row, text);
  if (edit.action == qorl::ParamEdit::Action::Veto) return false;
  const bool store = edit.action == qorl::ParamEdit::Action::Store;
  const qorl::ParamRow& param = qorl::kSubframeParamRows[row];
  runStep(std::string("Edit ") + param.description, [&] {
    if (store) setSubValue(param.key, edit.value, currentParams - 1);
    update();
  });
  return store;
}

// A drag, from the button's press to its release, is one undo step however
// many motion events it takes.
void qorlMainFrame::mouseDown(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  mx = p.x;
  my = p.y;
  endDrag();  // a release the view never saw
  if (!sprite) return;
  beginStep("Drag");
  dragStep_ = true;
}

void qorlMainFrame::mouseUp(wxMouseEvent&) { endDrag(); }

void qorlMainFrame::mouseMove(wxMouseEvent& event) {
  if (!event.LeftIsDown()) endDrag();  // released outside the view
  if (!event.Dragging() || !event.LeftIsDown() || !sprite) return;
  const wxPoint p = event.GetPosition();
  const int64_t dx = static_cast<int64_t>(p.x) - mx;
  const int64_t dy = static_cast<int64_t>(p.y) - my;
  mx = p.x;
  my = p.y;

  if (currentParams != 0) {
    switch (qorl::dragModeFor(event.AltDown(), event.ControlDown(), event.ShiftDown())) {
      case qorl::DragMode::Move: {
        auto x = valueText(lparams, qorl::kPosXRow);
        auto y = valueText(lparams, qorl::kPosYRow);
        if (!x || !y) return;
        auto moved = qorl::dragPosition(*x, *y, dx, dy);
        if (!moved) return;
        setSubValue("x", Value(moved->first), currentParams - 1);
        setSubValue("y", Value(moved->second), currentParams - 1);
        break;
      }
      case qorl::DragMode::Scale: {
        auto sx = valueText(lparams, qorl::kScaleXRow);
        auto sy = valueText(lparams, qorl::kScaleYRow);
        if (!sx || !sy) return;
        auto scaled = qorl::dragScale(*sx, *sy, dx, dy);
        if (!scaled) return;
        setSubValue("scaleX", Value(scaled->first), currentParams - 1);
        setSubValue("scaleY", Value(scaled->second), currentParams - 1);
        break;
      }
      case qorl::DragMode::Nothing:
        break;
    }
  }
  update();
}

void qorlMainFrame::update() {
  updateParams(currentParams);
  updateDisplay();
}

void qorlMainFrame::moveForward(wxCommandEvent&) {
  const int c = currentParams;
  if (c + 1 < 0 || c + 1 >= lsubframes->GetItemCount()) return;
  currentParams = c + 1;
  selectRow(lsubframes, c, false);
  selectRow(lsubframes, c + 1, true);
  updateParams(c + 1);
}

void qorlMainFrame::moveBackward(wxCommandEvent&) {
  const int c = currentParams;
  // A row that is gone (the list was emptied) cannot be selected either.
  if (c - 1 < 0 || c - 1 >= lsubframes->GetItemCount()) return;
  currentParams = c - 1;
  selectRow(lsubframes, c, false);
  selectRow(lsubframes, c - 1, true);
  updateParams(c - 1);
}

void qorlMainFrame::moveFront(wxCommandEvent& event) {
  for (;;) {
    const int before = currentParams;
    moveForward(event);
    if (currentParams == before) break;
  }
}

void qorlMainFrame::moveBack(wxCommandEvent& event) {
  for (;;) {
    const int before = currentParams;
    moveBackward(event);
    if (currentParams == before) break;
  }
}
