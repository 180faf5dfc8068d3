/*
 * Answers each command-host request by forwarding it to the main window. Dialogs go to the shared
 * dialog functions with the frame as their parent, so queued dialog answers apply to them. Status
 * text, zoom and the display window go to the frame and its view. Plugin requests go to the plugin
 * command functions.
 */
#include "editor/editor_host.h"

#include "editor/dialogs.h"
#include "editor/mainframe.h"
#include "editor/plugin_commands.h"

namespace qorl::editor {

void EditorHost::showMessage(const std::string& text, const std::string& caption) {
  editor::showMessage(&frame_, text, caption);
}

// Without a field number this writes field 0, the message field, not the document field. The text
// is taken as UTF-8.
void EditorHost::setStatusText(const std::string& text) { frame_.SetStatusText(wxString::FromUTF8(text)); }

std::optional<long> EditorHost::askNumber(const std::string& message, const std::string& caption, long value,
                                          long minimum, long maximum) {
  return editor::askNumber(&frame_, message, caption, value, minimum, maximum);
}

std::optional<size_t> EditorHost::askChoice(const std::string& message, const std::string& caption,
                                            const std::vector<std::string>& choices) {
  return editor::askChoice(&frame_, message, caption, choices);
}

std::optional<std::vector<std::string>> EditorHost::askOpenPaths(const std::string& message,
                                                                 const std::string& wildcard, bool multiple) {
  return editor::askOpenPaths(&frame_, message, wildcard, multiple);
}

std::optional<std::string> EditorHost::askSavePath(const std::string& message, const std::string& wildcard,
                                                   const std::string& defaultName) {
  return editor::askSavePath(&frame_, message, wildcard, defaultName);
}

std::optional<std::array<uint8_t, 3>> EditorHost::askColour(const std::array<uint8_t, 3>& initial) {
  return editor::askColour(&frame_, initial);
}

// The zoom is read straight from the view's field, while setting it goes through the frame.
double EditorHost::viewZoom() const { return frame_.glcanvas->zoom; }
// The view's client height, in pixels.
int EditorHost::viewHeight() const { return frame_.glcanvas->GetClientSize().y; }
void EditorHost::setViewZoom(double zoom) { frame_.setViewZoom(zoom); }
void EditorHost::showDisplayWindow() { frame_.showDisplayWindow(true); }

// Close(false) lets the close be vetoed, so the frame's close handler can still ask before unsaved
// changes are discarded.
void EditorHost::closeWindow() { frame_.Close(false); }
void EditorHost::runChosenPlugin(plugins::PluginKind kind) { editor::runChosenPlugin(frame_, kind); }
void EditorHost::repeatPlugin() { editor::repeatPlugin(frame_); }
void EditorHost::reloadPlugins() { editor::reloadPlugins(frame_); }

}  // namespace qorl::editor
