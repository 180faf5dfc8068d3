// One scrolled row of thumbnails, each with a label under it, painted by the
// window itself. Only the sizes of the thumbnails are needed to lay the row
// out; a thumbnail's bitmap is made the first time it is drawn and kept, so
// building a row of thousands of images costs a few numbers per image and
// scrolling costs only the thumbnails that come into view.
//
// Positions are in the row's own (unscrolled) coordinates unless a name
// says otherwise. Each column is as wide as the wider of its thumbnail and
// its label, plus a margin that leaves room for the frame of the chosen
// thumbnail; the thumbnail sits at the top of its column, centred, and its
// label right under it.
#pragma once

#include <wx/bitmap.h>
#include <wx/scrolwin.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class qorlThumbnailStrip : public wxScrolled<wxWindow> {
 public:
  // Steps of the scroll bars, in pixels.
  static constexpr int kScrollRate = 20;
  // Space around each thumbnail (the chosen frame is drawn in it) and
  // between a thumbnail and its label.
  static constexpr int kMargin = 3;
  static constexpr int kLabelGap = 2;

  // `sizes` holds each thumbnail's size (an empty size stands for one
  // pixel); `makeBitmap(k)` makes thumbnail k when it is first drawn.
  // `labelOf(k)`, the owner's and living as long as the strip, gives the
  // text under thumbnail k in UTF-8 (laid out without a toolkit string for
  // each of thousands); while it is empty that text is "#k".
  qorlThumbnailStrip(wxWindow* parent, std::vector<wxSize> sizes, std::function<wxBitmap(size_t)> makeBitmap,
                     const std::function<std::string(size_t)>& labelOf);

  // Shows another row in place of this one: new sizes and bitmaps, nothing
  // chosen, scrolled back to the start.
  void showImages(std::vector<wxSize> sizes, std::function<wxBitmap(size_t)> makeBitmap);

  size_t count() const { return columns_.size(); }
  wxRect thumbnailRect(size_t k) const;
  wxRect labelRect(size_t k) const;
  wxString label(size_t k) const;
  // The image whose column holds `point`, or -1.
  int imageAt(const wxPoint& point) const;

  // Thumbnail k's bitmap, made now if it was not yet.
  const wxBitmap& bitmap(size_t k);
  // How many bitmaps have been made so far.
  size_t bitmapsMade() const { return made_; }

  // Asks labelOf for every label again and lays the row out anew (a longer
  // label widens its column); the bitmaps stay.
  void refreshLabels();

  // The highlighted thumbnail, -1 for none; out-of-range indices mean none.
  int chosen() const { return chosen_; }
  void choose(int k);

  // Scrolls the least that shows thumbnail k whole (as far as it fits).
  void scrollTo(size_t k);

  // Draws what the client area shows at the current scroll position onto
  // `dc` (client coordinates): the paint handler's own routine.
  void drawVisible(wxDC& dc);

  // A left press on thumbnail k (after choosing it).
  std::function<void(int k)> onLeftClick;
  // A context menu for thumbnail k at `where` (client coordinates): a right
  // click on it (after choosing it), or the menu key for the chosen one.
  std::function<void(int k, const wxPoint& where)> onContextMenu;

 private:
  struct Column {
    int x = 0, width = 0;
    wxSize thumbnail;
    int labelWidth = 0;
  };

  void layout();
  int advance(wxUniChar c);
  int textWidth(const std::string& utf8);
  int numberLabelWidth(size_t k);
  void draw(wxDC& dc, const wxRect& area);
  wxPoint logicalOf(const wxPoint& client) const { return CalcUnscrolledPosition(client); }

  void paint(wxPaintEvent& event);
  void leftDown(wxMouseEvent& event);
  void rightDown(wxMouseEvent& event);
  void contextMenu(wxContextMenuEvent& event);
  void wheel(wxMouseEvent& event);

  std::vector<Column> columns_;
  std::vector<wxBitmap> bitmaps_;  // invalid until made
  size_t made_ = 0;
  int labelHeight_ = 0;
  // Advances of characters in the window's font, measured when first met.
  int asciiAdvances_[128];
  std::unordered_map<wxUint32, int> advances_;
  int chosen_ = -1;
  std::function<wxBitmap(size_t)> makeBitmap_;
  const std::function<std::string(size_t)>& labelOf_;
};
