// The main window showing the session: what the session says changed goes
// into the controls and lists, and what it asks of the toolkit (textures in
// the view's GL context) is done here.
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>
#include <wx/time.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "editor/command_menus.h"
#include "editor/document_status_bar.h"
#include "editor/handler_guard.h"
#include "editor/imagelist.h"
#include "editor/mainframe.h"
#include "render/drawing.h"

namespace {

wxString listText(const std::string& text) {
  wxString s = wxString::FromUTF8(text);
  // Byte strings need not be UTF-8; show them byte for byte rather than blank.
  if (s.empty() && !text.empty()) s = wxString::From8BitData(text.data(), text.size());
  return s;
}

void selectRow(wxListCtrl* list, long row, bool selected) {
  if (row < 0 || row >= list->GetItemCount()) return;
  list->SetItemState(row, selected ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
}

// Shows `count` rows in `list`, column c of row i being text(i, c), with no
// row chosen or focused, as a list filled afresh. Rows are changed in
// place, only where they differ: emptying and filling a list lays it out
// again, while a step to the next frame mostly changes a few values.
void showRows(wxListCtrl* list, size_t count, int columns, const std::function<wxString(size_t, int)>& text) {
  const auto rows = static_cast<long>(count);
  for (long row = list->GetItemCount() - 1; row >= rows; --row) list->DeleteItem(row);
  for (long row = 0; row < list->GetItemCount(); ++row) {
    for (int column = 0; column < columns; ++column) {
      const wxString wanted = text(static_cast<size_t>(row), column);
      if (list->GetItemText(row, column) != wanted) list->SetItem(row, column, wanted);
    }
    list->SetItemState(row, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  }
  for (long row = list->GetItemCount(); row < rows; ++row) {
    list->InsertItem(row, text(static_cast<size_t>(row), 0));
    for (int column = 1; column < columns; ++column)
      list->SetItem(row, column, text(static_cast<size_t>(row), column));
  }
}

}  // namespace

void qorlMainFrame::positionChanged() {
  if (animspin->GetMin() != session.animationMin() || animspin->GetMax() != session.animationMax())
    animspin->SetRange(session.animationMin(), session.animationMax());
  if (animspin->GetValue() != session.animationNumber()) animspin->SetValue(session.animationNumber());
  // A GTK slider cannot hold a single value (it widens first..first to
  // first..first+1), so a slider whose range is one value is disabled: the
  // user can never pick a frame past it.
  const std::pair<int, int> range{session.frameMin(), session.frameMax()};
  if (range != sliderRange_) {
    frameslider->SetRange(range.first, range.second);
    sliderRange_ = range;
  }
  frameslider->Enable(range.second > range.first);
  if (frameslider->GetValue() != session.frameNumber()) frameslider->SetValue(session.frameNumber());
}

void qorlMainFrame::subframeListChanged() {
  showingLists_ = true;
  const auto& rows = session.subframeRows();
  showRows(lsubframes, rows.size(), 1, [&](size_t row, int) { return wxString(rows[row]); });
  showingLists_ = false;
}

void qorlMainFrame::selectionMoved(int from, int to) {
  showingLists_ = true;
  if (from != to) selectRow(lsubframes, from, false);
  selectRow(lsubframes, to, true);
  showingLists_ = false;
}

void qorlMainFrame::paramsChanged() {
  const auto& texts = session.paramTexts();
  const auto& descriptions = session.paramDescriptions();
  showRows(lparams, texts.size(), 2, [&](size_t row, int column) {
    return column == 0 ? listText(texts[row]) : wxString(descriptions[row]);
  });
}

void qorlMainFrame::documentStateChanged() {
  if (GetStatusBar()) {
    wxString text;
    if (sprite) text = wxString::FromUTF8(documentName()) + (history.modified() ? " (modified)" : "");
    SetStatusText(text, kDocumentStatusField);
    // The name field fits its text (up to most of the bar), so that a narrow
    // window still shows the modified mark; messages get the rest. The margin
    // covers the field's own padding and the size grip drawn over its end.
    wxStatusBar* bar = GetStatusBar();
    auto* documentBar = dynamic_cast<qorlDocumentStatusBar*>(bar);
    const int textWidth = documentBar ? documentBar->documentTextWidth(text) : bar->GetTextExtent(text).x;
    const int wanted = textWidth + bar->FromDIP(48);
    const int widths[] = {-1, std::min(wanted, std::max(bar->FromDIP(80), bar->GetClientSize().x * 3 / 5))};
    // Setting the widths lays the bar out again, even to the same widths.
    if (widths[1] != statusNameWidth_) {
      SetStatusWidths(2, widths);
      statusNameWidth_ = widths[1];
    }
  }
  if (menubar) {
    menubar->Enable(wxID_UNDO, session.canUndo());
    menubar->Enable(wxID_REDO, session.canRedo());
  }
  scheduleRecoveryCopy();
  remembered_.rememberDocument(session.path());
  // A change may move an image's uses ("#3 · 5 uses").
  imageList_.refreshLabelsAfterChange();
}

void qorlMainFrame::scheduleRecoveryCopy() {
  const auto due = session.recoveryDue(wxGetLocalTimeMillis().GetValue());
  if (!due)
    recoveryTimer_.Stop();
  else if (!recoveryTimer_.IsRunning())
    recoveryTimer_.StartOnce(static_cast<int>(*due));
}

void qorlMainFrame::playbackChanged() {
  if (session.animating())
    armPlaybackTimer();
  else
    timer.Stop();
}

void qorlMainFrame::playbackSpeedChanged() { qorl::editor::syncMenuChecks(*this); }

void qorlMainFrame::prepareDrawing(qorl::Sprite& document) {
  if (!glcanvas->MakeCurrent()) throw std::runtime_error("the view's OpenGL context cannot be made current");
  qorl::initDrawing(document);
}

void qorlMainFrame::releaseDrawing(qorl::Sprite& document) {
  if (glcanvas->MakeCurrent()) qorl::releaseDrawing(document);
}

void qorlMainFrame::runSoon(std::function<void()> work) {
  CallAfter([work = std::move(work)] { qorl::editor::runGuarded("freeing a replaced document", work); });
}
