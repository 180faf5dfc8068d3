// The image list dialog. NOT BUILT YET: document set-up calls
// updateImageDialog, which does nothing until the dialog is written here.
#include "ui/mainframe.h"

void qorlMainFrame::updateImageDialog() {}
void qorlMainFrame::imageSelect(int) {}
