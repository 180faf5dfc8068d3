// The image list dialog's life beside the main window: made hidden ahead of
// the first document, shown at its remembered place with each document,
// parked (hidden, empty) while there is none, and its labels counted again
// after changes. The window's `dialog` is the list showing a document and
// `bmpid` its thumbnails' ids; this keeps them.
#pragma once

#include <cstdint>

class qorlImageList;
class qorlMainFrame;

namespace qorl {
class RememberedState;
}

namespace qorl::editor {

class ImageListHost {
 public:
  ImageListHost(qorlMainFrame& frame, RememberedState& remembered) : frame_(frame), remembered_(remembered) {}
  ImageListHost(const ImageListHost&) = delete;
  ImageListHost& operator=(const ImageListHost&) = delete;

  // Shows the current document's images, or parks the list when there is
  // no document.
  void update();
  // Makes the list, hidden, when there is none yet.
  void prepare();
  // A thumbnail's id chose its image; ids of no thumbnail do nothing.
  void select(int id);
  // After a change that may move an image's uses, the labels again.
  void refreshLabelsAfterChange();

 private:
  qorlImageList* make();
  void show();

  qorlMainFrame& frame_;
  RememberedState& remembered_;
  qorlImageList* parked_ = nullptr;  // hidden after Close, for the next document
  uint64_t labelsCounted_ = 0;       // the change count the labels show
};

}  // namespace qorl::editor
