// The image list: a modeless dialog showing every image of the document as
// a thumbnail at its natural size, in one scrolled row in texture-index
// order, each with a label under it ("#" and its texture index unless
// labelOf says otherwise). Clicking a thumbnail chooses it and calls the
// main window's imageSelect with the thumbnail's id.
//
// The row is one window that paints the thumbnails in view
// (qorlThumbnailStrip), so a document of thousands of images opens as fast
// as one of a few; the next document is shown in the same dialog. Each thumbnail still has its own id,
// reserved as one contiguous block and listed in the main window's bmpid in image order; imageSelect takes
// any of them, drawn yet or not.
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <string>

#include "model/sprite.h"

class qorlMainFrame;
class qorlThumbnailStrip;
class wxBoxSizer;

class qorlImageList : public wxDialog {
 public:
  // Shows the images of `sprite`, which the list keeps alive while it shows
  // it; fills `parent`'s bmpid with the thumbnails' ids, in order. A null
  // `sprite` leaves the row empty, for a showSprite once labelOf is set.
  qorlImageList(qorlMainFrame* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                const wxSize& size, std::shared_ptr<const qorl::Sprite> sprite);

  // Shows the images of another document in place of the ones shown, as
  // the constructor does, nothing chosen, the labels asked of labelOf.
  void showSprite(std::shared_ptr<const qorl::Sprite> sprite);
  // An empty row, the document shown last let go.
  void showNothing();

  qorlThumbnailStrip* panel = nullptr;  // the scrolled row of thumbnails
  // An empty row above the thumbnails, for tools that act on the images.
  wxBoxSizer* toolRow = nullptr;

  // The text under thumbnail k; "#k" while unset. Call refreshLabels after
  // changing it or what it answers: the labels (and the widths of their
  // columns) are read again, the thumbnails' bitmaps are kept.
  std::function<std::string(size_t textureIndex)> labelOf;  // UTF-8
  void refreshLabels();

  // The chosen image, drawn framed: the last one clicked (left or right) or
  // chosen here; -1 for none (an index naming no image chooses none).
  int chosenImage() const;
  void chooseImage(int textureIndex);

  // Called on a right click on a thumbnail (once it is chosen) and on the
  // menu key (for the chosen thumbnail), with the point to show a menu at in
  // the panel's client coordinates (panel->PopupMenu(menu, where)).
  std::function<void(int textureIndex, const wxPoint& where)> onContextMenu;

  // Scrolls the row so that the thumbnail of that image shows; an index
  // naming no image does nothing.
  void scrollToImage(int textureIndex);

 private:
  qorlMainFrame* owner_;
  std::shared_ptr<const qorl::Sprite> sprite_;
};
