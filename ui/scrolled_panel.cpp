#include "ui/scrolled_panel.h"

#include <wx/sizer.h>

qorlScrolledPanel::qorlScrolledPanel(wxWindow* parent, wxWindowID id, long style)
    : wxScrolled<wxPanel>(parent, id, wxDefaultPosition, wxDefaultSize, style) {}

void qorlScrolledPanel::SetupScrolling(int rate) {
  wxSize size = GetSizer() ? GetSizer()->GetMinSize() : GetBestVirtualSize();
  // Always the next multiple above, even for a size that already is one.
  const int width = size.x + rate - size.x % rate;
  const int height = size.y + rate - size.y % rate;
  SetScrollbars(rate, rate, width / rate, height / rate);
  Scroll(0, 0);
}
