#include "editor/view_picture.h"

#include "render/drawing.h"
#include "render/onion_skin.h"
#include "render/view_background.h"
#include "session/editor_session.h"

namespace qorl::editor {

void drawViewPicture(const EditorSession& session) {
  const ViewOptions& options = session.viewOptions();
  drawViewBackground(options.background);
  if (!session.hasDocument()) return;
  const Sprite& shown = *session.document();  // the constant face: drawing is no change
  const List& anims = shown.animations();
  const int a = session.animIndex();
  if (a < 0 || a >= static_cast<int>(anims.size())) return;
  if (anims[a].asList().empty()) return;
  // The frame index is not checked here: the drawing decides what an index
  // past the animation's end shows.
  const int64_t frame = session.frameIndex();
  const TextureFilter filter = options.filter();
  // Playback shows the motion itself: no onion skin while it runs.
  if (options.onionSkin && !session.animating())
    drawOnionSkin(shown, a, frame, options.framesBefore, options.framesAfter, filter);
  draw(shown, a, frame, DrawStyle{filter});
}

}  // namespace qorl::editor
