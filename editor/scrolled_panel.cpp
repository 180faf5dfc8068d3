#include "editor/scrolled_panel.h"

#include <wx/sizer.h>

qorlScrolledPanel::qorlScrolledPanel(wxWindow* parent, wxWindowID id, long style)
    : wxScrolled<wxPanel>(parent, id, wxDefaultPosition, wxDefaultSize, style) {}

// The toolkit's later layouts fit the scrollable area to the sizer's natural
// size again; the steps stay.
void qorlScrolledPanel::SetupScrolling(int rate) {
  const wxSize size = GetSizer() ? GetSizer()->GetMinSize() : GetBestVirtualSize();
  // Always the next multiple above, even for a size that already is one.
  const int width = size.x + rate - size.x % rate;
  const int height = size.y + rate - size.y % rate;
  SetScrollbars(rate, rate, width / rate, height / rate);
  Scroll(0, 0);
}
