// Work deferred to the editor's idle time (what `qorl.call_after` queues).
//
// Each idle pass runs only the calls queued before it began; a call queued
// while a pass runs waits for the next one. A function that queues itself
// again (an animation loop, a poll) therefore leaves input, timers and
// repaints their turn between its runs instead of holding the loop.
#pragma once

#include <functional>

namespace qorl::editor {

// Queues `call` for the next idle pass of the running application and wakes
// the loop. May be called from any thread; calls run on the main thread, in
// the order they were queued.
void deferCall(std::function<void()> call);

}  // namespace qorl::editor
