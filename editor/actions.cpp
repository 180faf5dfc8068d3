#include "editor/actions.h"

#include "editor/mainframe.h"
#include "editor/toolbar_images.h"

namespace qorl::ui {

namespace {
constexpr MenuAction separator() { return MenuAction{wxID_SEPARATOR, nullptr, nullptr, nullptr, nullptr}; }
}  // namespace

std::string stepName(const char* label) {
  std::string name;
  for (const char* c = label; *c && *c != '\t'; ++c)
    if (*c != '&') name += *c;
  return name;
}

void runAction(qorlMainFrame& frame, const MenuAction& action, wxCommandEvent& event) {
  if (!action.undoable) return (frame.*action.handler)(event);
  frame.runStep(stepName(action.label), [&] { (frame.*action.handler)(event); });
}

const std::vector<MenuAction>& fileMenuActions() {
  static const std::vector<MenuAction> actions = {
      {ID_OPEN, "&Open\tCtrl+O", "Open a file", &qorlMainFrame::toolbarevent, "toolbarevent"},
      {ID_SAVE, "&Save\tCtrl+S", "Save the current file", &qorlMainFrame::toolbarevent, "toolbarevent"},
      {ID_SAVE_AS, "S&ave As", "Save the current file under another name", &qorlMainFrame::saveAs, "saveAs"},
      {ID_CLOSE, "&Close", "Close the current file", &qorlMainFrame::closeFile, "closeFile"},
      separator(),
      {ID_IMPORT, "&Import", "Import data from a file", &qorlMainFrame::importFile, "importFile"},
      {ID_EXPORT, "&Export", "Export the current file", &qorlMainFrame::exportFile, "exportFile"},
      separator(),
      {ID_QUIT, "&Quit", "Quit the editor", &qorlMainFrame::quit, "quit"},
  };
  return actions;
}

const std::vector<MenuAction>& editMenuActions() {
  static const std::vector<MenuAction> actions = {
      {ID_ADD_ANIM, "Insert a new animation", "", &qorlMainFrame::addAnim, "addAnim", true},
      {ID_COPY_ANIM, "Copy current animation and insert it", "", &qorlMainFrame::copyAnim, "copyAnim", true},
      {ID_DEL_ANIM, "Delete current animation", "", &qorlMainFrame::delAnim, "delAnim", true},
      {ID_SWITCH_ANIM, "Switch the current animation and the next one", "", &qorlMainFrame::switchAnim,
       "switchAnim", true},
      {ID_REVERSE_ANIM, "Change direction for all image in all frames", "", &qorlMainFrame::reverseAnim,
       "reverseAnim", true},
      separator(),
      {ID_ADD_FRAME, "Insert a new frame", "", &qorlMainFrame::addFrame, "addFrame", true},
      {ID_COPY_FRAME, "Copy current frame and insert it", "", &qorlMainFrame::copyFrame, "copyFrame", true},
      {ID_DEL_FRAME, "Delete current frame", "", &qorlMainFrame::delFrame, "delFrame", true},
      separator(),
      {ID_ADD_SUBFRAME, "Insert a new subframe", "", &qorlMainFrame::addSubframe, "addSubframe", true},
      {ID_COPY_SUBFRAME, "Copy current subframe and insert it", "", &qorlMainFrame::copySubframe,
       "copySubframe", true},
      {ID_DEL_SUBFRAME, "Delete current subframe", "", &qorlMainFrame::delSubframe, "delSubframe", true},
      separator(),
      // The toolkit's own help texts for these standard ids, given here as shown.
      {wxID_UNDO, "&Undo\tCtrl+Z", "Undo last action", &qorlMainFrame::undo, "undo", false},
      {wxID_REDO, "&Redo\tCtrl+Y", "Redo last action", &qorlMainFrame::redo, "redo", false, "Ctrl+Shift+Z"},
  };
  return actions;
}

const std::vector<MenuAction>& subframeMoveActions() {
  static const std::vector<MenuAction> actions = {
      {ID_MENU_MOVE_FORWARD, "Move the current subframe forward", "", &qorlMainFrame::menuMoveForward,
       "menuMoveForward", true},
      {ID_MENU_MOVE_BACKWARD, "Move the current subframe backward", "", &qorlMainFrame::menuMoveBackward,
       "menuMoveBackward", true},
  };
  return actions;
}

const std::vector<ToolAction>& toolbarActions() {
  static const std::vector<ToolAction> actions = {
      {ToolKind::Tool, ID_OPEN, &getOpenBitmap, "Open", "Open an existing sprite file"},
      // Save shows the Open picture as well.
      {ToolKind::Tool, ID_SAVE, &getOpenBitmap, "Save", "Save sprite file"},
      {ToolKind::Separator, 0, nullptr, nullptr, nullptr},
      {ToolKind::Tool, ID_PLAY, &getPlayBitmap, "Play", "Play the animation"},
      {ToolKind::Tool, ID_PLAY_LOOP, &getPlayLoopBitmap, "Loop play", "Play the animation continuously"},
      {ToolKind::Tool, ID_STOP, &getStopBitmap, "Stop", "Stop the animation"},
      {ToolKind::Separator, 0, nullptr, nullptr, nullptr},
      {ToolKind::SpinControl, 0, nullptr, "Current animation", nullptr},
      {ToolKind::Separator, 0, nullptr, nullptr, nullptr},
      {ToolKind::Slider, 0, nullptr, "Current frame", nullptr},
  };
  return actions;
}

}  // namespace qorl::ui
