// The session as a whole: what it is made of. Each job has a file of its own:
// session_document.cpp (document, file, undo steps, recovery copies),
// session_position.cpp (position, lists, frame keys), session_values.cpp
// (values, drags and key moves), session_structure.cpp (the Edit menu's
// structure commands), session_playback.cpp and session_images.cpp.
#include "session/editor_session.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "format/recovery_store.h"
#include "format/sprite_file.h"
#include "model/frame_timing.h"
#include "model/inbetweens.h"
#include "session/param_format.h"
#include "session/session_detail.h"

namespace qorl {

using namespace session_detail;

EditorSession::EditorSession(SessionObserver& observer, std::unique_ptr<RecoveryStore> recovery)
    : observer_(observer) {
  doc_.recovery = std::move(recovery);
}

EditorSession::~EditorSession() = default;

}  // namespace qorl
