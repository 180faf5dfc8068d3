// The image list dialog, and the main window's entry points to it
// (editor/image_list_host.h does the work).
#include "editor/imagelist.h"

#include <wx/image.h>
#include <wx/sizer.h>

#include <cstring>

#include "editor/mainframe.h"
#include "editor/thumbnail.h"
#include "editor/thumbnail_strip.h"
#include "session/command_ids.h"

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

// The document may have lost the image since the list was built (a plugin
// changes it in place): it then shows as a damaged one.
wxBitmap bitmapOf(const qorl::Sprite& sprite, size_t k) {
  try {
    return bitmapOf(qorl::thumbnailOf(sprite, static_cast<int64_t>(k)));
  } catch (const qorl::SpriteError&) {
    return wxBitmap(wxImage(1, 1, true));
  }
}

// `count` consecutive ids from the thumbnails' range (session/command_ids.h),
// each list's after the last one's, so that every list gets ids no earlier
// list had (starting over only once the range is used up). The thumbnails
// are no windows: the ids only name them.
std::vector<wxWindowID> reserveIds(size_t count) {
  static int64_t next = qorl::ID_THUMBNAIL_FIRST;
  std::vector<wxWindowID> ids;
  if (count == 0) return ids;
  if (next + static_cast<int64_t>(count) - 1 > qorl::ID_THUMBNAIL_LAST) next = qorl::ID_THUMBNAIL_FIRST;
  ids.resize(count);
  for (size_t k = 0; k < count; ++k) ids[k] = static_cast<wxWindowID>(next + static_cast<int64_t>(k));
  next += static_cast<int64_t>(count);
  return ids;
}

}  // namespace

qorlImageList::qorlImageList(qorlMainFrame* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, std::shared_ptr<const qorl::Sprite> sprite)
    : wxDialog(parent, id, title, pos, size, wxDEFAULT_DIALOG_STYLE), owner_(parent) {
  auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
  toolRow = new wxBoxSizer(wxHORIZONTAL);
  dialogSizer->Add(toolRow, 0, wxEXPAND);
  panel = new qorlThumbnailStrip(this, {}, {}, labelOf);
  panel->onContextMenu = [this](int k, const wxPoint& where) {
    if (onContextMenu) onContextMenu(k, where);
  };
  dialogSizer->Add(panel, 1, wxEXPAND);
  SetSizer(dialogSizer);
  Layout();
  if (sprite) showSprite(std::move(sprite));
  // Closing from the title bar only hides it; the next document set-up
  // shows it again.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    if (!event.CanVeto()) {
      event.Skip();
      return;
    }
    event.Veto();
    Hide();
  });
}

void qorlImageList::showSprite(std::shared_ptr<const qorl::Sprite> sprite) {
  const std::vector<qorl::ThumbnailSize> thumbnailSizes = qorl::thumbnailSizesOf(*sprite);
  const size_t count = thumbnailSizes.size();
  std::vector<wxSize> sizes(count);
  for (size_t k = 0; k < count; ++k) sizes[k] = wxSize(thumbnailSizes[k].width, thumbnailSizes[k].height);
  owner_->bmpid = reserveIds(count);
  const wxWindowID firstId = count ? owner_->bmpid.front() : wxID_NONE;
  qorlMainFrame* owner = owner_;
  panel->onLeftClick = [owner, firstId](int k) { owner->imageSelect(firstId + k); };
  const qorl::Sprite* shown = sprite.get();
  panel->showImages(std::move(sizes), [shown](size_t k) { return bitmapOf(*shown, k); });
  // Held until the strip has forgotten the old one's bitmaps.
  sprite_ = std::move(sprite);
}

void qorlImageList::refreshLabels() { panel->refreshLabels(); }

int qorlImageList::chosenImage() const { return panel->chosen(); }

void qorlImageList::chooseImage(int textureIndex) { panel->choose(textureIndex); }

void qorlImageList::scrollToImage(int textureIndex) {
  if (textureIndex >= 0 && static_cast<size_t>(textureIndex) < panel->count())
    panel->scrollTo(static_cast<size_t>(textureIndex));
}

void qorlImageList::showNothing() {
  panel->showImages({}, {});
  sprite_.reset();
}

// ---- the main window's entry points ------------------------------------------

void qorlMainFrame::updateImageDialog() { imageList_.update(); }

void qorlMainFrame::prepareImageList() { imageList_.prepare(); }

void qorlMainFrame::imageSelect(int id) { imageList_.select(id); }
