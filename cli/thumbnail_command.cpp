// `qorl-sprite thumbnail FILE OUT.png SIZE`: the first frame of the first
// animation, cut to what it shows and scaled to fit SIZE x SIZE (proportions
// kept, transparent where nothing is drawn), for file managers: the desktop
// thumbnailer entry calls it. It draws with the editor's own drawing code in
// an off-screen context, GLX with a display, surfaceless EGL without one.
#include <GL/gl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "cli/commands.h"
#include "pictures/picture_io.h"
#include "render/drawing.h"
#include "render/offscreen_gl.h"
#include "render/scene.h"

namespace qorl::cli {
namespace {

constexpr int kLargestSide = 2048;
// The first picture, of every quad, only finds what the frame shows; its
// size bounds how much transparent margin can be left around the result.
constexpr int kProbeSide = 512;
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

// Width and height of a `width` x `height` rectangle scaled to fit side x side.
std::pair<int, int> fitted(double width, double height, int side) {
  const double scale = side / std::max(width, height);
  return {std::clamp(static_cast<int>(std::lround(width * scale)), 1, side),
          std::clamp(static_cast<int>(std::lround(height * scale)), 1, side)};
}

struct Picture {
  std::vector<uint8_t> rgba;  // rows bottom first
  int width = 0;
  int height = 0;
};

// The view blends alpha like colour, so over its clear colour a subframe of
// alpha a leaves a * a. A thumbnail is laid over whatever the file manager
// shows, so it keeps true coverage instead: alpha accumulates as "over",
// which leaves the colour premultiplied, undone after reading. False when
// the GL lacks the separate blend (then the view's blending stays).
bool blendForCoverage(const OffscreenGL& gl) {
  using BlendFuncSeparate = void (*)(GLenum, GLenum, GLenum, GLenum);
  const auto separate = reinterpret_cast<BlendFuncSeparate>(gl.lookup("glBlendFuncSeparate"));
  if (!separate) return false;
  separate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  return true;
}

void unpremultiply(std::vector<uint8_t>& rgba) {
  for (size_t i = 0; i < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    if (a == 0 || a == 255) continue;
    for (size_t c = i; c < i + 3; ++c)
      rgba[c] = static_cast<uint8_t>(std::min(255u, (rgba[c] * 255u + a / 2) / a));
  }
}

// Draws frame 1 of animation 1 so that `area` fills a width x height
// viewport, and reads that corner of the buffer back.
Picture drawFirstFrame(const Sprite& sprite, OffscreenGL& gl, const SceneRect& area, int width, int height,
                       bool premultiplied) {
  glViewport(0, 0, width, height);
  beginFlatPicture(area);
  draw(sprite, 0, 0);
  const std::vector<uint8_t> all = gl.readPixels();
  Picture picture{std::vector<uint8_t>(static_cast<size_t>(width) * height * 4), width, height};
  for (int row = 0; row < height; ++row) {
    std::memcpy(&picture.rgba[static_cast<size_t>(row) * width * 4],
                &all[static_cast<size_t>(row) * gl.width() * 4], static_cast<size_t>(width) * 4);
  }
  if (premultiplied) unpremultiply(picture.rgba);
  return picture;
}

Picture renderThumbnail(Sprite& sprite, const std::string& path, int side) {
  OffscreenGL gl(std::max(side, kProbeSide), std::max(side, kProbeSide));
  initSceneGL();
  struct Textures {
    Sprite& sprite;
    ~Textures() { releaseDrawing(sprite); }
  } textures{sprite};
  initDrawing(sprite);
  const bool premultiplied = blendForCoverage(gl);

  const std::optional<SceneRect> quads = frameBounds(sprite, 0, 0);
  const std::string nothing = path + ": the first frame of the first animation shows nothing";
  if (!quads) throw CommandError(nothing);
  const double quadsWidth = quads->right - quads->left, quadsHeight = quads->top - quads->bottom;
  const auto [probeWidth, probeHeight] = fitted(quadsWidth, quadsHeight, kProbeSide);
  const Picture probe = drawFirstFrame(sprite, gl, *quads, probeWidth, probeHeight, premultiplied);

  // The probe's pixels that are not fully transparent, widened to whole
  // probe pixels, are the part of the plane the thumbnail shows.
  int x0 = probeWidth, y0 = probeHeight, x1 = -1, y1 = -1;
  for (int y = 0; y < probeHeight; ++y) {
    for (int x = 0; x < probeWidth; ++x) {
      if (probe.rgba[(static_cast<size_t>(y) * probeWidth + x) * 4 + 3] == 0) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x);
      y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) throw CommandError(nothing);
  const double unitX = quadsWidth / probeWidth, unitY = quadsHeight / probeHeight;
  const SceneRect shown{quads->left + x0 * unitX, quads->bottom + y0 * unitY, quads->left + (x1 + 1) * unitX,
                        quads->bottom + (y1 + 1) * unitY};
  const auto [width, height] = fitted(shown.right - shown.left, shown.top - shown.bottom, side);
  return drawFirstFrame(sprite, gl, shown, width, height, premultiplied);
}

// The shared picture writer replaces the file only with a complete picture,
// so a file manager never sees half a thumbnail.
void writeThumbnail(const Picture& picture, const std::string& path) {
  try {
    pictures::savePicture(
        path, {picture.width, picture.height, std::string(picture.rgba.begin(), picture.rgba.end())});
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
  Picture picture;
  try {
    picture = renderThumbnail(sprite, args[0], side);
  } catch (const CommandError&) {
    throw;
  } catch (const std::exception& e) {  // OffscreenGLError, a record the drawing refuses, ...
    throw CommandError(args[0] + ": cannot draw the thumbnail: " + e.what());
  }
  writeThumbnail(picture, args[1]);
  return kExitOk;
}

}  // namespace qorl::cli
