// The Images menu's commands on the session: each one undo step, after
// which the textures are made again and the image list, the parameters and
// the view show the new images. The renumbering of the subframes is the
// model's (model/image_edits.h); the picture files are the window's.
#include <algorithm>
#include <tuple>
#include <utility>

#include "session/editor_session.h"

namespace qorl {

namespace {

Sprite& documentOf(const std::shared_ptr<Sprite>& document) {
  if (!document) throw SpriteError("no document is open");
  return *document;
}

}  // namespace

void EditorSession::editImages(const std::string& label, const std::function<void(Sprite&)>& edit) {
  Sprite& document = documentOf(doc_.document);
  endDrag();
  // Rolled back on any error, textures included: a picture that cannot be
  // read, or images that cannot become textures, change nothing.
  runStep(
      label,
      [&] {
        edit(document);
        observer_.prepareDrawing(document);
      },
      true);
  observer_.imagesChanged();
  update();
}

ImageRef EditorSession::duplicateImage(ImageRef image) {
  ImageRef copy;
  editImages("Duplicate image", [&](Sprite& document) { copy = qorl::duplicateImage(document, image); });
  return copy;
}

void EditorSession::removeImage(ImageRef image) {
  // Checked before the step, so that a refusal leaves no empty step behind.
  const std::vector<ImageUse> uses = imageUses(image);
  if (!uses.empty()) throw SpriteError("the image is " + describeUses(uses));
  editImages("Remove image", [&](Sprite& document) { qorl::removeImage(document, image); });
}

int64_t EditorSession::removeUnusedImages() {
  Sprite& document = documentOf(doc_.document);
  const std::vector<int64_t> counts = textureUseCounts(document);
  if (std::find(counts.begin(), counts.end(), 0) == counts.end()) return 0;  // no empty step
  int64_t removed = 0;
  editImages("Remove unused images", [&](Sprite& doc) { removed = qorl::removeUnusedImages(doc); });
  return removed;
}

std::vector<ImageUse> EditorSession::imageUses(ImageRef image) const {
  return qorl::imageUses(documentOf(doc_.document), image);
}

bool EditorSession::showNextUse(ImageRef image) {
  const std::vector<ImageUse> uses = imageUses(image);
  if (uses.empty()) return false;
  const auto here =
      std::make_tuple(int64_t(animIndex()), int64_t(frameIndex()), int64_t(currentSubframeIndex()));
  endDrag();
  if (play_.animating) stopAnim();       // which shows the frame's lists anew
  const ImageUse* next = &uses.front();  // around to the start
  for (const ImageUse& use : uses)
    if (std::make_tuple(use.animation, use.frame, use.subframe) > here) {
      next = &use;
      break;
    }
  const int anim = static_cast<int>(next->animation) + 1;
  if (anim != pos_.anim) {
    setAnimationNumber(anim);
    setFrameRange(
        1, static_cast<int>(std::as_const(*doc_.document).animations()[next->animation].asList().size()));
  }
  setFrameNumber(static_cast<int>(next->frame) + 1);
  updateLists();
  const int row = static_cast<int>(next->subframe) + 1;
  if (row != 1) showRow(row);
  observer_.displayChanged();
  return true;
}

std::string EditorSession::imageLabel(int64_t texture) {
  return imageUsageLabel(texture, doc_.document ? imageUsage_.count(*doc_.document, texture) : 0);
}

int EditorSession::currentImage() const {
  const int sub = currentSubframeIndex();
  if (!doc_.document || sub < 0) return -1;
  const Value& subframe = recordField(*currentFrame(), "subframes").asList()[static_cast<size_t>(sub)];
  const Value& imageNum = recordField(subframe, "imageNum");
  const Value& rgba = recordField(subframe, "rgba");
  if (!imageNum.isNumber() || !rgba.isNumber()) return -1;
  const Sprite& sprite = *doc_.document;
  try {
    const auto texture =
        subframeTexture(imageNum.asReal(), rgba.asReal(), static_cast<int64_t>(sprite.images().size()));
    if (!texture || *texture >= static_cast<int64_t>(sprite.images().size() + sprite.rgbaImages().size()))
      return -1;
    return static_cast<int>(*texture);
  } catch (const SpriteError&) {
    return -1;  // an "imageNum" that is no whole number shows no image
  }
}

}  // namespace qorl
