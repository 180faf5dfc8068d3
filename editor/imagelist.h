// The image list: a modeless dialog showing every image of the document as
// a thumbnail at its natural size, in one scrolled row in texture-index
// order, each with "#" and its texture index under it. Clicking a thumbnail
// calls the main window's imageSelect with the thumbnail's id.
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>

#include <vector>

class qorlMainFrame;
class qorlScrolledPanel;
class wxBoxSizer;

class qorlImageList : public wxDialog {
 public:
  // Fills `parent`'s bmpid with the thumbnails' ids, in order.
  qorlImageList(qorlMainFrame* parent, wxWindowID id, const wxString& title,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                const std::vector<wxBitmap>& bitmaps = {});

  qorlScrolledPanel* panel = nullptr;
  wxBoxSizer* sizer = nullptr;  // the panel's row of thumbnails
};
