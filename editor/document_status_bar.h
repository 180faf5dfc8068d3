// The main window's status bar. The toolkit's bar paints a field at once,
// waiting for the display, whenever its text changes, so that a message
// shows before a long operation starts. That is kept for the message field;
// the document's name and mark, which change as a document is opened or
// edited, are painted with the rest of the window instead.
#pragma once

#include <wx/statusbr.h>

class qorlDocumentStatusBar : public wxStatusBar {
 public:
  qorlDocumentStatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name, int documentField);

  // The width of `text` in the bar's font, measured once per text and font:
  // the document field is fitted to its text after every change, and the
  // toolkit finds a window's default font anew at each asking.
  int documentTextWidth(const wxString& text);

  bool SetFont(const wxFont& font) override;

 protected:
  void DoUpdateStatusText(int number) override;

 private:
  int documentField_;
  wxString measuredText_;  // empty: nothing measured in the current font
  int measuredWidth_ = 0;
};
