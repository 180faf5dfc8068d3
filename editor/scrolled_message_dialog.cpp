/*
 * Builds the dialog's layout: a vertical sizer gives the read-only multiline text all spare height
 * and puts the OK button centred below it, then the dialog is sized, laid out and centred.
 */
#include "editor/scrolled_message_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {
constexpr int kMargin = 5;
}

qorlScrolledMessageDialog::qorlScrolledMessageDialog(wxWindow* parent, const wxString& message,
                                                     const wxString& caption)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxSize(500, 300)) {
  text = new wxTextCtrl(this, wxID_ANY, message, wxDefaultPosition, wxDefaultSize,
                        wxTE_MULTILINE | wxTE_READONLY);
  // With the id wxID_OK, the dialog's standard handling ends a modal run with wxID_OK.
  ok = new wxButton(this, wxID_OK, "OK", wxDefaultPosition, wxSize(80, 25));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(text, 1, wxEXPAND | wxALL, kMargin);
  sizer->Add(ok, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, kMargin);
  SetSizer(sizer);
  SetSize(wxSize(500, 300));
  // Runs after the final size, so the sizer fills 500 x 300.
  Layout();
  CentreOnScreen();
}
