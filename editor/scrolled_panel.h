// A panel that scrolls its contents: the scrollable area follows the size
// its sizer asks for (what wxPython calls a scrolled panel).
#pragma once

#include <wx/panel.h>
#include <wx/scrolwin.h>

class qorlScrolledPanel : public wxScrolled<wxPanel> {
 public:
  qorlScrolledPanel(wxWindow* parent, wxWindowID id, long style);

  // Scrolls in steps of `rate` pixels over the sizer's natural size (raised
  // to the next multiple of `rate` above it until the next layout), starting
  // at the origin.
  void SetupScrolling(int rate = 20);
};
