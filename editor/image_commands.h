// The image commands as data: ids, labels, help texts and the window
// function each runs on a texture index. The Images menu, a thumbnail's
// context menu and the image list's tool row are all built from this one
// table, so they offer the same commands under the same names.
#pragma once

#include <wx/string.h>

#include <functional>
#include <vector>

class qorlMainFrame;
class wxMenu;
class wxSizer;
class wxWindow;

namespace qorl::ui {

struct ImageCommand {
  int id;             // null label: a separator
  const char* label;  // as the menus show it
  const char* help;
  // Runs the command on texture index `textureIndex` (-1: none chosen; the
  // commands that need an image then say so).
  void (qorlMainFrame::*run)(int textureIndex);
  bool onImage;  // acts on one image (false: Add pictures, Remove unused)
};

// In menu order.
const std::vector<ImageCommand>& imageCommands();
const ImageCommand* findImageCommand(int id);

// The picture files the toolkit's handlers read, for the file dialogs.
extern const char* const kPictureWildcard;

// A menu of the commands acting on `textureIndex` (a thumbnail's context
// menu); the caller shows it with PopupMenu and deletes it. Choosing an
// entry runs the command on that image.
wxMenu* imageContextMenu(qorlMainFrame& frame, int textureIndex);

// A button for each command in `row` (children of `parent`), acting on the
// image `chosen` gives at the press.
void addImageTools(qorlMainFrame& frame, wxWindow* parent, wxSizer* row, std::function<int()> chosen);

}  // namespace qorl::ui
