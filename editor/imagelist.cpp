// The image list dialog and the main window's two operations on it.
#include "editor/imagelist.h"

#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstring>

#include "editor/clickable_bitmap.h"
#include "editor/mainframe.h"
#include "editor/scrolled_panel.h"
#include "editor/thumbnail.h"

namespace {

wxBitmap bitmapOf(const qorl::Thumbnail& thumbnail) {
  // The toolkit has no picture of no pixels; a damaged image shows as one
  // black pixel.
  if (thumbnail.width <= 0 || thumbnail.height <= 0) return wxBitmap(wxImage(1, 1, true));
  wxImage image(thumbnail.width, thumbnail.height, false);
  if (!image.IsOk()) return wxBitmap(wxImage(1, 1, true));
  std::memcpy(image.GetData(), thumbnail.rgb.data(), thumbnail.rgb.size());
  return wxBitmap(image);
}

}  // namespace

qorlImageList::qorlImageList(qorlMainFrame* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, const std::vector<wxBitmap>& bitmaps)
    : wxDialog(parent, id, title, pos, size, wxDEFAULT_DIALOG_STYLE) {
  auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
  panel = new qorlScrolledPanel(this, wxID_ANY, wxSUNKEN_BORDER);
  sizer = new wxBoxSizer(wxHORIZONTAL);
  parent->bmpid.clear();
  for (size_t count = 0; count < bitmaps.size(); ++count) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    const wxWindowID bitmapId = wxNewId();
    auto* thumbnail = new qorlClickableBitmap(panel, bitmapId, bitmaps[count],
                                              [parent](int clicked) { parent->imageSelect(clicked); });
    parent->bmpid.push_back(bitmapId);
    column->Add(thumbnail, 0, wxALIGN_CENTER);
    column->Add(new wxStaticText(panel, wxID_ANY, wxString::Format("#%zu", count)), 1, wxEXPAND);
    sizer->Add(column, 1, wxEXPAND);
  }
  panel->SetSizer(sizer);
  panel->SetAutoLayout(true);
  panel->SetupScrolling(20);
  dialogSizer->Add(panel, 1, wxEXPAND);
  SetSizer(dialogSizer);
  SetAutoLayout(true);
  Layout();
  // Closing from the title bar only hides it; the next document set-up
  // replaces it.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    if (!event.CanVeto()) {
      event.Skip();
      return;
    }
    event.Veto();
    Hide();
  });
}

// Without a document (after Close) there is no image list at all, as before
// the first document.
void qorlMainFrame::updateImageDialog() {
  std::vector<wxBitmap> bitmaps;
  if (sprite) {
    const int64_t textures = static_cast<int64_t>(sprite->images().size() + sprite->rgbaImages().size());
    bitmaps.reserve(static_cast<size_t>(textures));
    for (int64_t k = 0; k < textures; ++k) bitmaps.push_back(bitmapOf(qorl::thumbnailOf(*sprite, k)));
  }
  if (dialog) {
    keepImageListPlace();
    dialog->Hide();
    dialog->Destroy();
    dialog = nullptr;
    bmpid.clear();
  }
  if (!sprite) return;
  const wxRect rect = imageListPlace();
  const wxPoint place = rect.GetPosition();
  dialog = new qorlImageList(this, wxID_ANY, "Image list", place, rect.GetSize(), bitmaps);
  dialog->Show();
  // wxGTK 3.2 under GTK 3 maps a dialog centred on its parent, over the
  // display window, and then takes a move to the place it already records
  // as a no-op; moving it away and back really places it.
  dialog->Move(place + wxPoint(1, 0));
  dialog->Move(place);
}

void qorlMainFrame::imageSelect(int id) {
  const auto found = std::find(bmpid.begin(), bmpid.end(), id);
  if (found == bmpid.end()) return;
  session.imageSelect(found - bmpid.begin());
}
