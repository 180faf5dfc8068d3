// The image list dialog on the real main window: its place and contents,
// the thumbnails' pixels as the list paints them, clicks on thumbnails, the
// dialog replaced by the next document, a document of thousands of images,
// and the hooks the image commands use (labels, the chosen image, the
// context menu, the tool row).
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "editor/imagelist.h"
#include "editor/thumbnail.h"
#include "editor/thumbnail_strip.h"
#include "tests/support/document_builder.h"
#include "tests/support/gui_test.h"

using namespace qorl::test;
using qorl::recordField;
using qorl::Value;

namespace {

struct RGB {
  int r, g, b;
  bool operator==(const RGB& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const RGB& o) const { return !(*this == o); }
};
std::ostream& operator<<(std::ostream& out, const RGB& c) {
  return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// Two palette images and two RGBA images: texture indices 0 to 3.
//  #0: 2 x 2, stored bottom row first: indices 1 2 / 3 0
//  #1: 1 x 1, index 9
//  #2: 2 x 1, opaque red then opaque green
//  #3: 1 x 2, stored bottom row first: opaque blue / transparent
std::shared_ptr<qorl::Sprite> fourImages(int subframes = 2) {
  return DocumentBuilder()
      .paletteImage(2, 2, std::string("\x01\x02\x03\x00", 4))
      .paletteImage(1, 1, "\x09")
      .rgbaImage(2, 1, solidRgba(1, 1, {255, 0, 0, 255}) + solidRgba(1, 1, {0, 255, 0, 255}))
      .rgbaImage(1, 2, solidRgba(1, 1, {0, 0, 255, 255}) + solidRgba(1, 1, {0, 0, 0, 0}))
      .animations({1}, subframes)
      .shared();
}

RGB paletteColour(int i) { return {i, 255 - i, 7}; }  // testPalette()

// n images of side x side, each of one opaque colour telling its index.
RGB colourOf(int k) { return {k % 256, k / 256, 99}; }
std::shared_ptr<qorl::Sprite> colouredImages(int n, int side) {
  DocumentBuilder doc;
  for (int k = 0; k < n; ++k) {
    const RGB c = colourOf(k);
    doc.rgbaImage(side, side, solidRgba(side, side, {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255}));
  }
  return doc.animations({1}).shared();
}

class ImageList : public MainFrameTest {
 protected:
  qorlThumbnailStrip* strip() { return frame->dialog->panel; }
  wxRect rect(size_t k) { return strip()->thumbnailRect(k); }
  // Where thumbnail k's centre is in the list's client area now.
  wxPoint centreOf(size_t k) {
    const wxRect r = rect(k);
    return strip()->CalcScrolledPosition(r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
  }
  // The labels under the thumbnails, left to right.
  std::vector<std::string> labels() {
    std::vector<std::pair<int, std::string>> found;
    for (size_t k = 0; k < strip()->count(); ++k)
      found.emplace_back(strip()->labelRect(k).x, std::string(strip()->label(k).utf8_str()));
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (const auto& f : found) out.push_back(f.second);
    return out;
  }
  // The list's client area as its paint routine draws it.
  wxImage shown() {
    wxBitmap picture(strip()->GetClientSize());
    {
      wxMemoryDC dc(picture);
      strip()->drawVisible(dc);
    }
    return picture.ConvertToImage();
  }
  static RGB at(const wxImage& image, wxPoint p) {
    return {image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y)};
  }
  // Pixel (x, y) of thumbnail k as painted, once scrolled into view.
  RGB pixel(size_t k, int x, int y) {
    frame->dialog->scrollToImage(static_cast<int>(k));
    return at(shown(), strip()->CalcScrolledPosition(rect(k).GetPosition() + wxPoint(x, y)));
  }
  Value& field(int sub, const char* key) {
    return recordField(recordField(*frame->currentFrame(), "subframes").asList().at(sub), key);
  }
  void chooseRow(long row) {
    for (long r : selectedRows(frame->lsubframes))
      frame->lsubframes->SetItemState(r, 0, wxLIST_STATE_SELECTED);
    frame->lsubframes->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ASSERT_EQ(frame->currentParams, row);
  }
};

TEST_F(ImageList, OneThumbnailPerImageInTextureOrder) {
  frame->setDocument(fourImages());
  qorlImageList* dialog = frame->dialog;
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(std::string(dialog->GetTitle().utf8_str()), "Image list");
  EXPECT_EQ(dialog->GetParent(), frame);
  EXPECT_EQ(dialog->GetPosition(), wxPoint(50, 450));
  EXPECT_EQ(dialog->GetSize(), wxSize(800, 200));
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_FALSE(dialog->IsModal());

  ASSERT_EQ(frame->bmpid.size(), 4u);
  // Each label gives the image's uses.
  EXPECT_EQ(labels(), (std::vector<std::string>{"#0 · 2 uses", "#1 · unused", "#2 · unused", "#3 · unused"}));
  const wxSize sizes[] = {{2, 2}, {1, 1}, {2, 1}, {1, 2}};
  int lastX = -1;
  ASSERT_EQ(strip()->count(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_TRUE(wxRect(wxPoint(0, 0), strip()->GetVirtualSize()).Contains(rect(k))) << k;
    EXPECT_EQ(strip()->bitmap(k).GetSize(), sizes[k]) << k;
    EXPECT_EQ(rect(k).GetSize(), sizes[k]) << k;
    EXPECT_GT(rect(k).x, lastX) << "one row, left to right";
    EXPECT_GT(strip()->labelRect(k).y, rect(k).GetBottom()) << "label under its thumbnail";
    lastX = rect(k).x;
  }
}

// Pixels as the list paints them: palette images upright and
// mirrored left to right with every index opaque, RGBA images upright only,
// transparency over the checkerboard.
TEST_F(ImageList, ThumbnailsAreUprightWithPaletteColours) {
  frame->setDocument(fourImages());
  EXPECT_EQ(pixel(0, 0, 0), paletteColour(0));
  EXPECT_EQ(pixel(0, 1, 0), paletteColour(3));
  EXPECT_EQ(pixel(0, 0, 1), paletteColour(2));
  EXPECT_EQ(pixel(0, 1, 1), paletteColour(1));
  EXPECT_EQ(pixel(1, 0, 0), paletteColour(9));
  EXPECT_EQ(pixel(2, 0, 0), (RGB{255, 0, 0}));
  EXPECT_EQ(pixel(2, 1, 0), (RGB{0, 255, 0}));
  EXPECT_EQ(pixel(3, 0, 0), (RGB{qorl::kCheckerLight, qorl::kCheckerLight, qorl::kCheckerLight}));
  EXPECT_EQ(pixel(3, 0, 1), (RGB{0, 0, 255}));
}

// A click stores the texture index as it is, whatever the subframe's "rgba"
// flag; the parameter list shows it, the subframe list keeps its selection.
TEST_F(ImageList, ClickingAThumbnailSetsTheChosenSubframesImage) {
  frame->setDocument(fourImages());
  field(1, "rgba") = Value(1);
  chooseRow(2);
  const wxWindowID id = frame->bmpid.at(1);
  wxMouseEvent press(wxEVT_LEFT_DOWN);
  press.SetEventObject(strip());
  press.SetPosition(centreOf(1));
  strip()->GetEventHandler()->ProcessEvent(press);
  EXPECT_EQ(field(1, "imageNum"), Value(int64_t{1}));
  EXPECT_EQ(field(0, "imageNum"), Value(0));
  EXPECT_EQ(rowTexts(frame->lparams).at(2), "1");
  EXPECT_EQ(frame->currentParams, 2);
  EXPECT_EQ(selectedRows(frame->lsubframes), std::vector<long>{2});
  EXPECT_EQ(frame->bmpid.at(1), id);
}

TEST_F(ImageList, ClickWithFrameInfoChosenChangesNoData) {
  frame->setDocument(fourImages());
  const Value before = frame->sprite->attr("animations").deepCopy();
  chooseRow(0);
  frame->lparams->DeleteAllItems();  // so that the refresh shows
  frame->imageSelect(frame->bmpid.at(3));
  EXPECT_EQ(frame->sprite->attr("animations"), before);
  EXPECT_EQ(rowTexts(frame->lparams, 1), (std::vector<std::string>{"Extra X", "Extra Y", "Duration (ms)"}));
  EXPECT_EQ(frame->currentParams, 0);
  // An id that is no thumbnail's changes nothing either.
  chooseRow(1);
  frame->imageSelect(frame->bmpid.back() + 1000);
  EXPECT_EQ(frame->sprite->attr("animations"), before);
}

// A real pointer click, through the X server, on the thumbnail "#2".
TEST_F(ImageList, RealClickOnAThumbnail) {
  frame->setDocument(DocumentBuilder()
                         .rgbaImage(24, 24, solidRgba(24, 24, {255, 0, 0, 255}))
                         .rgbaImage(24, 24, solidRgba(24, 24, {0, 255, 0, 255}))
                         .rgbaImage(24, 24, solidRgba(24, 24, {0, 0, 255, 255}))
                         .animations({1})
                         .shared());
  pump(100);
  click(strip(), centreOf(2));
  ASSERT_TRUE(pumpUntil([&] { return field(0, "imageNum") == Value(int64_t{2}); }))
      << "the click did not reach the thumbnail";
  EXPECT_EQ(rowTexts(frame->lparams).at(2), "2");
}

// The next document's images replace the old ones in the same dialog, where
// the user left it, with nothing chosen.
TEST_F(ImageList, SecondDocumentReplacesTheThumbnails) {
  frame->setDocument(fourImages());
  wxWeakRef<qorlImageList> first(frame->dialog);
  frame->dialog->chooseImage(3);
  frame->dialog->Move(wxPoint(60, 470));
  pump(50);
  const std::vector<wxWindowID> oldIds = frame->bmpid;
  frame->setDocument(
      DocumentBuilder().rgbaImage(3, 3, solidRgba(3, 3, {1, 2, 3, 255})).animations({1}).shared());
  pump(50);
  ASSERT_TRUE(first);
  ASSERT_EQ(frame->dialog, first.get());
  EXPECT_TRUE(frame->dialog->IsShown());
  EXPECT_EQ(frame->dialog->GetPosition(), wxPoint(60, 470));
  EXPECT_EQ(frame->dialog->chosenImage(), -1);
  EXPECT_EQ(strip()->count(), 1u);
  ASSERT_EQ(frame->bmpid.size(), 1u);
  for (wxWindowID id : oldIds) EXPECT_NE(frame->bmpid[0], id);
  EXPECT_EQ(labels(), std::vector<std::string>{"#0 · 1 use"});
  EXPECT_EQ(pixel(0, 2, 2), (RGB{1, 2, 3}));
}

// Closing the document takes the image list away with its thumbnails; the
// hidden window is kept for the next document, which shows it again.
TEST_F(ImageList, ClosingTheDocumentRemovesTheList) {
  frame->setDocument(fourImages());
  wxWeakRef<qorlImageList> list(frame->dialog);
  pump(50);
  frame->closeDocument();
  pump(50);
  EXPECT_EQ(frame->dialog, nullptr);
  EXPECT_TRUE(frame->bmpid.empty());
  ASSERT_TRUE(list);
  EXPECT_FALSE(list->IsShown());
  EXPECT_EQ(list->panel->count(), 0u);
  frame->setDocument(
      DocumentBuilder().rgbaImage(3, 3, solidRgba(3, 3, {1, 2, 3, 255})).animations({1}).shared());
  pump(50);
  EXPECT_EQ(frame->dialog, list.get());
  EXPECT_TRUE(list->IsShown());
  EXPECT_EQ(list->GetPosition(), wxPoint(50, 450));
  EXPECT_EQ(frame->bmpid.size(), 1u);
  EXPECT_EQ(labels(), std::vector<std::string>{"#0 · 1 use"});
  EXPECT_EQ(pixel(0, 1, 1), (RGB{1, 2, 3}));
}

// Made ahead of the first document (as the application does once its
// window is drawn), the list waits hidden, and the first document shows it.
TEST_F(ImageList, AListMadeAheadIsTheFirstDocumentsList) {
  frame->prepareImageList();
  pump(20);
  EXPECT_EQ(frame->dialog, nullptr);
  const size_t windows = wxTopLevelWindows.size();
  qorlImageList* made = nullptr;
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* list = dynamic_cast<qorlImageList*>(window)) made = list;
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(made->IsShown());
  frame->setDocument(fourImages());
  pump(50);
  EXPECT_EQ(frame->dialog, made);
  EXPECT_EQ(wxTopLevelWindows.size(), windows);
  EXPECT_TRUE(made->IsShown());
  EXPECT_EQ(made->GetPosition(), wxPoint(50, 450));
  EXPECT_EQ(frame->bmpid.size(), 4u);
  EXPECT_EQ(labels().size(), 4u);
}

TEST_F(ImageList, ClosingOnlyHidesIt) {
  frame->setDocument(fourImages());
  qorlImageList* dialog = frame->dialog;
  pump(100);
  EXPECT_FALSE(dialog->Close());  // vetoed: hidden, not destroyed
  pump(50);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(frame->dialog, dialog);
  EXPECT_EQ(dialog->panel->count(), 4u);
  // The next document shows it again, at its place.
  frame->setDocument(
      DocumentBuilder().rgbaImage(3, 3, solidRgba(3, 3, {1, 2, 3, 255})).animations({1}).shared());
  pump(50);
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(dialog->GetPosition(), wxPoint(50, 450));
  EXPECT_EQ(dialog->panel->count(), 1u);
}

TEST_F(ImageList, DocumentWithoutImagesGetsAnEmptyList) {
  frame->setDocument(fourImages());
  frame->setDocument(DocumentBuilder().animations({1}).shared());
  ASSERT_NE(frame->dialog, nullptr);
  EXPECT_TRUE(frame->dialog->IsShown());
  EXPECT_TRUE(frame->bmpid.empty());
  EXPECT_TRUE(labels().empty());
}

// A row wider than the dialog scrolls, in steps of 20 pixels, from its start.
TEST_F(ImageList, WideRowsScroll) {
  DocumentBuilder doc;
  for (int i = 0; i < 10; ++i) doc.rgbaImage(100, 30, solidRgba(100, 30, {9, 9, 9, 255}));
  frame->setDocument(doc.animations({1}).shared());
  qorlThumbnailStrip* panel = frame->dialog->panel;
  int rateX = 0, rateY = 0;
  panel->GetScrollPixelsPerUnit(&rateX, &rateY);
  EXPECT_EQ(rateX, 20);
  EXPECT_EQ(rateY, 20);
  // Ten columns of 100 pixels, wider than the dialog.
  EXPECT_GE(panel->GetVirtualSize().x, 1000);
  EXPECT_GT(panel->GetVirtualSize().x, panel->GetClientSize().x);
  EXPECT_TRUE(panel->HasScrollbar(wxHORIZONTAL));
  EXPECT_EQ(panel->GetViewStart(), wxPoint(0, 0));
}

// A tile set of 4,000 images: every image has its id and label from the
// start, thumbnails are made only as they come into view, and real clicks
// on the first and the last thumbnail choose their images.
TEST_F(ImageList, FourThousandImagesAtBothEnds) {
  frame->setDocument(colouredImages(4000, 32));
  pump(100);
  ASSERT_EQ(frame->bmpid.size(), 4000u);
  EXPECT_EQ(std::set<wxWindowID>(frame->bmpid.begin(), frame->bmpid.end()).size(), 4000u) << "ids repeat";
  ASSERT_EQ(strip()->count(), 4000u);
  EXPECT_EQ(strip()->label(0), wxString::FromUTF8("#0 · 1 use"));
  EXPECT_EQ(strip()->label(3999), wxString::FromUTF8("#3999 · unused"));
  EXPECT_GT(strip()->labelRect(3999).x, rect(3998).GetRight());
  EXPECT_LT(strip()->bitmapsMade(), 100u) << "thumbnails out of view were made";

  // By id, before its thumbnail was ever drawn.
  const size_t made = strip()->bitmapsMade();
  frame->imageSelect(frame->bmpid.at(3998));
  EXPECT_EQ(field(0, "imageNum"), Value(int64_t{3998}));
  EXPECT_EQ(strip()->bitmapsMade(), made);

  click(strip(), centreOf(0));
  ASSERT_TRUE(pumpUntil([&] { return field(0, "imageNum") == Value(int64_t{0}); })) << "first thumbnail";
  EXPECT_EQ(frame->dialog->chosenImage(), 0);

  frame->dialog->scrollToImage(3999);
  pump(50);
  EXPECT_TRUE(wxRect(strip()->GetClientSize()).Contains(wxRect(centreOf(3999), wxSize(1, 1))));
  click(strip(), centreOf(3999));
  ASSERT_TRUE(pumpUntil([&] { return field(0, "imageNum") == Value(int64_t{3999}); })) << "last thumbnail";
  EXPECT_EQ(frame->dialog->chosenImage(), 3999);
  EXPECT_EQ(rowTexts(frame->lparams).at(2), "3999");
}

// Scrolled anywhere along the row, the thumbnails in view show their own
// images' pixels and their labels' text.
TEST_F(ImageList, ThumbnailsScrolledIntoViewShowTheirPixels) {
  frame->setDocument(colouredImages(4000, 32));
  pump(50);
  const wxColour background = strip()->GetBackgroundColour();
  for (const int k : {1, 1234, 2500, 3999}) {
    SCOPED_TRACE(k);
    frame->dialog->scrollToImage(k);
    pump(20);
    const wxImage image = shown();
    EXPECT_EQ(at(image, centreOf(k)), colourOf(k));
    // The neighbours in view too.
    EXPECT_EQ(at(image, centreOf(k - 1)), colourOf(k - 1));
    // Some of the label's pixels are text, not background.
    const wxRect label(strip()->CalcScrolledPosition(strip()->labelRect(k).GetPosition()),
                       strip()->labelRect(k).GetSize());
    int inked = 0;
    for (int y = label.y; y < label.GetBottom(); ++y)
      for (int x = label.x; x < label.GetRight(); ++x)
        inked += at(image, {x, y}) == RGB{background.Red(), background.Green(), background.Blue()} ? 0 : 1;
    EXPECT_GT(inked, 5) << "no label painted";
  }
  // A scroll position that is no thumbnail's start: what lies under the
  // list's left edge is the image of that column.
  strip()->Scroll(777, 0);
  pump(20);
  const int under = strip()->imageAt(strip()->CalcUnscrolledPosition(wxPoint(0, 0)));
  ASSERT_GE(under, 0);
  EXPECT_EQ(at(shown(), centreOf(under + 1)), colourOf(under + 1));
  EXPECT_LT(strip()->bitmapsMade(), 400u) << "thumbnails out of view were made";
}

// The hooks the image commands build on: labels from labelOf, the chosen
// image and its frame, the context menu from a right click and from the
// keyboard, and the empty tool row above the thumbnails.
TEST_F(ImageList, HooksForImageCommands) {
  frame->setDocument(colouredImages(6, 24));
  pump(100);
  qorlImageList* list = frame->dialog;
  EXPECT_EQ(list->chosenImage(), -1);

  list->labelOf = [](size_t k) { return "#" + std::to_string(k); };
  list->refreshLabels();
  const int narrowLabel = strip()->labelRect(1).width;
  const size_t made = strip()->bitmapsMade();
  list->labelOf = [](size_t k) { return std::string(k % 2 ? "unused" : "5 uses · shown"); };
  list->refreshLabels();
  EXPECT_EQ(strip()->bitmapsMade(), made) << "bitmaps were made again";
  EXPECT_EQ(labels(), (std::vector<std::string>{"5 uses · shown", "unused", "5 uses · shown", "unused",
                                                "5 uses · shown", "unused"}));
  EXPECT_GT(strip()->labelRect(0).width, strip()->labelRect(1).width);
  EXPECT_GT(strip()->labelRect(1).width, narrowLabel);
  EXPECT_GT(strip()->labelRect(1).x, strip()->labelRect(0).GetRight()) << "labels overlap";
  // Measured from UTF-8 as the toolkit measures the whole text.
  EXPECT_NEAR(strip()->labelRect(0).width, strip()->GetTextExtent(wxString::FromUTF8("5 uses · shown")).x, 2);
  // Damaged UTF-8 is laid out, never read past its end.
  list->labelOf = [](size_t k) { return std::string(k % 2 ? "\xC2" : "a\xE2\x82"); };
  list->refreshLabels();
  EXPECT_GT(strip()->labelRect(0).width, strip()->labelRect(1).width);

  // Chosen: framed; an index naming no image chooses none.
  list->chooseImage(2);
  EXPECT_EQ(list->chosenImage(), 2);
  const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  const RGB frameColour{highlight.Red(), highlight.Green(), highlight.Blue()};
  const wxPoint besideLeftEdge = strip()->CalcScrolledPosition(rect(2).GetPosition()) + wxPoint(-2, 5);
  EXPECT_EQ(at(shown(), besideLeftEdge), frameColour);
  for (const int none : {-1, 6, -7}) {
    list->chooseImage(none);
    EXPECT_EQ(list->chosenImage(), -1) << none;
  }
  EXPECT_NE(at(shown(), besideLeftEdge), frameColour);

  // A right click chooses the thumbnail and asks for its menu, without
  // changing the subframe's image.
  std::vector<std::pair<int, wxPoint>> menus;
  list->onContextMenu = [&](int k, const wxPoint& where) { menus.emplace_back(k, where); };
  click(strip(), centreOf(3), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(pumpUntil([&] { return !menus.empty(); })) << "no context menu";
  EXPECT_EQ(menus.at(0).first, 3);
  EXPECT_LE(std::abs(menus[0].second.x - centreOf(3).x), 1);
  EXPECT_EQ(list->chosenImage(), 3);
  EXPECT_EQ(field(0, "imageNum"), Value(0));
  // The menu key: the chosen thumbnail's menu.
  wxContextMenuEvent key(wxEVT_CONTEXT_MENU, strip()->GetId(), wxDefaultPosition);
  key.SetEventObject(strip());
  strip()->GetEventHandler()->ProcessEvent(key);
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[1].first, 3);
  // Past the last column there is no thumbnail, so no menu.
  const int end = strip()->CalcScrolledPosition(wxPoint(strip()->GetVirtualSize().x, 0)).x;
  if (end + 5 < strip()->GetClientSize().x) {
    click(strip(), wxPoint(end + 5, 10), wxMOUSE_BTN_RIGHT);
    EXPECT_EQ(menus.size(), 2u);
  }

  // The tool row: above the thumbnails.
  ASSERT_NE(list->toolRow, nullptr);
  auto* tool = new wxButton(list, wxID_ANY, "Tool");
  list->toolRow->Add(tool);
  list->Layout();
  EXPECT_LE(tool->GetRect().GetBottom(), strip()->GetPosition().y);
}

// scrollToImage shows the whole thumbnail, from either side, and ignores
// indices that name no image.
TEST_F(ImageList, ScrollingToAnImageShowsItWhole) {
  frame->setDocument(colouredImages(60, 40));
  pump(50);
  const wxRect client(strip()->GetClientSize());
  for (const int k : {59, 30, 0, 45}) {
    frame->dialog->scrollToImage(k);
    const wxRect r = rect(static_cast<size_t>(k));
    EXPECT_TRUE(client.Contains(wxRect(strip()->CalcScrolledPosition(r.GetPosition()), r.GetSize()))) << k;
  }
  const wxPoint start = strip()->GetViewStart();
  frame->dialog->scrollToImage(60);
  frame->dialog->scrollToImage(-1);
  EXPECT_EQ(strip()->GetViewStart(), start);
}

}  // namespace
