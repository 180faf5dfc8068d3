// The Images menu, the image commands and drops on the real main window:
// each change and its undo followed by the textures (the view's centre
// pixel read back), the image list, and the Python face as plugins call it.
#include <pybind11/embed.h>
#include <pybind11/stl.h>
#include <wx/button.h>
#include <wx/dnd.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "editor/command_menus.h"
#include "editor/dialogs.h"
#include "editor/imagelist.h"
#include "format/sprite_file.h"
#include "model/image_edits.h"
#include "pictures/picture_io.h"
#include "session/command_ids.h"
#include "tests/support/document_builder.h"
#include "tests/support/files.h"
#include "tests/support/gui_test.h"
#include "tests/support/temp_dir.h"
#include "tests/support/view_pixels.h"

using namespace qorl::test;
using namespace qorl;
using namespace qorl::editor;
using qorl::recordField;
using qorl::Value;
namespace py = pybind11;

namespace {

using Pairs = std::vector<std::pair<int, int>>;
using Pair = std::pair<int, int>;
using Triples = std::vector<std::tuple<int, int, int>>;
using Pixel = std::array<unsigned char, 4>;
const Pixel kBlue{0, 0, 255, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255};

// Two palette images (#0, #1) and two RGBA images, #2 green and #3 blue,
// all 16 x 16; one frame whose only subframe shows #3, counted from the
// RGBA images (rgba 1, imageNum 1), at the centre of the view.
std::shared_ptr<qorl::Sprite> fourImages() {
  auto doc = DocumentBuilder()
                 .paletteImage(16, 16, std::string(256, '\x05'))
                 .paletteImage(16, 16, std::string(256, '\x06'))
                 .rgbaImage(16, 16, solidRgba(16, 16, {0, 255, 0, 255}))
                 .rgbaImage(16, 16, solidRgba(16, 16, {0, 0, 255, 255}))
                 .animations({1}, 1)
                 .shared();
  Value& sub =
      recordField(recordField(doc->animations()[0].asList()[0], "subframes").asList()[0], "imageNum");
  sub = Value(1);
  recordField(recordField(doc->animations()[0].asList()[0], "subframes").asList()[0], "rgba") = Value(1);
  return doc;
}

class Images : public MainFrameTest {
 protected:
  void SetUp() override {
    MainFrameTest::SetUp();
    frame->setDocument(fourImages());
  }
  void TearDown() override {
    EXPECT_EQ(clearDialogAnswers(), 0u) << "answers left unused";
    MainFrameTest::TearDown();
  }
  // A picture file of one colour.
  std::string picture(const std::string& name, int w, int h, RGBA colour) {
    const std::string path = dir.path(name);
    qorl::pictures::savePicture(path, {w, h, solidRgba(w, h, colour)});
    return path;
  }
  int64_t textures() { return frame->sprite->ntextures(); }
  // The image list and the textures follow the document.
  void expectShown(int64_t count, const Pixel& centre, int line = __builtin_LINE()) {
    SCOPED_TRACE("shown at line " + std::to_string(line));
    EXPECT_EQ(textures(), count);
    EXPECT_EQ(frame->bmpid.size(), size_t(count));
    EXPECT_EQ(drawAndReadCentre(frame), centre);
  }
  const std::string& pixelsOf(int64_t texture) {
    const qorl::ImageRef image = qorl::imageAtTexture(*frame->sprite, texture);
    const qorl::List& list = image.rgba ? frame->sprite->rgbaImages() : frame->sprite->images();
    return list[size_t(image.imageNum)].asTuple()[2].asBytes();
  }
  TempDir dir;
};

// Add pictures, Replace picture, Export picture and Duplicate from the menu,
// on the current subframe's image, with the file dialogs answered; each one
// step that undo takes back.
TEST_F(Images, MenuCommandsAndTheirUndo) {
  expectShown(4, kBlue);
  ASSERT_EQ(frame->chosenImage(), 3);

  queueDialogAnswer(
      py::make_tuple(picture("a.png", 2, 3, {1, 2, 3, 255}), picture("b.bmp", 1, 1, {9, 9, 9, 255})));
  command(frame, ID_ADD_PICTURES);
  expectShown(6, kBlue);
  EXPECT_EQ(pixelsOf(4), solidRgba(2, 3, {1, 2, 3, 255}));
  frame->session.undo();
  expectShown(4, kBlue);

  queueDialogAnswer(py::str(picture("red.png", 4, 2, {255, 0, 0, 255})));
  command(frame, ID_REPLACE_PICTURE);
  expectShown(4, kRed);
  EXPECT_EQ(pixelsOf(3), solidRgba(4, 2, {255, 0, 0, 255}));
  frame->session.undo();
  expectShown(4, kBlue);

  // The palette image #1 replaced: nearest palette colours (entry i is
  // (i, 255 - i, 7)), index 0 where the picture is transparent.
  qorl::pictures::savePicture(dir.path("two.png"),
                              {2, 1, solidRgba(1, 1, {200, 55, 7, 255}) + solidRgba(1, 1, {0, 0, 0, 0})});
  queueDialogAnswer(py::str(dir.path("two.png")));
  frame->runCommand(*qorl::findCommand("replacePicture"), 1);
  EXPECT_EQ(pixelsOf(1), std::string("\xC8\x00", 2));

  queueDialogAnswer(py::str(dir.path("out.png")));
  command(frame, ID_EXPORT_PICTURE);
  const qorl::pictures::Picture exported = qorl::pictures::loadPicture(dir.path("out.png"));
  EXPECT_EQ(exported.rgba, solidRgba(16, 16, {0, 0, 255, 255}));

  command(frame, ID_DUPLICATE_IMAGE);
  expectShown(5, kBlue);
  EXPECT_EQ(pixelsOf(4), pixelsOf(3));
  frame->runCommand(*qorl::findCommand("duplicateImage"), 0);  // a palette copy moves the RGBA images up
  expectShown(6, kBlue);
  EXPECT_EQ(pixelsOf(2), pixelsOf(0));
  EXPECT_EQ(frame->chosenImage(), 4);
  frame->session.undo();
  frame->session.undo();
  frame->session.undo();
  expectShown(4, kBlue);
  EXPECT_EQ(pixelsOf(1), std::string(256, '\x06'));
  EXPECT_FALSE(frame->canUndo());
}

// A picture that cannot be read is said in a message and changes nothing;
// of several, none is added.
TEST_F(Images, UnreadablePicturesChangeNothing) {
  writeFile(dir.path("broken.png"), "not a picture");
  const std::string good = picture("good.png", 1, 1, {1, 1, 1, 255});
  queueDialogAnswer(py::make_tuple(good, dir.path("broken.png")));
  queueDialogAnswer(py::str("ok"));  // the message
  command(frame, ID_ADD_PICTURES);
  queueDialogAnswer(py::str(dir.path("missing.png")));
  queueDialogAnswer(py::str("ok"));
  command(frame, ID_REPLACE_PICTURE);
  EXPECT_EQ(dialogAnswersLeft(), 0u);
  expectShown(4, kBlue);
  EXPECT_FALSE(frame->canUndo());
}

// Remove is refused while a subframe shows the image; an unused one goes
// and every frame still draws the same, before and after undo.
TEST_F(Images, RemoveOnlyWhatNoSubframeShows) {
  queueDialogAnswer(py::str("ok"));  // "Image #3 cannot be removed: ..."
  command(frame, ID_REMOVE_IMAGE);
  EXPECT_EQ(dialogAnswersLeft(), 0u);
  expectShown(4, kBlue);

  frame->runCommand(*qorl::findCommand("removeImage"), 0);
  expectShown(3, kBlue);
  frame->runCommand(*qorl::findCommand("removeImage"), 1);  // the green RGBA image, now #1
  expectShown(2, kBlue);
  EXPECT_EQ(frame->chosenImage(), 1);
  frame->session.undo();
  expectShown(3, kBlue);
  frame->session.undo();
  expectShown(4, kBlue);

  command(frame, ID_REMOVE_UNUSED_IMAGES);
  expectShown(1, kBlue);
  EXPECT_EQ(recordField(recordField(*frame->currentFrame(), "subframes").asList()[0], "imageNum"), Value(0));
  frame->session.undo();
  expectShown(4, kBlue);
  frame->session.redo();
  expectShown(1, kBlue);
}

// Select uses steps the view through the subframes showing the image.
TEST_F(Images, SelectUsesStepsThroughTheSubframes) {
  auto doc = fourImages();
  qorl::List& frames = doc->animations()[0].asList();
  frames.push_back(frames[0].deepCopy());
  recordField(recordField(frames[1], "subframes").asList()[0], "imageNum") = Value(0);  // #2
  frames.push_back(frames[0].deepCopy());
  frame->setDocument(doc);
  command(frame, ID_SELECT_IMAGE_USES);
  EXPECT_EQ(frame->frameslider->GetValue(), 3);
  EXPECT_EQ(frame->chosenImage(), 3);
  command(frame, ID_SELECT_IMAGE_USES);
  EXPECT_EQ(frame->frameslider->GetValue(), 1);
  frame->runCommand(*qorl::findCommand("selectUses"), 2);
  EXPECT_EQ(frame->frameslider->GetValue(), 2);
  EXPECT_EQ(frame->currentParams, 1);
  queueDialogAnswer(py::str("ok"));  // "No subframe shows image #0."
  frame->runCommand(*qorl::findCommand("selectUses"), 0);
  EXPECT_EQ(frame->frameslider->GetValue(), 2);
  // Without a subframe chosen there is no image to act on.
  frame->session.updateParams(0);
  EXPECT_EQ(frame->chosenImage(), -1);
  queueDialogAnswer(py::str("ok"));
  command(frame, ID_DUPLICATE_IMAGE);
  EXPECT_EQ(textures(), 4);
}

// Files dropped on the main window, the view and the image list: pictures
// are added; a document is opened, after the unsaved-changes question.
TEST_F(Images, DropsAddPicturesAndOpenDocuments) {
  auto drop = [&](wxWindow* window, const std::vector<std::string>& paths) {
    auto* target = dynamic_cast<wxFileDropTarget*>(window->GetDropTarget());
    ASSERT_NE(target, nullptr) << window->GetName();
    wxArrayString names;
    for (const std::string& path : paths) names.Add(wxString(path.c_str(), *wxConvFileName));
    EXPECT_TRUE(target->OnDropFiles(10, 10, names));
  };
  const std::string green = picture("green.gif", 3, 3, {0, 255, 0, 255});
  int64_t expected = 4;
  // The image list is made anew after each change: look it up each time.
  for (int target = 0; target < 3; ++target) {
    wxWindow* window = target == 0   ? static_cast<wxWindow*>(frame)
                       : target == 1 ? static_cast<wxWindow*>(frame->glcanvas)
                                     : static_cast<wxWindow*>(frame->dialog);
    drop(window, {green});
    ++expected;
    ASSERT_TRUE(pumpUntil([&] { return textures() == expected; })) << "drop target " << target;
    EXPECT_EQ(pixelsOf(expected - 1), solidRgba(3, 3, {0, 255, 0, 255}));
  }
  EXPECT_EQ(frame->bmpid.size(), size_t(expected));

  const std::string document = dir.path("other.sprite");
  qorl::writeSpriteFile(*DocumentBuilder().rgbaImage(1, 1, solidRgba(1, 1, {})).animations({2}).shared(),
                        document);
  frame->saveChangesAnswers.push_back(SaveChanges::Cancel);
  drop(frame->dialog, {green, document});
  pump(100);
  EXPECT_EQ(textures(), expected);  // cancelled: nothing opened, nothing added
  EXPECT_EQ(frame->saveChangesAsked.size(), 1u);
  drop(frame, {document});
  ASSERT_TRUE(pumpUntil([&] { return frame->documentPath == document; }));
  EXPECT_EQ(frame->saveChangesAsked.size(), 2u);
  EXPECT_EQ(textures(), 1);
  EXPECT_FALSE(frame->modified());
  // The new image list takes drops too.
  drop(frame->dialog, {green});
  ASSERT_TRUE(pumpUntil([&] { return textures() == 2; }));
}

// The image commands as plugins call them.
TEST_F(Images, PythonFace) {
  py::object window = py::module_::import("qorl").attr("main_window")();
  const std::string red = picture("red.png", 2, 2, {255, 0, 0, 255});
  EXPECT_EQ(window.attr("addImages")(py::make_tuple(red, red)).cast<Pairs>(), (Pairs{{1, 2}, {1, 3}}));
  expectShown(6, kBlue);
  EXPECT_EQ(window.attr("duplicateImage")(0, 1).cast<Pair>(), (Pair{0, 2}));
  expectShown(7, kBlue);
  EXPECT_EQ(window.attr("imageUses")(1, 1).cast<Triples>(), (Triples{{0, 0, 0}}));
  EXPECT_TRUE(window.attr("imageUses")(0, 0).cast<py::list>().empty());

  const struct {
    const char* call;
    py::tuple args;
    PyObject* error;
    const char* text;
  } refused[] = {
      {"removeImage", py::make_tuple(1, 1), PyExc_ValueError, "used by animation 1, frame 1, subframe 1"},
      {"removeImage", py::make_tuple(0, 3), PyExc_ValueError, "palette image 3 does not exist"},
      {"duplicateImage", py::make_tuple(2, 0), PyExc_ValueError, "not 2"},
      {"addImages", py::make_tuple(py::make_tuple(red, dir.path("none.png"))), PyExc_OSError, "none.png"},
      {"replaceImage", py::make_tuple(1, 0, dir.path("none.png")), PyExc_OSError, "none.png"},
      {"exportImage", py::make_tuple(1, 9, dir.path("x.png")), PyExc_ValueError, "RGBA image 9"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.call);
    try {
      window.attr(r.call)(*r.args);
      ADD_FAILURE() << "no error";
    } catch (const py::error_already_set& e) {
      EXPECT_TRUE(e.matches(r.error)) << e.what();
      EXPECT_NE(std::string(e.what()).find(r.text), std::string::npos) << e.what();
    }
  }
  expectShown(7, kBlue);

  window.attr("replaceImage")(1, 1, red);
  expectShown(7, kRed);
  window.attr("exportImage")(1, 1, dir.path("back"));  // a PNG whatever the name
  EXPECT_EQ(readFile(dir.path("back")).substr(1, 3), "PNG");
  EXPECT_EQ(qorl::pictures::loadPicture(dir.path("red.png")).rgba,
            qorl::pictures::decodePicture(readFile(dir.path("back")), "back").rgba);
  EXPECT_EQ(window.attr("removeUnusedImages")().cast<int>(), 6);
  expectShown(1, kRed);
  window.attr("undo")();
  expectShown(7, kRed);
  EXPECT_EQ(window.attr("removeUnusedImages")().cast<int>(), 6);

  frame->closeDocument();
  EXPECT_THROW(window.attr("addImages")(py::make_tuple(red)), py::error_already_set);
}

}  // namespace

// The image list offers the commands on its chosen thumbnail: its tool row's
// buttons and the Images menu act on that image rather than on the current
// subframe's, and the labels follow the uses.
TEST_F(Images, TheImageListsChosenThumbnailIsWhatTheCommandsActOn) {
  qorlImageList* list = frame->dialog;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->labelOf(3), "#3 · 1 use");
  EXPECT_EQ(list->labelOf(0), "#0 · unused");
  EXPECT_TRUE(list->onContextMenu) << "no context menu on the thumbnails";
  EXPECT_NE(list->GetDropTarget(), nullptr);

  // Without a chosen thumbnail, the current subframe's image (#3, used) is
  // refused; with #1 chosen, the Remove button removes #1.
  list->chooseImage(1);
  auto* remove = dynamic_cast<wxButton*>(list->FindWindow(ID_REMOVE_IMAGE));
  ASSERT_NE(remove, nullptr) << "no Remove tool";
  wxCommandEvent press(wxEVT_BUTTON, ID_REMOVE_IMAGE);
  press.SetEventObject(remove);
  remove->GetEventHandler()->ProcessEvent(press);
  expectShown(3, kBlue);
  EXPECT_EQ(pixelsOf(0), std::string(256, '\x05')) << "the other palette image stayed";

  // The rebuilt list chooses nothing: the menu falls back to the subframe's
  // image, which Duplicate copies.
  ASSERT_EQ(frame->dialog->chosenImage(), -1);
  command(frame, ID_DUPLICATE_IMAGE);
  expectShown(4, kBlue);
  EXPECT_EQ(pixelsOf(3), pixelsOf(2));
  EXPECT_EQ(frame->dialog->labelOf(3), "#3 · unused");
  frame->session.undo();
  expectShown(3, kBlue);
}
