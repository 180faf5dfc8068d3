#include "editor/thumbnail_strip.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>
#include <unordered_map>

#include "editor/handler_guard.h"

qorlThumbnailStrip::qorlThumbnailStrip(wxWindow* parent, std::vector<wxSize> sizes,
                                       std::function<wxBitmap(size_t)> makeBitmap,
                                       const std::function<std::string(size_t)>& labelOf)
    : wxScrolled<wxWindow>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxSUNKEN_BORDER | wxHSCROLL | wxVSCROLL | wxWANTS_CHARS),
      labelOf_(labelOf) {
  std::fill(std::begin(asciiAdvances_), std::end(asciiAdvances_), -1);
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetScrollRate(kScrollRate, kScrollRate);
  showImages(std::move(sizes), std::move(makeBitmap));
  Bind(wxEVT_PAINT, qorl::editor::guarded(this, &qorlThumbnailStrip::paint, "thumbnails: paint"));
  Bind(wxEVT_LEFT_DOWN, qorl::editor::guarded(this, &qorlThumbnailStrip::leftDown, "thumbnails: left click"));
  Bind(wxEVT_RIGHT_DOWN,
       qorl::editor::guarded(this, &qorlThumbnailStrip::rightDown, "thumbnails: right click"));
  Bind(wxEVT_CONTEXT_MENU, qorl::editor::guarded(this, &qorlThumbnailStrip::contextMenu, "thumbnails: menu"));
  Bind(wxEVT_MOUSEWHEEL, qorl::editor::guarded(this, &qorlThumbnailStrip::wheel, "thumbnails: wheel"));
}

void qorlThumbnailStrip::showImages(std::vector<wxSize> sizes, std::function<wxBitmap(size_t)> makeBitmap) {
  columns_.assign(sizes.size(), Column());
  for (size_t k = 0; k < sizes.size(); ++k)
    columns_[k].thumbnail = wxSize(std::max(sizes[k].x, 1), std::max(sizes[k].y, 1));
  bitmaps_.assign(sizes.size(), wxBitmap());
  made_ = 0;
  chosen_ = -1;
  makeBitmap_ = std::move(makeBitmap);
  Scroll(0, 0);
  layout();
  Refresh();
}

// A label's width is the sum of its characters' advances, each measured
// once: measuring thousands of labels one by one would cost more than all
// the rest of the row together. Kerning inside a label is left out (a pixel
// or so, inside the column's margin).
int qorlThumbnailStrip::advance(wxUniChar c) {
  const auto code = static_cast<wxUint32>(c.GetValue());
  if (code < 128) {
    int& known = asciiAdvances_[code];
    if (known < 0) known = GetTextExtent(wxString(c)).x;
    return known;
  }
  auto found = advances_.find(code);
  if (found == advances_.end()) found = advances_.emplace(code, GetTextExtent(wxString(c)).x).first;
  return found->second;
}

namespace {

// The code point starting at `at` (moved past it); U+FFFD for a malformed
// sequence, which the toolkit shows the same way.
wxUint32 nextCodePoint(const std::string& utf8, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
  const unsigned char lead = byte(at++);
  if (lead < 0x80) return lead;
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || at + length - 1 > utf8.size()) return 0xFFFD;
  wxUint32 code = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((byte(at) & 0xC0) != 0x80) return 0xFFFD;
    code = (code << 6) | (byte(at++) & 0x3F);
  }
  return code;
}

}  // namespace

int qorlThumbnailStrip::textWidth(const std::string& utf8) {
  int width = 0;
  for (size_t at = 0; at < utf8.size();) width += advance(wxUniChar(nextCodePoint(utf8, at)));
  return width;
}

// The width of "#k" without making the string.
int qorlThumbnailStrip::numberLabelWidth(size_t k) {
  int width = advance('#');
  do {
    width += advance(static_cast<char>('0' + k % 10));
    k /= 10;
  } while (k);
  return width;
}

wxString qorlThumbnailStrip::label(size_t k) const {
  if (k >= columns_.size()) return {};
  return labelOf_ ? wxString::FromUTF8(labelOf_(k)) : wxString::Format("#%zu", k);
}

void qorlThumbnailStrip::layout() {
  int x = 0, height = 0;
  labelHeight_ = GetCharHeight();
  for (size_t k = 0; k < columns_.size(); ++k) {
    Column& c = columns_[k];
    c.labelWidth = labelOf_ ? textWidth(labelOf_(k)) : numberLabelWidth(k);
    c.x = x;
    c.width = std::max(c.thumbnail.x, c.labelWidth) + 2 * kMargin;
    x += c.width;
    height = std::max(height, c.thumbnail.y);
  }
  const int bottom = columns_.empty() ? 0 : kMargin + height + kLabelGap + labelHeight_ + kMargin;
  SetVirtualSize(x, bottom);
}

wxRect qorlThumbnailStrip::thumbnailRect(size_t k) const {
  const Column& c = columns_.at(k);
  return {c.x + (c.width - c.thumbnail.x) / 2, kMargin, c.thumbnail.x, c.thumbnail.y};
}

wxRect qorlThumbnailStrip::labelRect(size_t k) const {
  const Column& c = columns_.at(k);
  return {c.x + (c.width - c.labelWidth) / 2, kMargin + c.thumbnail.y + kLabelGap, c.labelWidth,
          labelHeight_};
}

int qorlThumbnailStrip::imageAt(const wxPoint& point) const {
  if (point.x < 0 || point.y < 0) return -1;
  // The first column whose right edge lies past the point.
  const auto found = std::upper_bound(columns_.begin(), columns_.end(), point.x,
                                      [](int x, const Column& c) { return x < c.x + c.width; });
  if (found == columns_.end()) return -1;
  const size_t k = static_cast<size_t>(found - columns_.begin());
  // Below the column's label is no longer the column's.
  if (point.y >= labelRect(k).GetBottom() + 1 + kMargin) return -1;
  return static_cast<int>(k);
}

const wxBitmap& qorlThumbnailStrip::bitmap(size_t k) {
  wxBitmap& b = bitmaps_.at(k);
  if (!b.IsOk()) {
    b = makeBitmap_ ? makeBitmap_(k) : wxBitmap();
    if (!b.IsOk()) b = wxBitmap(wxImage(1, 1, true));
    ++made_;
  }
  return b;
}

void qorlThumbnailStrip::refreshLabels() {
  layout();
  Refresh();
}

void qorlThumbnailStrip::choose(int k) {
  const int next = k >= 0 && static_cast<size_t>(k) < columns_.size() ? k : -1;
  if (next == chosen_) return;
  chosen_ = next;
  Refresh();
}

void qorlThumbnailStrip::scrollTo(size_t k) {
  const Column& c = columns_.at(k);
  const int viewX = CalcUnscrolledPosition(wxPoint(0, 0)).x;
  const int clientWidth = GetClientSize().x;
  int x = viewX;
  if (c.x + c.width > viewX + clientWidth) x = c.x + c.width - clientWidth;
  if (c.x < x) x = c.x;
  // In whole steps: rounded up while the column's start stays in view, so
  // that its end shows too.
  int unit = x / kScrollRate;
  if (unit * kScrollRate < x && (unit + 1) * kScrollRate <= c.x) ++unit;
  if (unit * kScrollRate != viewX) Scroll(unit, -1);
}

void qorlThumbnailStrip::drawVisible(wxDC& dc) {
  DoPrepareDC(dc);
  draw(dc, wxRect(logicalOf(wxPoint(0, 0)), GetClientSize()));
}

// `area` in the row's coordinates, on a DC prepared for the scroll position.
void qorlThumbnailStrip::draw(wxDC& dc, const wxRect& area) {
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(area);
  dc.SetFont(GetFont());
  dc.SetTextForeground(GetForegroundColour());
  auto k = static_cast<size_t>(std::upper_bound(columns_.begin(), columns_.end(), area.x,
                                                [](int x, const Column& c) { return x < c.x + c.width; }) -
                               columns_.begin());
  for (; k < columns_.size() && columns_[k].x <= area.GetRight(); ++k) {
    const wxRect rect = thumbnailRect(k);
    dc.DrawBitmap(bitmap(k), rect.GetPosition());
    if (static_cast<int>(k) == chosen_) {
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), 2));
      dc.DrawRectangle(wxRect(rect).Inflate(2));
      dc.SetPen(*wxTRANSPARENT_PEN);
    }
    const wxString text = label(k);
    if (!text.empty()) dc.DrawText(text, labelRect(k).GetPosition());
  }
}

void qorlThumbnailStrip::paint(wxPaintEvent&) {
  wxPaintDC dc(this);
  DoPrepareDC(dc);
  const wxRect update = GetUpdateClientRect();
  draw(dc, wxRect(logicalOf(update.GetPosition()), update.GetSize()));
}

// The press ends here.
void qorlThumbnailStrip::leftDown(wxMouseEvent& event) {
  SetFocus();
  const int k = imageAt(logicalOf(event.GetPosition()));
  if (k < 0) return;
  choose(k);
  if (onLeftClick) onLeftClick(k);
}

// Skipped so that the toolkit goes on to the context menu event.
void qorlThumbnailStrip::rightDown(wxMouseEvent& event) {
  event.Skip();
  SetFocus();
  const int k = imageAt(logicalOf(event.GetPosition()));
  if (k >= 0) choose(k);
}

// From the mouse at its place (screen coordinates), from the keyboard with
// no place: then the chosen thumbnail's.
void qorlThumbnailStrip::contextMenu(wxContextMenuEvent& event) {
  int k = -1;
  wxPoint where;
  if (event.GetPosition() == wxDefaultPosition) {
    k = chosen_;
    if (k >= 0) where = CalcScrolledPosition(thumbnailRect(static_cast<size_t>(k)).GetBottomLeft());
  } else {
    where = ScreenToClient(event.GetPosition());
    k = imageAt(logicalOf(where));
  }
  if (k < 0) return;
  choose(k);
  if (onContextMenu) onContextMenu(k, where);
}

// A row that does not scroll up and down takes the wheel as left and right.
void qorlThumbnailStrip::wheel(wxMouseEvent& event) {
  if (GetVirtualSize().y > GetClientSize().y || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL ||
      event.GetWheelRotation() == 0) {
    event.Skip();
    return;
  }
  const int steps = event.GetWheelRotation() > 0 ? -3 : 3;
  Scroll(std::max(0, GetViewStart().x + steps), -1);
}
