// What every editor benchmark does around its measurement: run the toolkit's
// pending events, and wait until a shown main window's view can draw.
#pragma once

#include <wx/app.h>
#include <wx/utils.h>

#include "editor/glcanvas.h"
#include "editor/mainframe.h"

namespace qorl::bench {

// Pending events and idle handling (which deletes windows destroyed before).
inline void pumpEvents() {
  wxTheApp->ProcessPendingEvents();
  while (wxTheApp->Pending()) wxTheApp->Dispatch();
  wxTheApp->ProcessIdle();
}

// Until the view has a GL context (it gets one once shown), for a few seconds at most.
inline void waitForView(qorlMainFrame& frame) {
  for (int i = 0; i < 500 && !frame.glcanvas->MakeCurrent(); ++i) {
    pumpEvents();
    wxMilliSleep(5);
  }
}

}  // namespace qorl::bench
