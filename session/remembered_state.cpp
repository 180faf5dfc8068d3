/*
 * Keeps the editor's settings in memory from the constructor's load until save writes them, and
 * turns the window, view and recent-file calls into settings entries. Settings text is read and
 * written in the classic locale, and a value that does not parse exactly is dropped. Window places
 * wait in kept_ until store copies them in. View options go into the settings at once but reach
 * disk only on the next save. Open Recent's writes are coalesced through runSoon, and only the
 * first failed write is warned about.
 */
#include "session/remembered_state.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <locale>
#include <sstream>
#include <system_error>
#include <utility>

namespace qorl {

namespace {

// The windows' names in the settings file.
const char* nameOf(RememberedWindow window) {
  switch (window) {
    case RememberedWindow::Main:
      return "main";
    case RememberedWindow::Display:
      return "display";
    case RememberedWindow::ImageList:
      return "imageList";
  }
  // Reached only for a value outside the enumerators.
  return "main";
}

bool hasArea(const WindowPlace& place) { return place.width > 0 && place.height > 0; }

// A number as the settings file keeps it; nothing when it is not one.
std::optional<double> numberOf(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double value = 0;
  // The whole text must be the number: "1.5x" or "1.5 " leaves input unread and is refused.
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
  // eof shows that reading stopped at the end and not at a non-number, so "1 2 x" is refused even
  // with count 2.
  if (!in.eof() || values.size() != count) return std::nullopt;
  return values;
}

std::string backgroundText(const ViewBackground& background) {
  using Kind = ViewBackground::Kind;
  if (background.kind == Kind::Checkerboard) return "checkerboard";
  if (background.kind == Kind::Black) return "black";
  const auto& c = background.colour;
  // e.g. "colour 10 20 30", the form backgroundOf reads back.
  return "colour " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
}

std::optional<ViewBackground> backgroundOf(const std::string& text) {
  using Kind = ViewBackground::Kind;
  ViewBackground background;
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
    // One part outside 0..255 refuses the whole text, so "colour 10 300 30" restores nothing.
    if ((*parts)[i] < 0 || (*parts)[i] > 255) return std::nullopt;
    background.colour[i] = static_cast<uint8_t>((*parts)[i]);
  }
  return background;
}

}  // namespace

RememberedState::RememberedState(std::string path, Surroundings surroundings)
    : path_(std::move(path)), surroundings_(std::move(surroundings)) {
  std::string problem;
  settings_ = EditorSettings::load(path_, &problem);
  if (!problem.empty()) warn(problem);
}

void RememberedState::warn(const std::string& line) const {
  if (surroundings_.warn)
    surroundings_.warn(line);
  else
    std::fprintf(stderr, "qorl: %s\n", line.c_str());
}

void RememberedState::rememberDocument(const std::string& path) {
  // Compared with the path as given, so saving the same document again touches nothing. An empty
  // path resets it, so the same file can be remembered again after a close.
  if (path == rememberedPath_) return;
  rememberedPath_ = path;
  if (path.empty()) return;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  const std::vector<std::string> before = settings_.recentFiles();
  // A path that cannot be made absolute is stored as given; otherwise it is normalised, so
  // "dir/./a.sprite" and "dir/a.sprite" are one entry.
  settings_.addRecentFile(error ? path : absolute.lexically_normal().string());
  // The file at the head of the list opened again changes nothing to write.
  if (settings_.recentFiles() == before) return;
  saveSoon();
  if (surroundings_.recentFilesChanged) surroundings_.recentFilesChanged(settings_.recentFiles());
}

RecentChoice RememberedState::chooseRecent(size_t index) {
  const auto& files = settings_.recentFiles();
  if (index >= files.size()) return {};
  RecentChoice choice{RecentChoice::Kind::Open, files[index]};
  std::error_code error;
  // exists with an error code also returns false on error, so a path that cannot be checked counts
  // as gone.
  if (!std::filesystem::exists(choice.path, error)) {
    choice.kind = RecentChoice::Kind::Gone;
    settings_.removeRecentFile(choice.path);
    save();
    if (surroundings_.recentFilesChanged) surroundings_.recentFilesChanged(settings_.recentFiles());
  }
  return choice;
}

std::optional<WindowPlace> RememberedState::placeOf(RememberedWindow window) const {
  std::optional<WindowPlace> place;
  if (const auto kept = kept_.find(window); kept != kept_.end())
    place = kept->second;
  else
    place = settings_.windowPlace(nameOf(window));
  // A place kept this run wins over the file's even with no area, and then nothing is returned.
  if (!place || !hasArea(*place)) return std::nullopt;
  if (!surroundings_.workAreaFor) return place;
  return keepOnScreen(*place, surroundings_.workAreaFor(*place));
}

void RememberedState::keepPlace(RememberedWindow window, WindowPlace place) { kept_[window] = place; }

RestoredView RememberedState::restoredView() const {
  RestoredView view;
  if (auto speed = settings_.viewOption("playbackSpeed")) view.playbackSpeed = numberOf(*speed);
  if (auto smooth = settings_.viewOption("smoothScaling"); smooth && (*smooth == "0" || *smooth == "1"))
    view.smoothScaling = *smooth == "1";
  if (auto text = settings_.viewOption("background")) view.background = backgroundOf(*text);
  if (auto text = settings_.viewOption("onionSkin")) {
    // "1 2 3" restores onion skin on, with 2 frames before and 3 after.
    if (auto parts = numbersOf(*text, 3); parts && ((*parts)[0] == 0 || (*parts)[0] == 1))
      view.onionSkin = RestoredView::OnionSkin{(*parts)[0] == 1, (*parts)[1], (*parts)[2]};
  }
  return view;
}

void RememberedState::keepView(const ViewOptions& options, double playbackSpeed) {
  // Written with the stream's default six significant digits, so 1.2345678 is kept as 1.23457.
  settings_.setViewOption("playbackSpeed", textOf(playbackSpeed));
  settings_.setViewOption("smoothScaling", options.smoothScaling ? "1" : "0");
  settings_.setViewOption("background", backgroundText(options.background));
  settings_.setViewOption("onionSkin", std::string(options.onionSkin ? "1" : "0") + " " +
                                           std::to_string(options.framesBefore) + " " +
                                           std::to_string(options.framesAfter));
}

void RememberedState::store() {
  // A place of no area is not one to come back to: the file keeps the last.
  for (const auto& [window, place] : kept_)
    if (hasArea(place)) settings_.setWindowPlace(nameOf(window), place);
  save();
}

void RememberedState::save() {
  try {
    settings_.save(path_);
  } catch (const std::exception& e) {
    // Said once: the next save would only fail the same way.
    if (saveFailed_) return;
    saveFailed_ = true;
    warn(std::string("the settings cannot be saved: ") + e.what());
  }
}

void RememberedState::saveSoon() {
  if (!surroundings_.runSoon) {
    save();
    return;
  }
  // The queued save writes the settings as they are when it runs, so it covers this change too.
  if (savePending_) return;
  savePending_ = true;
  // The queued work holds this, so the object must outlive it. The flag is cleared before saving,
  // so a change made during the save queues another.
  surroundings_.runSoon([this] {
    savePending_ = false;
    save();
  });
}

}  // namespace qorl
