/*
 * Measures the document field's text once per text and font, forgetting the measurement whenever
 * the font, theme or screen resolution may have changed, and repaints the document field only by
 * invalidating it.
 */
#include "editor/document_status_bar.h"

qorlDocumentStatusBar::qorlDocumentStatusBar(wxWindow* parent, wxWindowID id, long style,
                                             const wxString& name, int documentField)
    : wxStatusBar(parent, id, style, name), documentField_(documentField) {
  // A new theme or screen resolution may change the default font.
  const auto forget = [this](wxEvent& event) {
    measuredText_.clear();
    event.Skip();
  };
  Bind(wxEVT_SYS_COLOUR_CHANGED, forget);
  Bind(wxEVT_DPI_CHANGED, forget);
}

int qorlDocumentStatusBar::documentTextWidth(const wxString& text) {
  // Empty text is never measured, which keeps an empty measuredText_ meaning that nothing is
  // measured.
  if (text.empty()) return 0;
  if (text != measuredText_) {
    measuredWidth_ = GetTextExtent(text).x;
    measuredText_ = text;
  }
  return measuredWidth_;
}

bool qorlDocumentStatusBar::SetFont(const wxFont& font) {
  measuredText_.clear();
  return wxStatusBar::SetFont(font);
}

void qorlDocumentStatusBar::DoUpdateStatusText(int number) {
  if (number != documentField_) {
    wxStatusBar::DoUpdateStatusText(number);
    return;
  }
  // Invalidating only this field's rectangle leaves its drawing to the window's next ordinary
  // paint.
  wxRect field;
  GetFieldRect(number, field);
  Refresh(true, &field);
}
