// The main window answering what commands ask (session/command_host.h):
// its dialogs (answered from the dialog answer queue while answers are
// queued), its status bar, the view's zoom, and the plugins.
#pragma once

#include "session/command_host.h"

class qorlMainFrame;

namespace qorl::editor {

class EditorHost : public CommandHost {
 public:
  explicit EditorHost(qorlMainFrame& frame) : frame_(frame) {}

  void showMessage(const std::string& text, const std::string& caption) override;
  void setStatusText(const std::string& text) override;
  std::optional<long> askNumber(const std::string& message, const std::string& caption, long value,
                                long minimum, long maximum) override;
  std::optional<size_t> askChoice(const std::string& message, const std::string& caption,
                                  const std::vector<std::string>& choices) override;
  std::optional<std::vector<std::string>> askOpenPaths(const std::string& message,
                                                       const std::string& wildcard, bool multiple) override;
  std::optional<std::string> askSavePath(const std::string& message, const std::string& wildcard,
                                         const std::string& defaultName) override;
  std::optional<std::array<uint8_t, 3>> askColour(const std::array<uint8_t, 3>& initial) override;

  double viewZoom() const override;
  int viewHeight() const override;
  void setViewZoom(double zoom) override;
  void showDisplayWindow() override;

  void closeWindow() override;
  void runChosenPlugin(plugins::PluginKind kind) override;
  void repeatPlugin() override;
  void reloadPlugins() override;

 private:
  qorlMainFrame& frame_;
};

}  // namespace qorl::editor
