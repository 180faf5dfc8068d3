// The Edit menu's structure commands. NOT BUILT YET: the menu entries exist
// and are bound, and each command does nothing until it is written here.
#include "ui/mainframe.h"

void qorlMainFrame::addAnim(wxCommandEvent&) {}
void qorlMainFrame::copyAnim(wxCommandEvent&) {}
void qorlMainFrame::delAnim(wxCommandEvent&) {}
void qorlMainFrame::switchAnim(wxCommandEvent&) {}
void qorlMainFrame::reverseAnim(wxCommandEvent&) {}
void qorlMainFrame::addFrame(wxCommandEvent&) {}
void qorlMainFrame::copyFrame(wxCommandEvent&) {}
void qorlMainFrame::delFrame(wxCommandEvent&) {}
void qorlMainFrame::addSubframe(wxCommandEvent&) {}
void qorlMainFrame::copySubframe(wxCommandEvent&) {}
void qorlMainFrame::delSubframe(wxCommandEvent&) {}
void qorlMainFrame::menuMoveForward(wxCommandEvent&) {}
void qorlMainFrame::menuMoveBackward(wxCommandEvent&) {}
