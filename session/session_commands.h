// The session's commands as data: the Edit menu's structure commands, undo
// and redo, and the two subframe moves that no menu item carries. Each row
// names the session function that runs it and the test that says whether
// it can run now; the window builds its Edit menu from this table and the
// `qorl` module offers every row under its name.
#pragma once

#include <string>
#include <vector>

#include "session/editor_session.h"

namespace qorl {

struct SessionCommand {
  const char* name;   // the window's handler of the same name, and the qorl face's
  const char* label;  // the Edit menu's label, and the undo step's name
  void (EditorSession::*run)();
  bool (EditorSession::*enabled)() const;
  bool step;  // runs as one undo step named `label`
};

// The Edit menu's commands in menu order (a row without a name is a
// separator), then undo and redo.
const std::vector<SessionCommand>& editCommands();
// menuMoveForward and menuMoveBackward.
const std::vector<SessionCommand>& subframeMoveCommands();
// The command named `name` in either table, or null.
const SessionCommand* findCommand(const std::string& name);

// Runs `command` as choosing it does: nothing unless it is enabled, and as
// one undo step when it is one.
void runCommand(EditorSession& session, const SessionCommand& command);

}  // namespace qorl
