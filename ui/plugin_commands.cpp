// The Plugins and Help menu commands. NOT BUILT YET: plugin discovery leaves
// the plugin lists empty, so only "Repeat last command" and "Reload all
// plugins" are in the menu, and they do nothing until written here.
#include "ui/mainframe.h"

void qorlMainFrame::pluginmenu(wxCommandEvent&) {}
void qorlMainFrame::pluginmenuRepeat(wxCommandEvent&) {}
void qorlMainFrame::helpmenu(wxCommandEvent&) {}
void qorlMainFrame::reload(wxCommandEvent&) {}
