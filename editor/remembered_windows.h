// The toolkit's side of what the editor remembers (session/remembered_state.h):
// the windows' rectangles, the screens' work areas, the Open Recent menu,
// and where the view's options are read and set.
#pragma once

#include <wx/gdicmn.h>

#include <cstddef>

#include "session/remembered_state.h"

class qorlMainFrame;
class qorlImageList;

namespace qorl::editor {

// What the remembered state asks of the main window's surroundings: saving
// once the window's events of the moment are handled, the screens' work
// areas, the Open Recent menu filled again.
RememberedState::Surroundings rememberedSurroundings(qorlMainFrame& frame);

// At start: Open Recent filled, the main and display windows put back where
// they were, the view's options set.
void restoreRemembered(qorlMainFrame& frame, const RememberedState& remembered);
// On close: the places of the windows and the view's options, written.
void storeRemembered(qorlMainFrame& frame, RememberedState& remembered);

// Where the image list opens: where it was, else below the main window.
wxRect imageListPlace(const RememberedState& remembered);
// The image list's place while it is shown, before it is hidden or closed.
void keepImageListPlace(const qorlImageList* list, RememberedState& remembered);

// Open Recent's menu entry `id`: opens the document as Open does; one that
// is gone is taken off the list, with a message.
void openRecent(qorlMainFrame& frame, RememberedState& remembered, int id);

}  // namespace qorl::editor
