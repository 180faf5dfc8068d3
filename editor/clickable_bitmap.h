// A picture that reports a left-button press: `downfunc` is called with the
// control's own id, and the press goes no further.
#pragma once

#include <wx/statbmp.h>

#include <functional>

class qorlClickableBitmap : public wxStaticBitmap {
 public:
  qorlClickableBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap,
                      std::function<void(int)> downfunc);

  void mouseDown(wxMouseEvent& event);

  std::function<void(int)> downfunc;
};
