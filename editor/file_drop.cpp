#include "editor/file_drop.h"

#include <string>
#include <vector>

#include "editor/handler_guard.h"
#include "editor/mainframe.h"

bool qorlFileDrop::OnDropFiles(wxCoord, wxCoord, const wxArrayString& filenames) {
  std::vector<std::string> paths;
  for (const wxString& name : filenames) {
    const wxCharBuffer bytes = name.fn_str();
    paths.emplace_back(bytes.data(), bytes.length());
  }
  // Later, once the toolkit has finished the drop: opening a document may
  // ask about unsaved changes, and a modal question inside the drop's own
  // handling would hold the drag.
  qorlMainFrame* frame = frame_;
  frame->CallAfter(
      [frame, paths] { qorl::editor::runGuarded("dropFiles", [&] { frame->dropFiles(paths); }); });
  return !paths.empty();
}

void qorlMainFrame::setUpFileDrops() {
  SetDropTarget(new qorlFileDrop(this));
  glcanvas->SetDropTarget(new qorlFileDrop(this));
}
