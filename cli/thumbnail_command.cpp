// `qorl-sprite thumbnail FILE OUT.png SIZE`: the first frame of the first
// animation, cut to what it shows and scaled to fit SIZE x SIZE (proportions
// kept, transparent where nothing is drawn), for file managers: the desktop
// thumbnailer entry calls it. The frame renderer draws it flat, in an
// off-screen context, GLX with a display, surfaceless EGL without one.
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <optional>
#include <system_error>

#include "cli/commands.h"
#include "pictures/frame_renderer.h"

namespace qorl::cli {
namespace {

constexpr int kLargestSide = pictures::kMaxShownPartSide;
// File managers wait on thumbnailers; a renderer that stops answering must
// not keep one waiting for ever.
constexpr unsigned kWatchdogSeconds = 60;

// Composed before the alarm is set: the handler may only write it out.
char g_watchdogMessage[96];
size_t g_watchdogLength = 0;

void watchdogExpired(int) {
  ssize_t ignored = write(STDERR_FILENO, g_watchdogMessage, g_watchdogLength);
  (void)ignored;
  _exit(kExitFailure);
}

void armWatchdog() {
  const int length = std::snprintf(g_watchdogMessage, sizeof g_watchdogMessage,
                                   "qorl-sprite thumbnail: gave up after %u seconds\n", kWatchdogSeconds);
  g_watchdogLength = length > 0 ? static_cast<size_t>(length) : 0;
  struct sigaction action {};
  action.sa_handler = watchdogExpired;
  sigaction(SIGALRM, &action, nullptr);
  alarm(kWatchdogSeconds);
}

int parseSize(const std::string& text, const Command& command) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > kLargestSide) {
    throw UsageError("qorl-sprite thumbnail: SIZE must be a whole number from 1 to " +
                     std::to_string(kLargestSide) + ", not \"" + text + "\"\nusage: qorl-sprite " +
                     command.name + " " + command.arguments);
  }
  return value;
}

// The shared picture writer replaces the file only with a complete picture,
// so a file manager never sees half a thumbnail.
void writeThumbnail(const pictures::Picture& picture, const std::string& path) {
  try {
    pictures::savePicture(path, picture);
  } catch (const pictures::PictureError& e) {
    throw CommandError(std::string("cannot write the thumbnail: ") + e.what());
  } catch (const std::system_error& e) {
    throw CommandError(e.what());  // names the file already
  }
}

}  // namespace

int runThumbnail(const Args& args) {
  const Command& command = findCommand("thumbnail");
  requireArguments(args, 3, command);
  const int side = parseSize(args[2], command);
  armWatchdog();
  Sprite sprite = loadDocument(args[0]);
  const List& animations = sprite.animations();
  if (animations.empty() || !animations[0].isList() || animations[0].asList().empty()) {
    throw CommandError(args[0] + ": the document has no frame to show");
  }
  std::optional<pictures::Picture> picture;
  try {
    picture = pictures::renderShownPart(sprite, 0, 0, side);
  } catch (const std::exception& e) {  // OffscreenGLError, a record the drawing refuses, ...
    throw CommandError(args[0] + ": cannot draw the thumbnail: " + e.what());
  }
  if (!picture) throw CommandError(args[0] + ": the first frame of the first animation shows nothing");
  writeThumbnail(*picture, args[1]);
  return kExitOk;
}

}  // namespace qorl::cli
