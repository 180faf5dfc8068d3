/*
 * Builds the session's command tables once and finds and runs their rows. findCommand searches the
 * edit table first, then the subframe-move table, and skips separator rows because their name is
 * null. runCommand first checks the row's enabled test on the session. It then calls the row's
 * member function directly, or inside runStep under the row's label when the row is marked as a
 * step. The tables are function-local statics that never change, so row pointers returned by
 * findCommand stay valid for the program's life.
 */
#include "session/session_commands.h"

namespace qorl {

namespace {

using S = EditorSession;

// A row whose every pointer is null and whose step is false. findCommand skips it by its null
// name, and the table's readers take it as a menu divider.
constexpr SessionCommand separator() { return SessionCommand{nullptr, nullptr, nullptr, nullptr, false}; }

}  // namespace

const std::vector<SessionCommand>& editCommands() {
  // Initialised on the first call only, so every caller gets the same vector and the same row
  // addresses.
  static const std::vector<SessionCommand> commands = {
      {"addAnim", "Insert a new animation", &S::addAnim, &S::hasDocument, true},
      {"copyAnim", "Copy current animation and insert it", &S::copyAnim, &S::hasDocument, true},
      {"delAnim", "Delete current animation", &S::delAnim, &S::hasDocument, true},
      {"switchAnim", "Switch the current animation and the next one", &S::switchAnim, &S::hasDocument, true},
      {"reverseAnim", "Change direction for all image in all frames", &S::reverseAnim, &S::hasDocument, true},
      separator(),
      {"addFrame", "Insert a new frame", &S::addFrame, &S::hasDocument, true},
      {"copyFrame", "Copy current frame and insert it", &S::copyFrame, &S::hasDocument, true},
      {"delFrame", "Delete current frame", &S::delFrame, &S::hasDocument, true},
      separator(),
      {"addSubframe", "Insert a new subframe", &S::addSubframe, &S::hasDocument, true},
      {"copySubframe", "Copy current subframe and insert it", &S::copySubframe, &S::subframeChosen, true},
      {"delSubframe", "Delete current subframe", &S::delSubframe, &S::subframeChosen, true},
      separator(),
      // Changes made outside any step are recorded first, so these run
      // whenever there is a document; the menu shows canUndo and canRedo.
      {"undo", "Undo", &S::undo, &S::hasDocument, false},
      {"redo", "Redo", &S::redo, &S::hasDocument, false},
  };
  return commands;
}

const std::vector<SessionCommand>& subframeMoveCommands() {
  static const std::vector<SessionCommand> commands = {
      {"menuMoveForward", "Move the current subframe forward", &S::menuMoveForward, &S::subframeChosen, true},
      {"menuMoveBackward", "Move the current subframe backward", &S::menuMoveBackward, &S::subframeChosen,
       true},
  };
  return commands;
}

const SessionCommand* findCommand(const std::string& name) {
  // The edit table is searched before the move table, so if a name appeared in both, the edit row
  // would win.
  for (const auto* table : {&editCommands(), &subframeMoveCommands()})
    for (const SessionCommand& command : *table)
      if (command.name && name == command.name) return &command;
  return nullptr;
}

void runCommand(EditorSession& session, const SessionCommand& command) {
  // The test runs before any step opens, so a disabled command changes nothing and leaves no undo
  // step.
  if (!(session.*command.enabled)()) return;
  // Rows with step false, such as undo and redo, run on their own without an undo step wrapped
  // around them.
  if (!command.step) return (session.*command.run)();
  session.runStep(command.label, [&] { (session.*command.run)(); });
}

}  // namespace qorl
