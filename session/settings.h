// What the editor remembers between runs: the documents opened last (File >
// Open Recent), where its windows were, and the view's options. One small
// text file, $XDG_CONFIG_HOME/qorl/settings (~/.config/qorl/settings when
// the variable is unset or not absolute), replaced whole on every save. No
// toolkit: the window turns these into menus and window places.
//
// The file holds one setting a line, "key value", values escaped so that
// any path fits on its line (\\ for a backslash, \n for a line break):
//   recent /home/ann/walk.sprite        newest first, at most 9
//   window main 50 50 420 400           x y width height
//   view smoothScaling 0
// Keys this version does not know are skipped; a line that cannot be read
// makes the whole file count as broken.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qorl {

struct WindowPlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowPlace& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

// `place` moved (and, when larger, shrunk) so that it lies within `screen`.
WindowPlace keepOnScreen(WindowPlace place, WindowPlace screen);

class EditorSettings {
 public:
  static constexpr size_t kMaxRecentFiles = 9;

  // The settings file's path from the environment (XDG_CONFIG_HOME, HOME;
  // platform/user_folders.h), or "" without either: nothing is read, and
  // save() fails.
  static std::string defaultPath();

  // The settings in `path`. A missing file gives the defaults; a file that
  // cannot be read or is broken gives the defaults too, with `problem` (when
  // given) saying why in one line.
  static EditorSettings load(const std::string& path, std::string* problem = nullptr);
  // Writes the file (and its folder) atomically; throws std::system_error
  // when it cannot.
  void save(const std::string& path) const;

  // Newest first.
  const std::vector<std::string>& recentFiles() const { return recent_; }
  // Puts `path` first (once), keeping at most kMaxRecentFiles.
  void addRecentFile(const std::string& path);
  void removeRecentFile(const std::string& path);

  std::optional<WindowPlace> windowPlace(const std::string& window) const;
  void setWindowPlace(const std::string& window, WindowPlace place);

  // View options by name ("smoothScaling", "background", ...).
  std::optional<std::string> viewOption(const std::string& name) const;
  void setViewOption(const std::string& name, const std::string& value);

  std::string text() const;  // the file's contents

 private:
  std::vector<std::string> recent_;
  std::map<std::string, WindowPlace> windows_;
  std::map<std::string, std::string> view_;
};

}  // namespace qorl
