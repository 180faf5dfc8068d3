// A dialog showing a long text that the user can scroll and copy from but not
// change: 500 x 300, centred on the screen, the read-only text above an OK
// button of 80 x 25 centred at the bottom, margins of 5.
#pragma once

#include <wx/dialog.h>

class wxButton;
class wxTextCtrl;

class qorlScrolledMessageDialog : public wxDialog {
 public:
  qorlScrolledMessageDialog(wxWindow* parent, const wxString& message, const wxString& caption);

  wxTextCtrl* text = nullptr;
  wxButton* ok = nullptr;
};
