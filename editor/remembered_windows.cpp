#include "editor/remembered_windows.h"

#include <wx/display.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "editor/dialogs.h"
#include "editor/imagelist.h"
#include "editor/mainframe.h"
#include "session/command_ids.h"

namespace qorl::editor {

namespace {

WindowPlace placeOf(const wxRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }
wxRect rectOf(const WindowPlace& place) { return {place.x, place.y, place.width, place.height}; }

// The work area of the screen the place's middle is on (the first screen
// when it is on none: that screen may have gone since). The toolkit knows
// the screens' bounds, but asks the display for a work area every time:
// work areas are kept for as long as their screen keeps its bounds.
WindowPlace workAreaFor(const WindowPlace& place) {
  int index = wxDisplay::GetFromPoint(wxPoint(place.x + place.width / 2, place.y + place.height / 2));
  if (index == wxNOT_FOUND) index = 0;
  const wxDisplay screen(static_cast<unsigned>(index));
  static std::vector<std::pair<wxRect, wxRect>> workAreas;  // screen bounds, work area
  const wxRect bounds = screen.GetGeometry();
  for (const auto& [known, area] : workAreas)
    if (known == bounds) return placeOf(area);
  workAreas.emplace_back(bounds, screen.GetClientArea());
  return placeOf(workAreas.back().second);
}

// A menu label shows '&' as a mnemonic mark unless doubled.
wxString menuText(const std::string& path) {
  wxString text = wxString::FromUTF8(path);
  if (text.empty()) text = wxString(path.c_str(), wxConvLocal);  // not UTF-8: as the locale reads it
  text.Replace("&", "&&");
  return text;
}

void fillRecentMenu(qorlMainFrame& frame, const std::vector<std::string>& files) {
  wxMenu* menu = frame.recentMenu;
  if (!menu) return;
  while (menu->GetMenuItemCount() > 0) menu->Destroy(menu->FindItemByPosition(0));
  for (size_t i = 0; i < files.size(); ++i) {
    menu->Append(ID_RECENT_FIRST + static_cast<int>(i), wxString::Format("&%zu ", i + 1) + menuText(files[i]),
                 "Open this document");
  }
  if (wxMenuItem* item = frame.menubar ? frame.menubar->FindItem(ID_OPEN_RECENT) : nullptr)
    item->Enable(!files.empty());
}

wxTopLevelWindow* displayWindowOf(qorlMainFrame& frame) {
  return frame.glcanvas ? dynamic_cast<wxTopLevelWindow*>(frame.glcanvas->GetParent()) : nullptr;
}

// A minimised or maximised window's rectangle is not the one to come back to.
bool worthKeeping(const wxTopLevelWindow& window) { return !window.IsIconized() && !window.IsMaximized(); }

// The view's options are the window's and the session's for now: these two
// are all that reads and sets them for the settings file.
void keepViewOptions(const qorlMainFrame& frame, RememberedState& remembered) {
  remembered.keepView(frame.viewOptions, frame.session.playbackSpeed());
}

// A value out of the setters' range leaves its option as it is.
void restoreViewOptions(qorlMainFrame& frame, const RestoredView& view) {
  if (view.playbackSpeed) {
    try {
      frame.session.setPlaybackSpeed(*view.playbackSpeed);
    } catch (const std::invalid_argument&) {
    }
  }
  if (view.smoothScaling) frame.setSmoothScaling(*view.smoothScaling);
  if (view.background) frame.setViewBackground(*view.background);
  if (view.onionSkin) {
    try {
      frame.setOnionSkin(view.onionSkin->on, view.onionSkin->before, view.onionSkin->after);
    } catch (const std::invalid_argument&) {
    }
  }
}

}  // namespace

RememberedState::Surroundings rememberedSurroundings(qorlMainFrame& frame) {
  RememberedState::Surroundings surroundings;
  surroundings.runSoon = [&frame](std::function<void()> work) { frame.CallAfter(std::move(work)); };
  surroundings.workAreaFor = workAreaFor;
  surroundings.recentFilesChanged = [&frame](const std::vector<std::string>& files) {
    fillRecentMenu(frame, files);
  };
  return surroundings;
}

void restoreRemembered(qorlMainFrame& frame, const RememberedState& remembered) {
  fillRecentMenu(frame, remembered.recentFiles());
  if (auto place = remembered.placeOf(RememberedWindow::Main)) frame.SetSize(rectOf(*place));
  wxTopLevelWindow* display = displayWindowOf(frame);
  if (auto place = remembered.placeOf(RememberedWindow::Display); place && display)
    display->SetSize(rectOf(*place));
  restoreViewOptions(frame, remembered.restoredView());
}

void storeRemembered(qorlMainFrame& frame, RememberedState& remembered) {
  if (worthKeeping(frame)) remembered.keepPlace(RememberedWindow::Main, placeOf(frame.GetRect()));
  const wxTopLevelWindow* display = displayWindowOf(frame);
  if (display && display->IsShown() && worthKeeping(*display))
    remembered.keepPlace(RememberedWindow::Display, placeOf(display->GetRect()));
  keepImageListPlace(frame.dialog, remembered);
  keepViewOptions(frame, remembered);
  remembered.store();
}

wxRect imageListPlace(const RememberedState& remembered) {
  if (auto place = remembered.placeOf(RememberedWindow::ImageList)) return rectOf(*place);
  return {posx, posy + 400, 800, 200};
}

void keepImageListPlace(const qorlImageList* list, RememberedState& remembered) {
  if (list && list->IsShown()) remembered.keepPlace(RememberedWindow::ImageList, placeOf(list->GetRect()));
}

void openRecent(qorlMainFrame& frame, RememberedState& remembered, int id) {
  if (id < ID_RECENT_FIRST) return;
  const RecentChoice choice = remembered.chooseRecent(static_cast<size_t>(id - ID_RECENT_FIRST));
  if (choice.kind == RecentChoice::Kind::Gone) {
    showMessage(&frame, choice.path + " no longer exists; it was taken off the list.", "Open Recent");
  } else if (choice.kind == RecentChoice::Kind::Open) {
    frame.session.stopAnim();
    frame.session.loadFile(choice.path);
  }
}

}  // namespace qorl::editor

// ---- the main window's entry points ------------------------------------------

void qorlMainFrame::openRecent(wxCommandEvent& event) {
  qorl::editor::openRecent(*this, remembered_, event.GetId());
}

void qorlMainFrame::storeWindowPlaces() { qorl::editor::storeRemembered(*this, remembered_); }
