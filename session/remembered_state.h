// What the editor remembers between runs, and what it decides about it,
// apart from the windows: the settings file (read at start, written when
// File > Open Recent changes and when the main window closes), Open
// Recent's documents (absolute, newest first, a gone one taken off when
// chosen), the windows' places (given back inside the work area of their
// screen) and the view's options as the file keeps them. A settings file that
// cannot be read is ignored with one warning; one that cannot be written
// costs the memory, never work, and is warned about once.
//
// The toolkit's side (rectangles, screens, the menu) is
// editor/remembered_windows.h.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "render/view_background.h"
#include "session/settings.h"
#include "session/view_options.h"

namespace qorl {

// The windows whose places are remembered.
enum class RememberedWindow { Main, Display, ImageList };

// The view's options as a settings file gives them back: each one only when
// its value is one this version can read (a value edited by hand, or from a
// later version, leaves its option as it is). Whether a value is in range
// (a playback speed, a number of onion frames) is for the setters to say.
struct RestoredView {
  struct OnionSkin {
    bool on = false;
    int before = 0;
    int after = 0;
  };
  std::optional<double> playbackSpeed;
  std::optional<bool> smoothScaling;
  std::optional<ViewBackground> background;
  std::optional<OnionSkin> onionSkin;
};

// Open Recent's entry as chosen: a document to open, one that is gone (now
// taken off the list, which is saved), or no entry at all.
struct RecentChoice {
  enum class Kind { None, Open, Gone };
  Kind kind = Kind::None;
  std::string path;
};

class RememberedState {
 public:
  // What the remembered state asks of the program around it; each may be
  // left empty.
  struct Surroundings {
    // Runs `work` once the events of the moment are handled, so that a slow
    // disk never holds up the document being shown (empty: at once).
    std::function<void(std::function<void()> work)> runSoon;
    // The work area of the screen that `place` is on (empty: places are
    // given back as they were kept).
    std::function<WindowPlace(const WindowPlace& place)> workAreaFor;
    // Told Open Recent's documents after they changed.
    std::function<void(const std::vector<std::string>& files)> recentFilesChanged;
    // One line about the settings file (empty: standard error, "qorl: "
    // first).
    std::function<void(const std::string& line)> warn;
  };

  // Reads the settings in `path` (EditorSettings::defaultPath() for the
  // editor); a file that cannot be read is warned about and gives nothing.
  RememberedState(std::string path, Surroundings surroundings);
  // The pending save and the surroundings hold this object's address.
  RememberedState(const RememberedState&) = delete;
  RememberedState& operator=(const RememberedState&) = delete;

  // ---- File > Open Recent -------------------------------------------------
  const std::vector<std::string>& recentFiles() const { return settings_.recentFiles(); }
  // The document's file goes first in Open Recent, made absolute, and is
  // written soon. The same path as last time does nothing, as does the
  // head of the list opened again; an empty path (no document) neither.
  void rememberDocument(const std::string& path);
  // Open Recent's entry `index`: a gone document is taken off the list and
  // the file written at once.
  RecentChoice chooseRecent(size_t index);

  // ---- the windows' places ------------------------------------------------
  // Where `window` goes back to: the place kept this run, else the one
  // remembered, moved (and when larger, shrunk) into the work area of its
  // screen; nothing for none or a place of no area.
  std::optional<WindowPlace> placeOf(RememberedWindow window) const;
  // The place `window` has now, for placeOf and the file (written by store).
  void keepPlace(RememberedWindow window, WindowPlace place);

  // ---- the view's options -------------------------------------------------
  RestoredView restoredView() const;
  // The options as they are now, for the file (written by store or save).
  void keepView(const ViewOptions& options, double playbackSpeed);

  // ---- the file -------------------------------------------------------------
  // The kept places into the settings, then the file written (on close).
  void store();
  // Writes the file now; a failure is warned about the first time only.
  void save();
  const EditorSettings& settings() const { return settings_; }

 private:
  void saveSoon();
  void warn(const std::string& line) const;

  std::string path_;
  Surroundings surroundings_;
  EditorSettings settings_;
  std::map<RememberedWindow, WindowPlace> kept_;
  std::string rememberedPath_;  // the document file last put in Open Recent
  bool saveFailed_ = false;
  bool savePending_ = false;
};

}  // namespace qorl
