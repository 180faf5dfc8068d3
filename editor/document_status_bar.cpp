#include "editor/document_status_bar.h"

void qorlDocumentStatusBar::DoUpdateStatusText(int number) {
  if (number != documentField_) {
    wxStatusBar::DoUpdateStatusText(number);
    return;
  }
  wxRect field;
  GetFieldRect(number, field);
  Refresh(true, &field);
}
