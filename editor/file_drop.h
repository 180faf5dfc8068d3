// Files dropped on the editor's windows: the main window, the view and the
// image list each get a drop target that hands the files' names (as the
// file system spells them) to the main window's dropFiles.
#pragma once

#include <wx/dnd.h>

class qorlMainFrame;

class qorlFileDrop : public wxFileDropTarget {
 public:
  explicit qorlFileDrop(qorlMainFrame* frame) : frame_(frame) {}
  // Hands the names on once the drop is over (the window's next idle
  // time); true when there were any.
  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& filenames) override;

 private:
  qorlMainFrame* frame_;
};
