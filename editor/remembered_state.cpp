// What the main window remembers between runs, through the settings file:
// File > Open Recent, where the main, display and image list windows were,
// and the view's options. A settings file that cannot be read is ignored with one line on
// standard error; one that cannot be written costs the memory, never work.
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

#include <cstdio>
#include <filesystem>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "session/command_ids.h"
#include "editor/dialogs.h"
#include "editor/imagelist.h"
#include "editor/mainframe.h"

namespace {

using qorl::WindowPlace;

constexpr const char* kMainWindow = "main";
constexpr const char* kDisplayWindow = "display";
constexpr const char* kImageListWindow = "imageList";

WindowPlace placeOf(const wxRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }
wxRect rectOf(const WindowPlace& place) { return {place.x, place.y, place.width, place.height}; }

// The work area of the screen the window's middle is on (the first screen
// when it is on none: that screen may have gone since). The toolkit knows
// the screens' bounds, but asks the display for a work area every time:
// work areas are kept for as long as their screen keeps its bounds.
WindowPlace screenFor(const WindowPlace& place) {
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

// The place a window of the editor's had on screen, as the settings keep it.
WindowPlace currentPlace(const wxTopLevelWindow& window) { return placeOf(window.GetRect()); }

}  // namespace

void qorlMainFrame::loadSettings() {
  settingsPath_ = qorl::EditorSettings::defaultPath();
  std::string problem;
  settings_ = qorl::EditorSettings::load(settingsPath_, &problem);
  if (!problem.empty()) std::fprintf(stderr, "qorl: %s\n", problem.c_str());
}

void qorlMainFrame::saveSettings() {
  try {
    settings_.save(settingsPath_);
  } catch (const std::exception& e) {
    // Said once: the next save would only fail the same way.
    if (settingsSaveFailed_) return;
    settingsSaveFailed_ = true;
    std::fprintf(stderr, "qorl: the settings cannot be saved: %s\n", e.what());
  }
}

// Open and Save As write the recent list once the events of the moment are
// handled, so that a slow disk never holds up the document being shown.
void qorlMainFrame::saveSettingsSoon() {
  if (settingsSavePending_) return;
  settingsSavePending_ = true;
  CallAfter([this] {
    settingsSavePending_ = false;
    saveSettings();
  });
}

void qorlMainFrame::rememberDocumentPath() {
  const std::string& path = session.path();
  if (path == rememberedPath_) return;
  rememberedPath_ = path;
  if (path.empty()) return;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  const std::vector<std::string> before = settings_.recentFiles();
  settings_.addRecentFile(error ? path : absolute.lexically_normal().string());
  // The file at the head of the list opened again changes nothing to write.
  if (settings_.recentFiles() == before) return;
  saveSettingsSoon();
  rebuildRecentMenu();
}

void qorlMainFrame::rebuildRecentMenu() {
  if (!recentMenu) return;
  while (recentMenu->GetMenuItemCount() > 0) recentMenu->Destroy(recentMenu->FindItemByPosition(0));
  const auto& files = settings_.recentFiles();
  for (size_t i = 0; i < files.size(); ++i) {
    recentMenu->Append(qorl::ID_RECENT_FIRST + static_cast<int>(i),
                       wxString::Format("&%zu ", i + 1) + menuText(files[i]), "Open this document");
  }
  if (wxMenuItem* item = menubar ? menubar->FindItem(qorl::ID_OPEN_RECENT) : nullptr)
    item->Enable(!files.empty());
}

void qorlMainFrame::openRecent(wxCommandEvent& event) {
  const size_t index = static_cast<size_t>(event.GetId() - qorl::ID_RECENT_FIRST);
  const auto& files = settings_.recentFiles();
  if (index >= files.size()) return;
  const std::string path = files[index];
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    settings_.removeRecentFile(path);
    saveSettings();
    rebuildRecentMenu();
    qorl::ui::showMessage(this, path + " no longer exists; it was taken off the list.", "Open Recent");
    return;
  }
  session.stopAnim();
  session.loadFile(path);
}

void qorlMainFrame::restoreWindowPlaces() {
  if (auto place = settings_.windowPlace(kMainWindow))
    SetSize(rectOf(keepOnScreen(*place, screenFor(*place))));
  auto* display = dynamic_cast<wxTopLevelWindow*>(glcanvas->GetParent());
  if (auto place = settings_.windowPlace(kDisplayWindow); place && display)
    display->SetSize(rectOf(keepOnScreen(*place, screenFor(*place))));
  if (auto place = settings_.windowPlace(kImageListWindow)) imageListPlace_ = rectOf(*place);
}

wxRect qorlMainFrame::imageListPlace() const {
  if (!imageListPlace_.IsEmpty()) {
    const WindowPlace place = placeOf(imageListPlace_);
    return rectOf(keepOnScreen(place, screenFor(place)));
  }
  return {posx, posy + 400, 800, 200};
}

void qorlMainFrame::keepImageListPlace() {
  if (dialog && dialog->IsShown()) imageListPlace_ = dialog->GetRect();
}

void qorlMainFrame::storeWindowPlaces() {
  // A minimised or maximised window's rectangle is not the one to come back to.
  if (!IsIconized() && !IsMaximized()) settings_.setWindowPlace(kMainWindow, currentPlace(*this));
  auto* display = dynamic_cast<wxTopLevelWindow*>(glcanvas->GetParent());
  if (display && display->IsShown() && !display->IsIconized() && !display->IsMaximized())
    settings_.setWindowPlace(kDisplayWindow, currentPlace(*display));
  keepImageListPlace();
  if (!imageListPlace_.IsEmpty()) settings_.setWindowPlace(kImageListWindow, placeOf(imageListPlace_));
  storeViewOptions();
  saveSettings();
}

namespace {

// A number as the settings file keeps it; nothing when it is not one.
std::optional<double> numberOf(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double value = 0;
  if (!(in >> value) || !in.eof()) return std::nullopt;
  return value;
}

std::string textOf(double value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << value;
  return out.str();
}

// Whole numbers from a settings value ("1 2 3"); nothing unless there are
// exactly `count` of them.
std::optional<std::vector<int>> numbersOf(const std::string& text, size_t count) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  std::vector<int> values;
  int value = 0;
  while (in >> value) values.push_back(value);
  if (!in.eof() || values.size() != count) return std::nullopt;
  return values;
}

std::string backgroundText(const qorl::ViewBackground& background) {
  using Kind = qorl::ViewBackground::Kind;
  if (background.kind == Kind::Checkerboard) return "checkerboard";
  if (background.kind == Kind::Black) return "black";
  const auto& c = background.colour;
  return "colour " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
}

std::optional<qorl::ViewBackground> backgroundOf(const std::string& text) {
  using Kind = qorl::ViewBackground::Kind;
  qorl::ViewBackground background;
  if (text == "black") return background;
  if (text == "checkerboard") {
    background.kind = Kind::Checkerboard;
    return background;
  }
  const std::string prefix = "colour ";
  if (text.rfind(prefix, 0) != 0) return std::nullopt;
  const auto parts = numbersOf(text.substr(prefix.size()), 3);
  if (!parts) return std::nullopt;
  background.kind = Kind::Colour;
  for (size_t i = 0; i < 3; ++i) {
    if ((*parts)[i] < 0 || (*parts)[i] > 255) return std::nullopt;
    background.colour[i] = static_cast<uint8_t>((*parts)[i]);
  }
  return background;
}

}  // namespace

// A value this version cannot use (edited by hand, or from a later one)
// leaves its option at the default.
void qorlMainFrame::restoreViewOptions() {
  if (auto speed = settings_.viewOption("playbackSpeed")) {
    if (auto value = numberOf(*speed)) {
      try {
        session.setPlaybackSpeed(*value);
      } catch (const std::invalid_argument&) {
      }
    }
  }
  if (auto smooth = settings_.viewOption("smoothScaling"); smooth && (*smooth == "0" || *smooth == "1"))
    setSmoothScaling(*smooth == "1");
  if (auto text = settings_.viewOption("background"))
    if (auto background = backgroundOf(*text)) setViewBackground(*background);
  if (auto text = settings_.viewOption("onionSkin")) {
    if (auto parts = numbersOf(*text, 3); parts && ((*parts)[0] == 0 || (*parts)[0] == 1)) {
      try {
        setOnionSkin((*parts)[0] == 1, (*parts)[1], (*parts)[2]);
      } catch (const std::invalid_argument&) {
      }
    }
  }
}

void qorlMainFrame::storeViewOptions() {
  settings_.setViewOption("playbackSpeed", textOf(session.playbackSpeed()));
  settings_.setViewOption("smoothScaling", viewOptions.smoothScaling ? "1" : "0");
  settings_.setViewOption("background", backgroundText(viewOptions.background));
  settings_.setViewOption("onionSkin", std::string(viewOptions.onionSkin ? "1" : "0") + " " +
                                           std::to_string(viewOptions.framesBefore) + " " +
                                           std::to_string(viewOptions.framesAfter));
}
