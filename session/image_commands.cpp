/*
 * Carries out the Images menu's commands and file drops on an EditorSession, and speaks to the
 * user only through the CommandHost's dialogs, messages and status text. Commands that act on one
 * image first resolve the context's index with chosenImage, which reports a bad index itself, so
 * the caller just returns on nothing. Edits go through the session's editImages under a named
 * step, or through its duplicate, remove and use-finding calls. Exceptions from the pictures layer
 * are caught and shown as a message that names what did not happen.
 */
#include "session/image_commands.h"

#include <cctype>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "model/image_edits.h"
#include "pictures/image_files.h"
#include "session/editor_session.h"

namespace qorl {

const char* const kPictureWildcard =
    "Pictures (*.png;*.gif;*.bmp;*.jpg;*.jpeg;*.tif;*.tiff)|*.png;*.PNG;*.gif;*.GIF;*.bmp;*.BMP;*.jpg;*.JPG;"
    "*.jpeg;*.JPEG;*.tif;*.TIF;*.tiff;*.TIFF|All files (*)|*";

namespace {

constexpr const char* kCaption = "Images";

// Compares the last seven characters case-insensitively, so "Walk.SPRITE" matches; a path shorter
// than the suffix never does.
bool endsWithSprite(const std::string& path) {
  const std::string suffix = ".sprite";
  if (path.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(path[path.size() - suffix.size() + i])) != suffix[i])
      return false;
  return true;
}

// The image the context names, or nothing (after saying why) when there is
// no such image.
std::optional<ImageRef> chosenImage(CommandContext& context) {
  const auto& document = context.session.document();
  // With no document open nothing is said, unlike a bad index.
  if (!document) return std::nullopt;
  const Sprite& sprite = *document;
  // Indices run over both image lists together: with 3 images and 2 RGBA images, 0 to 4 are
  // accepted and 5 is reported.
  if (context.image < 0 ||
      static_cast<size_t>(context.image) >= sprite.images().size() + sprite.rgbaImages().size()) {
    context.host.showMessage(
        "Choose an image first: a subframe that shows it, or its thumbnail in the image list.", kCaption);
    return std::nullopt;
  }
  return imageAtTexture(sprite, context.image);
}

std::string imageName(const CommandContext& context) { return "#" + std::to_string(context.image); }

}  // namespace

bool addPictureFiles(EditorSession& session, CommandHost& host, const std::vector<std::string>& paths) {
  // No document, or an empty list, returns false before any edit is tried.
  if (!session.hasDocument() || paths.empty()) return false;
  try {
    session.editImages("Add pictures",
                       [&](Sprite& document) { pictures::addImagesFromFiles(document, paths); });
  } catch (const std::exception& error) {
    host.showMessage(std::string("No picture was added: ") + error.what(), "Add pictures");
    return false;
  }
  return true;
}

bool dropFiles(EditorSession& session, CommandHost& host, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    // Only the first ".sprite" path is acted on, and the rest of the drop, pictures included, is
    // ignored.
    if (!endsWithSprite(path)) continue;
    // As Open: playback stops, unsaved changes are asked about.
    session.stopAnim();
    // True is returned even when the user keeps the unsaved changes and nothing opens, so the drop
    // is not added as pictures instead.
    if (session.confirmDiscard()) session.openFile(path);
    return true;
  }
  return addPictureFiles(session, host, paths);
}

void addPicturesCommand(CommandContext& context) {
  const auto paths = context.host.askOpenPaths("Choose pictures to add", kPictureWildcard, true);
  if (paths) addPictureFiles(context.session, context.host, *paths);
}

void replacePictureCommand(CommandContext& context) {
  const auto image = chosenImage(context);
  if (!image) return;
  const auto paths =
      context.host.askOpenPaths("Choose a picture for image " + imageName(context), kPictureWildcard, false);
  if (!paths) return;
  try {
    context.session.editImages("Replace picture", [&](Sprite& document) {
      // Only the first chosen path is used.
      pictures::replaceImageFromFile(document, *image, paths->front());
    });
  } catch (const std::exception& error) {
    context.host.showMessage(std::string("The picture was not replaced: ") + error.what(), "Replace picture");
  }
}

void exportPictureCommand(CommandContext& context) {
  const auto image = chosenImage(context);
  if (!image) return;
  const auto path =
      context.host.askSavePath("Export image " + imageName(context), "PNG pictures (*.png)|*.png",
                               "image" + std::to_string(context.image) + ".png");
  if (!path) return;
  try {
    // Export only reads the document and bypasses editImages, so it records no edit step.
    pictures::exportImage(*context.session.document(), *image, *path);
  } catch (const std::exception& error) {
    context.host.showMessage(std::string("The picture was not written: ") + error.what(), "Export picture");
  }
}

void duplicateImageCommand(CommandContext& context) {
  if (const auto image = chosenImage(context)) context.session.duplicateImage(*image);
}

void removeImageCommand(CommandContext& context) {
  const auto image = chosenImage(context);
  if (!image) return;
  // An image that is still shown anywhere is refused with a message that lists its uses.
  const std::vector<ImageUse> uses = context.session.imageUses(*image);
  if (!uses.empty()) {
    context.host.showMessage(
        "Image " + imageName(context) + " cannot be removed: it is " + describeUses(uses) + ".",
        "Remove image");
    return;
  }
  context.session.removeImage(*image);
}

void removeUnusedImagesCommand(CommandContext& context) {
  const int64_t removed = context.session.removeUnusedImages();
  // e.g. "3 unused images removed", or a plain note when nothing was removed.
  context.host.setStatusText(removed == 0 ? std::string("Every image is used")
                                          : std::to_string(removed) + " unused images removed");
}

void selectUsesCommand(CommandContext& context) {
  const auto image = chosenImage(context);
  if (!image) return;
  // A false result from showNextUse is reported as no subframe showing the image.
  if (!context.session.showNextUse(*image))
    context.host.showMessage("No subframe shows image " + imageName(context) + ".", "Select uses");
}

}  // namespace qorl
