/*
 * Sizes a static picture to its bitmap and binds a left press, through the handler guard, to
 * mouseDown, which hands the control's id to downfunc.
 */
#include "editor/clickable_bitmap.h"

#include "editor/handler_guard.h"

qorlClickableBitmap::qorlClickableBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap,
                                         std::function<void(int)> downfunc_)
    : wxStaticBitmap(parent, id, bitmap, wxDefaultPosition, wxSize(bitmap.GetWidth(), bitmap.GetHeight())),
      downfunc(std::move(downfunc_)) {
  Bind(wxEVT_LEFT_DOWN, qorl::ui::guarded(this, &qorlClickableBitmap::mouseDown, "mouseDown"));
}

// Not skipped: the press ends here.
void qorlClickableBitmap::mouseDown(wxMouseEvent&) {
  // An empty downfunc makes a press do nothing.
  if (downfunc) downfunc(GetId());
}
