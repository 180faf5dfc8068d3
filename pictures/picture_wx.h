// The toolkit side of pictures, for the writers in this folder: conversions
// between Picture and wxImage, and the capture of the handlers' log messages
// (which would otherwise pop up as dialogs inside the editor).
#pragma once

#include <wx/image.h>
#include <wx/log.h>

#include <string>

#include "pictures/picture_io.h"

namespace qorl::pictures {

// Registers every image handler once.
void ensureImageHandlers();

// Collects what the image handlers log while it lives and restores the
// previous log target afterwards.
class HandlerMessages : public wxLog {
 public:
  HandlerMessages();
  ~HandlerMessages() override;
  // The last error or warning logged, or "" when none was.
  std::string last() const { return last_; }

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override;

 private:
  wxLog* previous_;
  std::string last_;
};

// RGB plus alpha, top row first as the toolkit stores it.
wxImage toWxImage(const Picture& picture, bool withAlpha);
// Alpha from the image's alpha channel, else from its mask colour, else 255.
Picture fromWxImage(const wxImage& image);

}  // namespace qorl::pictures
