// The image list dialog on the real main window: its place and contents,
// the thumbnails' pixels read back from the dialog, clicks on thumbnails,
// and the dialog replaced by the next document.
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/clickable_bitmap.h"
#include "editor/imagelist.h"
#include "editor/scrolled_panel.h"
#include "editor/thumbnail.h"
#include "tests/support/document_builder.h"
#include "tests/support/gui_test.h"

using namespace qorl::test;
using qorl::recordField;
using qorl::Value;

namespace {

struct RGB {
  int r, g, b;
  bool operator==(const RGB& o) const { return r == o.r && g == o.g && b == o.b; }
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

class ImageList : public MainFrameTest {
 protected:
  qorlClickableBitmap* thumbnail(size_t k) {
    return dynamic_cast<qorlClickableBitmap*>(wxWindow::FindWindowById(frame->bmpid.at(k), frame->dialog));
  }
  // The labels under the thumbnails, left to right.
  std::vector<std::string> labels() {
    std::vector<std::pair<int, std::string>> found;
    for (wxWindow* child : frame->dialog->panel->GetChildren())
      if (auto* text = dynamic_cast<wxStaticText*>(child))
        found.emplace_back(text->GetPosition().x, std::string(text->GetLabel().utf8_str()));
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (const auto& f : found) out.push_back(f.second);
    return out;
  }
  RGB pixel(size_t k, int x, int y) {
    const wxImage image = thumbnail(k)->GetBitmap().ConvertToImage();
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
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
  EXPECT_EQ(labels(), (std::vector<std::string>{"#0", "#1", "#2", "#3"}));
  const wxSize sizes[] = {{2, 2}, {1, 1}, {2, 1}, {1, 2}};
  int lastX = -1;
  for (size_t k = 0; k < 4; ++k) {
    ASSERT_NE(thumbnail(k), nullptr) << k;
    EXPECT_EQ(thumbnail(k)->GetParent(), dialog->panel);
    EXPECT_EQ(thumbnail(k)->GetBitmap().GetSize(), sizes[k]) << k;
    EXPECT_EQ(thumbnail(k)->GetSize(), sizes[k]) << k;
    EXPECT_GT(thumbnail(k)->GetPosition().x, lastX) << "one row, left to right";
    lastX = thumbnail(k)->GetPosition().x;
  }
}

// Pixels as the dialog's bitmaps hold them: palette images upright and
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
  press.SetEventObject(thumbnail(1));
  thumbnail(1)->GetEventHandler()->ProcessEvent(press);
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
  click(thumbnail(2), wxPoint(12, 12));
  ASSERT_TRUE(pumpUntil([&] { return field(0, "imageNum") == Value(int64_t{2}); }))
      << "the click did not reach the thumbnail";
  EXPECT_EQ(rowTexts(frame->lparams).at(2), "2");
}

TEST_F(ImageList, SecondDocumentReplacesTheDialog) {
  frame->setDocument(fourImages());
  wxWeakRef<qorlImageList> first(frame->dialog);
  const std::vector<wxWindowID> oldIds = frame->bmpid;
  frame->setDocument(
      DocumentBuilder().rgbaImage(3, 3, solidRgba(3, 3, {1, 2, 3, 255})).animations({1}).shared());
  pump(50);
  EXPECT_FALSE(first) << "the first dialog still exists";
  ASSERT_NE(frame->dialog, nullptr);
  EXPECT_TRUE(frame->dialog->IsShown());
  ASSERT_EQ(frame->bmpid.size(), 1u);
  for (wxWindowID id : oldIds) EXPECT_NE(frame->bmpid[0], id);
  EXPECT_EQ(labels(), std::vector<std::string>{"#0"});
  EXPECT_EQ(pixel(0, 2, 2), (RGB{1, 2, 3}));
}

// Closing the document takes the image list away with its thumbnails.
TEST_F(ImageList, ClosingTheDocumentRemovesTheList) {
  frame->setDocument(fourImages());
  wxWeakRef<qorlImageList> list(frame->dialog);
  frame->closeDocument();
  pump(50);
  EXPECT_FALSE(list);
  EXPECT_EQ(frame->dialog, nullptr);
  EXPECT_TRUE(frame->bmpid.empty());
  frame->setDocument(fourImages());
  EXPECT_EQ(frame->bmpid.size(), 4u);
}

TEST_F(ImageList, ClosingOnlyHidesIt) {
  frame->setDocument(fourImages());
  qorlImageList* dialog = frame->dialog;
  pump(100);
  EXPECT_FALSE(dialog->Close());  // vetoed: hidden, not destroyed
  pump(50);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(frame->dialog, dialog);
  EXPECT_EQ(thumbnail(0)->GetParent(), dialog->panel);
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
  qorlScrolledPanel* panel = frame->dialog->panel;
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

}  // namespace
