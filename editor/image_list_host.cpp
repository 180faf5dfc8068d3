#include "editor/image_list_host.h"

#include <wx/app.h>
#include <wx/sizer.h>

#include "editor/command_menus.h"
#include "editor/file_drop.h"
#include "editor/imagelist.h"
#include "editor/mainframe.h"
#include "editor/remembered_windows.h"
#include "editor/thumbnail_strip.h"
#include "model/change_count.h"

namespace qorl::editor {

// Without a document (after Close) there is no image list at all, as before
// the first document: `dialog` is none. The dialog itself is only hidden and
// kept, empty, for the next document, which would otherwise pay for making
// its window and tools again. The next document is shown in the same
// dialog, where the user left it; one hidden from its title bar is seen
// again.
void ImageListHost::update() {
  qorlImageList*& dialog = frame_.dialog;
  if (!frame_.sprite) {
    if (dialog) {
      keepImageListPlace(dialog, remembered_);
      dialog->Hide();
      dialog->showNothing();
      parked_ = dialog;
      dialog = nullptr;
      frame_.bmpid.clear();
    }
    return;
  }
  // A kept dialog has the size it was closed at, the one remembered.
  if (!dialog) {
    dialog = parked_ ? parked_ : make();
    parked_ = nullptr;
  }
  // The row is laid out once, with the labels of the document shown.
  dialog->showSprite(frame_.sprite);
  labelsCounted_ = changeCount();
  if (!dialog->IsShown()) show();
}

void ImageListHost::prepare() {
  // A window closing meanwhile (its deletion is pending) gets no new child.
  if (wxPendingDelete.Member(&frame_)) return;
  if (!frame_.dialog && !parked_) parked_ = make();
}

// The ids are one block in image order: found by subtraction, checked
// against the list.
void ImageListHost::select(int id) {
  const auto& ids = frame_.bmpid;
  if (ids.empty()) return;
  const int64_t k = static_cast<int64_t>(id) - ids.front();
  if (k < 0 || k >= static_cast<int64_t>(ids.size()) || ids[static_cast<size_t>(k)] != id) return;
  frame_.session.imageSelect(k);
}

// Counting the uses again costs a walk over every subframe, so only after a
// change.
void ImageListHost::refreshLabelsAfterChange() {
  if (!frame_.dialog || labelsCounted_ == changeCount()) return;
  frame_.dialog->refreshLabels();
  labelsCounted_ = changeCount();
}

// Hidden and empty, with the image commands: labels with each image's uses,
// a tool row and a context menu acting on the chosen thumbnail, and picture
// files dropped.
qorlImageList* ImageListHost::make() {
  qorlMainFrame* frame = &frame_;
  const wxRect rect = imageListPlace(remembered_);
  auto* list = new qorlImageList(frame, wxID_ANY, "Image list", rect.GetPosition(), rect.GetSize(), nullptr);
  list->labelOf = [frame](size_t textureIndex) { return frame->imageLabel(textureIndex); };
  list->onContextMenu = [frame](int textureIndex, const wxPoint& where) {
    frame->showImageContextMenu(frame->dialog->panel, textureIndex, where);
  };
  addImageTools(frame_, list, list->toolRow, [frame] { return frame->chosenImage(); });
  list->Layout();
  list->SetDropTarget(new qorlFileDrop(frame));
  return list;
}

void ImageListHost::show() {
  const wxPoint place = imageListPlace(remembered_).GetPosition();
  frame_.dialog->Show();
  // wxGTK 3.2 under GTK 3 maps a dialog centred on its parent, over the
  // display window, and then takes a move to the place it already records
  // as a no-op; moving it away and back really places it.
  frame_.dialog->Move(place + wxPoint(1, 0));
  frame_.dialog->Move(place);
}

}  // namespace qorl::editor
