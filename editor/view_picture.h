// What the view's repaint draws: the background, the onion skin and the
// current frame, as the session's view options and position say.
#pragma once

namespace qorl {
class EditorSession;
}

namespace qorl::editor {

void drawViewPicture(const EditorSession& session);

}  // namespace qorl::editor
