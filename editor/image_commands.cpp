// The image commands on the main window: the file dialogs and messages
// around the session's image edits (session_images.cpp), and the picture
// files' side (pictures/image_files.h).
#include "editor/image_commands.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <cctype>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/actions.h"
#include "editor/dialogs.h"
#include "editor/file_drop.h"
#include "editor/handler_guard.h"
#include "editor/imagelist.h"
#include "editor/mainframe.h"
#include "model/image_edits.h"
#include "pictures/image_files.h"

namespace qorl::ui {

// Each extension is listed in both lower and upper case, so the filter matches either spelling
// where the dialog compares patterns by case. The second filter offers every file.
const char* const kPictureWildcard =
    "Pictures (*.png;*.gif;*.bmp;*.jpg;*.jpeg;*.tif;*.tiff)|*.png;*.PNG;*.gif;*.GIF;*.bmp;*.BMP;*.jpg;*.JPG;"
    "*.jpeg;*.JPEG;*.tif;*.TIF;*.tiff;*.TIFF|All files (*)|*";

// The table is built on the first call and then lives for the rest of the program. That lifetime
// matters: addImageTools binds references to its entries, and findImageCommand returns pointers
// into it.
const std::vector<ImageCommand>& imageCommands() {
  static const std::vector<ImageCommand> commands = {
      {ID_ADD_PICTURES, "Add pictures...", "Add picture files to the document as RGBA images",
       &qorlMainFrame::addPicturesCommand, false},
      {ID_REPLACE_PICTURE, "Replace picture...", "Give the chosen image the pixels of a picture file",
       &qorlMainFrame::replaceImageCommand, true},
      {ID_EXPORT_PICTURE, "Export picture...", "Write the chosen image to a PNG file",
       &qorlMainFrame::exportImageCommand, true},
      {wxID_SEPARATOR, nullptr, nullptr, nullptr, false},
      {ID_DUPLICATE_IMAGE, "Duplicate", "Add a copy of the chosen image",
       &qorlMainFrame::duplicateImageCommand, true},
      {ID_REMOVE_IMAGE, "Remove", "Remove the chosen image when no subframe uses it",
       &qorlMainFrame::removeImageCommand, true},
      {ID_REMOVE_UNUSED_IMAGES, "Remove unused images", "Remove every image that no subframe uses",
       &qorlMainFrame::removeUnusedImagesCommand, false},
      {wxID_SEPARATOR, nullptr, nullptr, nullptr, false},
      {ID_SELECT_IMAGE_USES, "Select uses", "Go to the next subframe that shows the chosen image",
       &qorlMainFrame::selectUsesCommand, true},
  };
  return commands;
}

// Separators all share wxID_SEPARATOR and have no label, so they are skipped. An id that is in no
// entry gives null, which callers take as "not an image command".
const ImageCommand* findImageCommand(int id) {
  for (const ImageCommand& command : imageCommands())
    if (command.label && command.id == id) return &command;
  return nullptr;
}

// Every entry is offered, including Add pictures and Remove unused. Each runs on the index given
// here, and the commands that do not act on one image ignore it.
wxMenu* imageContextMenu(qorlMainFrame& frame, int textureIndex) {
  auto* menu = new wxMenu();
  for (const ImageCommand& command : imageCommands()) {
    if (!command.label) {
      menu->AppendSeparator();
      continue;
    }
    menu->Append(command.id, command.label, command.help);
  }
  // The index is captured by value, so a choice acts on the thumbnail that was right-clicked even
  // if the selection has moved since. The frame is captured by reference, so the menu must not
  // outlive it.
  menu->Bind(wxEVT_MENU, [&frame, textureIndex](wxCommandEvent& event) {
    if (const ImageCommand* command = findImageCommand(event.GetId()))
      runGuarded(command->label, [&] { (frame.*command->run)(textureIndex); });
  });
  return menu;
}

// `chosen` is called at each press, not here, so a button acts on whatever image is chosen when it
// is pressed.
void addImageTools(qorlMainFrame& frame, wxWindow* parent, wxSizer* row, std::function<int()> chosen) {
  for (const ImageCommand& command : imageCommands()) {
    if (!command.label) {
      row->AddSpacer(8);
      continue;
    }
    auto* button =
        new wxButton(parent, command.id, command.label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    button->SetToolTip(command.help);
    // The reference to `command` stays valid because it points into the static table.
    button->Bind(wxEVT_BUTTON, [&frame, &command, chosen](wxCommandEvent&) {
      runGuarded(command.label, [&] { (frame.*command.run)(chosen()); });
    });
    row->Add(button, 0, wxALL, 2);
  }
}

}  // namespace qorl::ui

namespace {

using qorl::ImageRef;
using qorl::ui::showMessage;

// Caption for imageAt's message when no image is chosen.
constexpr const char* kCaption = "Images";

std::string textOf(const std::exception& error) { return error.what(); }

// Compares the last seven characters with ".sprite" ignoring case, so "a.SPRITE" matches and
// "sprite" (too short) does not. The unsigned char cast keeps tolower defined for bytes above 127.
bool endsWithSprite(const std::string& path) {
  const std::string suffix = ".sprite";
  if (path.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(path[path.size() - suffix.size() + i])) != suffix[i])
      return false;
  return true;
}

}  // namespace

// A thumbnail chosen in the image list wins. Otherwise the index comes from the current subframe.
// Texture indices put the indexed images first and the RGBA images after them. For example, with 3
// images and 2 RGBA images, imageNum 1 with rgba 1 gives 4, which is valid; imageNum 2 with rgba 1
// gives 5, which is not below 5 and so gives -1.
int qorlMainFrame::chosenImage() {
  if (dialog && dialog->chosenImage() >= 0) return dialog->chosenImage();
  // A negative index means there is no current subframe.
  const int sub = session.currentSubframeIndex();
  if (!sprite || sub < 0) return -1;
  // std::as_const picks the const overloads, so this is read only.
  const qorl::Value& subframe = qorl::recordField(*std::as_const(session).currentFrame(), "subframes")
                                    .asList()[static_cast<size_t>(sub)];
  const qorl::Value& imageNum = qorl::recordField(subframe, "imageNum");
  const qorl::Value& rgba = qorl::recordField(subframe, "rgba");
  if (!imageNum.isNumber() || !rgba.isNumber()) return -1;
  const double n = imageNum.asReal();
  const double nImages = static_cast<double>(std::as_const(*sprite).images().size());
  const double texture = n + (rgba.asReal() != 0 ? nImages : 0);
  const double textures = nImages + static_cast<double>(std::as_const(*sprite).rgbaImages().size());
  // Negative or fractional image numbers and indices past the last texture all mean no image.
  if (n < 0 || n != std::floor(n) || texture >= textures) return -1;
  return static_cast<int>(texture);
}

namespace {

// The image at `textureIndex`, or nothing (after saying why) when there is
// no such image.
std::optional<ImageRef> imageAt(qorlMainFrame& frame, int textureIndex) {
  // Without a document nothing is said, because no command can act.
  if (!frame.sprite) return std::nullopt;
  const auto& sprite = std::as_const(*frame.sprite);
  if (textureIndex < 0 ||
      static_cast<size_t>(textureIndex) >= sprite.images().size() + sprite.rgbaImages().size()) {
    showMessage(&frame,
                "Choose an image first: a subframe that shows it, or its thumbnail in the image list.",
                kCaption);
    return std::nullopt;
  }
  // This converts the texture index back into an image reference of the right kind.
  return qorl::imageAtTexture(sprite, textureIndex);
}

}  // namespace

// The index is unused. A cancelled dialog adds nothing.
void qorlMainFrame::addPicturesCommand(int) {
  if (!sprite) return;
  const auto paths = qorl::ui::askOpenPaths(this, "Choose pictures to add", qorl::ui::kPictureWildcard, true);
  if (paths) addPictureFiles(*paths);
}

// Returns false when there is no document, no path, or the session's edit threw; the error's text
// is then shown.
bool qorlMainFrame::addPictureFiles(const std::vector<std::string>& paths) {
  if (!sprite || paths.empty()) return false;
  try {
    session.editImages("Add pictures",
                       [&](qorl::Sprite& document) { qorl::pictures::addImagesFromFiles(document, paths); });
  } catch (const std::exception& error) {
    showMessage(this, "No picture was added: " + textOf(error), "Add pictures");
    return false;
  }
  return true;
}

// Only one file may be chosen, so the front path is the answer.
void qorlMainFrame::replaceImageCommand(int textureIndex) {
  const auto image = imageAt(*this, textureIndex);
  if (!image) return;
  const auto paths = qorl::ui::askOpenPaths(
      this, "Choose a picture for image #" + std::to_string(textureIndex), qorl::ui::kPictureWildcard, false);
  if (!paths) return;
  try {
    session.editImages("Replace picture", [&](qorl::Sprite& document) {
      qorl::pictures::replaceImageFromFile(document, *image, paths->front());
    });
  } catch (const std::exception& error) {
    showMessage(this, "The picture was not replaced: " + textOf(error), "Replace picture");
  }
}

// Writing a file does not change the document, so this reads the sprite directly instead of going
// through the session. For texture 4 the suggested name is "image4.png".
void qorlMainFrame::exportImageCommand(int textureIndex) {
  const auto image = imageAt(*this, textureIndex);
  if (!image) return;
  const auto path =
      qorl::ui::askSavePath(this, "Export image #" + std::to_string(textureIndex),
                            "PNG pictures (*.png)|*.png", "image" + std::to_string(textureIndex) + ".png");
  if (!path) return;
  try {
    qorl::pictures::exportImage(*sprite, *image, *path);
  } catch (const std::exception& error) {
    showMessage(this, "The picture was not written: " + textOf(error), "Export picture");
  }
}

void qorlMainFrame::duplicateImageCommand(int textureIndex) {
  if (const auto image = imageAt(*this, textureIndex)) session.duplicateImage(*image);
}

// An image that any subframe still uses is refused, and the message lists those uses.
void qorlMainFrame::removeImageCommand(int textureIndex) {
  const auto image = imageAt(*this, textureIndex);
  if (!image) return;
  const std::vector<qorl::ImageUse> uses = session.imageUses(*image);
  if (!uses.empty()) {
    showMessage(this,
                "Image #" + std::to_string(textureIndex) + " cannot be removed: it is " +
                    qorl::describeUses(uses) + ".",
                "Remove image");
    return;
  }
  session.removeImage(*image);
}

// The index is unused. The status bar reports the number of images removed, or that every image is
// used.
void qorlMainFrame::removeUnusedImagesCommand(int) {
  if (!sprite) return;
  const int64_t removed = session.removeUnusedImages();
  SetStatusText(removed == 0
                    ? wxString("Every image is used")
                    : wxString::Format("%lld unused images removed", static_cast<long long>(removed)));
}

// showNextUse returns false when no subframe shows the image.
void qorlMainFrame::selectUsesCommand(int textureIndex) {
  const auto image = imageAt(*this, textureIndex);
  if (!image) return;
  if (!session.showNextUse(*image))
    showMessage(this, "No subframe shows image #" + std::to_string(textureIndex) + ".", "Select uses");
}

// Commands on one image get the chosen image, which may be -1; the others get -1.
void qorlMainFrame::imagesMenu(wxCommandEvent& event) {
  if (const qorl::ui::ImageCommand* command = qorl::ui::findImageCommand(event.GetId()))
    (this->*command->run)(command->onImage ? chosenImage() : -1);
}

// The first .sprite path wins and the rest of the drop is ignored. The drop counts as handled even
// if the user keeps the current document. Only a drop with no sprite file is added as pictures.
bool qorlMainFrame::dropFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (!endsWithSprite(path)) continue;
    // As Open: playback stops, unsaved changes are asked about.
    session.stopAnim();
    if (session.confirmDiscard()) session.openFile(path);
    return true;
  }
  return addPictureFiles(paths);
}

std::string qorlMainFrame::imageLabel(size_t textureIndex) {
  return session.imageLabel(static_cast<int64_t>(textureIndex));
}

// PopupMenu returns once the menu is dismissed, and the unique_ptr then deletes it, as
// imageContextMenu requires of its caller.
void qorlMainFrame::showImageContextMenu(wxWindow* window, int textureIndex, const wxPoint& where) {
  std::unique_ptr<wxMenu> menu(qorl::ui::imageContextMenu(*this, textureIndex));
  window->PopupMenu(menu.get(), where);
}

// Rebuilds the image list from the current document.
void qorlMainFrame::imagesChanged() { updateImageDialog(); }
