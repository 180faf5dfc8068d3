// What commands need from the program around the session: the questions a
// person answers (file names, numbers, choices, colours), the messages they
// read, and the parts that need the toolkit, the view or plugin code. The
// main window answers for the editor; scripts reach the same questions
// through the dialog answer queue. Every question may be cancelled
// (nothing); without a window every answer is Cancel and nothing is shown.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pluginhost/plugin_kinds.h"

namespace qorl {

class CommandHost {
 public:
  virtual ~CommandHost() = default;

  // ---- questions and messages -------------------------------------------
  virtual void showMessage(const std::string& /*text*/, const std::string& /*caption*/) {}
  virtual void setStatusText(const std::string& /*text*/) {}
  virtual std::optional<long> askNumber(const std::string& /*message*/, const std::string& /*caption*/,
                                        long /*value*/, long /*minimum*/, long /*maximum*/) {
    return std::nullopt;
  }
  // One of `choices`, by position.
  virtual std::optional<size_t> askChoice(const std::string& /*message*/, const std::string& /*caption*/,
                                          const std::vector<std::string>& /*choices*/) {
    return std::nullopt;
  }
  // File paths are file-system bytes.
  virtual std::optional<std::vector<std::string>> askOpenPaths(const std::string& /*message*/,
                                                               const std::string& /*wildcard*/,
                                                               bool /*multiple*/) {
    return std::nullopt;
  }
  virtual std::optional<std::string> askSavePath(const std::string& /*message*/,
                                                 const std::string& /*wildcard*/,
                                                 const std::string& /*defaultName*/) {
    return std::nullopt;
  }
  virtual std::optional<std::array<uint8_t, 3>> askColour(const std::array<uint8_t, 3>& /*initial*/) {
    return std::nullopt;
  }

  // ---- the view -----------------------------------------------------------
  // The view's zoom (the distance of its drawing plane) and height in pixels.
  virtual double viewZoom() const { return 0; }
  virtual int viewHeight() const { return 0; }
  virtual void setViewZoom(double /*zoom*/) {}
  virtual void showDisplayWindow() {}

  // ---- the window and plugins ---------------------------------------------
  // Closes the main window as its close button does (asking first).
  virtual void closeWindow() {}
  // Runs the plugin of `kind` the user picks by name.
  virtual void runChosenPlugin(plugins::PluginKind /*kind*/) {}
  virtual void repeatPlugin() {}
  virtual void reloadPlugins() {}
};

}  // namespace qorl
