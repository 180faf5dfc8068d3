// The main window's side of the image commands: which image they act on,
// the thumbnails' labels and context menu, and dropped files.
#include <wx/menu.h>

#include <memory>

#include "editor/command_menus.h"
#include "editor/imagelist.h"
#include "editor/mainframe.h"
#include "session/image_commands.h"

int qorlMainFrame::chosenImage() {
  if (dialog && dialog->chosenImage() >= 0) return dialog->chosenImage();
  return session.currentImage();
}

bool qorlMainFrame::dropFiles(const std::vector<std::string>& paths) {
  return qorl::dropFiles(session, host, paths);
}

std::string qorlMainFrame::imageLabel(size_t textureIndex) {
  return session.imageLabel(static_cast<int64_t>(textureIndex));
}

void qorlMainFrame::showImageContextMenu(wxWindow* window, int textureIndex, const wxPoint& where) {
  std::unique_ptr<wxMenu> menu(qorl::editor::imageContextMenu(*this, textureIndex));
  window->PopupMenu(menu.get(), where);
}

void qorlMainFrame::imagesChanged() { updateImageDialog(); }
