/*
 * Reads and writes the editor's settings file, one "key value" line per setting. load splits each
 * line into space-separated words with word() and number(), and unescapes free-text values into
 * three members: the recent list, the window places and the view options. If any line fails, it
 * returns fresh defaults. text() builds the same lines back from those members, escaping values.
 * save writes them through an atomic writer. keepOnScreen is a separate helper that fits a stored
 * window place onto a screen rectangle.
 */
#include "session/settings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "format/atomic_file.h"
#include "format/regular_file.h"
#include "platform/user_folders.h"

namespace qorl {

namespace {

// A settings file is a few hundred bytes; anything this large is not one.
constexpr uint64_t kMaxSettingsBytes = 1 << 20;

// Only backslash and line break are escaped. Spaces stay, because a value always takes the rest of
// its line.
std::string escaped(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string unescaped(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      out += value[i];
      continue;
    }
    if (++i == value.size()) throw std::invalid_argument("a value ends with a lone backslash");
    if (value[i] == 'n')
      out += '\n';
    else if (value[i] == '\\')
      out += '\\';
    else
      throw std::invalid_argument(std::string("unknown escape \\") + value[i]);
  }
  return out;
}

// The next space-separated word of `line` from `at` (which moves past it).
std::string word(const std::string& line, size_t& at) {
  // find gives npos at the end, and the min turns that into the line's length. For example, in
  // "window main 1 2 3 4" with at 0, the result is "window" and at becomes 7. Two spaces in a row,
  // or a missing word, give an empty word, which throws.
  const size_t end = std::min(line.find(' ', at), line.size());
  std::string w = line.substr(at, end - at);
  at = end < line.size() ? end + 1 : end;
  if (w.empty()) throw std::invalid_argument("a line misses a part: " + line);
  return w;
}

int number(const std::string& text) {
  size_t used = 0;
  // std::stol throws on text that does not start with a number. used rejects trailing characters
  // such as "12x". The ±1000000 bound keeps the value inside int.
  const long v = std::stol(text, &used);
  if (used != text.size() || v < -1000000 || v > 1000000) throw std::invalid_argument("not a place: " + text);
  return static_cast<int>(v);
}

}  // namespace

WindowPlace keepOnScreen(WindowPlace place, WindowPlace screen) {
  // The size is clamped first, to between 1 and the screen's size, so that the position's upper
  // bound is not below the screen's edge. For example, x 1800 and width 400 on a screen at 0 that
  // is 1920 wide gives x 1520.
  place.width = std::clamp(place.width, 1, std::max(screen.width, 1));
  place.height = std::clamp(place.height, 1, std::max(screen.height, 1));
  place.x = std::clamp(place.x, screen.x, screen.x + screen.width - place.width);
  place.y = std::clamp(place.y, screen.y, screen.y + screen.height - place.height);
  return place;
}

std::string EditorSettings::defaultPath() {
  return platform::qorl_user_path(platform::UserFolder::config, "settings");
}

EditorSettings EditorSettings::load(const std::string& path, std::string* problem) {
  EditorSettings settings;
  std::error_code missing;
  // A missing path gives the defaults without a problem message, and so does a path whose status
  // cannot be read, since exists() is then false.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, missing))) return settings;
  try {
    std::istringstream lines(readRegularFile(path, kMaxSettingsBytes));
    std::string line;
    while (std::getline(lines, line)) {
      if (line.empty() || line[0] == '#') continue;
      size_t at = 0;
      const std::string key = word(line, at);
      if (key == "recent") {
        // The path is the rest of the line, spaces included. Entries beyond kMaxRecentFiles are
        // dropped without counting as an error.
        const std::string file = unescaped(line.substr(at));
        if (file.empty()) throw std::invalid_argument("an empty recent file");
        if (settings.recent_.size() < kMaxRecentFiles) settings.recent_.push_back(file);
      } else if (key == "window") {
        const std::string name = word(line, at);
        WindowPlace place;
        place.x = number(word(line, at));
        place.y = number(word(line, at));
        place.width = number(word(line, at));
        place.height = number(word(line, at));
        // Exactly four numbers must follow the name, with nothing after them, and the size must be
        // positive. A later line with the same name replaces an earlier one.
        if (at != line.size() || place.width < 1 || place.height < 1)
          throw std::invalid_argument("not a window place: " + line);
        settings.windows_[name] = place;
      } else if (key == "view") {
        const std::string name = word(line, at);
        // The value may be empty when nothing follows the name.
        settings.view_[name] = unescaped(line.substr(at));
      }  // keys of later versions are skipped
    }
  } catch (const std::exception& e) {
    // Anything read before the failing line is discarded as well: the result is always complete
    // defaults, never a partial set.
    if (problem) *problem = "The settings in " + path + " were ignored: " + e.what();
    return EditorSettings();
  }
  return settings;
}

std::string EditorSettings::text() const {
  // The header starts with '#', so load skips it. Both maps are written in name order.
  std::string out = "# qorl settings, rewritten by the editor\n";
  for (const std::string& file : recent_) out += "recent " + escaped(file) + "\n";
  for (const auto& [name, p] : windows_)
    out += "window " + name + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " " +
           std::to_string(p.width) + " " + std::to_string(p.height) + "\n";
  for (const auto& [name, value] : view_) out += "view " + name + " " + escaped(value) + "\n";
  return out;
}

void EditorSettings::save(const std::string& path) const {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  if (error) throw std::system_error(error, "cannot make the folder of " + path);
  const std::string contents = text();
  AtomicFileWriter writer(path);
  writer.write(contents.data(), contents.size());
  writer.commit();
}

void EditorSettings::addRecentFile(const std::string& path) {
  // Removing first moves an already listed path to the front instead of listing it twice. For
  // example, adding a path that is third leaves the count unchanged, while adding a new path to a
  // full list drops the oldest.
  removeRecentFile(path);
  recent_.insert(recent_.begin(), path);
  if (recent_.size() > kMaxRecentFiles) recent_.resize(kMaxRecentFiles);
}

void EditorSettings::removeRecentFile(const std::string& path) {
  recent_.erase(std::remove(recent_.begin(), recent_.end(), path), recent_.end());
}

std::optional<WindowPlace> EditorSettings::windowPlace(const std::string& window) const {
  const auto found = windows_.find(window);
  if (found == windows_.end()) return std::nullopt;
  return found->second;
}

void EditorSettings::setWindowPlace(const std::string& window, WindowPlace place) {
  // Names are written unescaped and read back with word(), so they must be one word without a
  // space, line break or backslash.
  if (window.empty() || window.find_first_of(" \n\\") != std::string::npos)
    throw std::invalid_argument("a window name is one word");
  windows_[window] = place;
}

std::optional<std::string> EditorSettings::viewOption(const std::string& name) const {
  const auto found = view_.find(name);
  if (found == view_.end()) return std::nullopt;
  return found->second;
}

void EditorSettings::setViewOption(const std::string& name, const std::string& value) {
  // The same rule as for window names. Values, by contrast, are escaped, so they may hold any
  // text.
  if (name.empty() || name.find_first_of(" \n\\") != std::string::npos)
    throw std::invalid_argument("a view option's name is one word");
  view_[name] = value;
}

}  // namespace qorl
