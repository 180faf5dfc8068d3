/*
 * Runs the render command. It parses its own options, reads the document and, with --scale,
 * replaces the geometry with one worked out from the frames' extent. It then draws one frame to
 * -o, or every frame of every animation into --all. A UsageError gives exit status 2 followed by
 * kRenderUsage; any other exception is printed after kPrefix and gives 1. In --all mode a failed
 * frame is reported and the others are still written.
 */
#include "cli/render.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "cli/frame_options.h"
#include "format/sprite_file.h"
#include "model/sprite.h"
#include "pictures/animation_names.h"
#include "pictures/frame_renderer.h"
#include "render/offscreen_gl.h"

namespace qorl::cli {

// Printed after every usage error from parseOptions.
const char* const kRenderUsage =
    "usage: qorl-sprite render FILE -o OUT.png [--anim N|NAME] [--frame N] [--size WxH] [--zoom Z]\n"
    "                          [--scale S] [--filter nearest|linear]\n"
    "       qorl-sprite render FILE --all DIR [--size WxH] [--zoom Z] [--scale S] [--filter nearest|linear]\n"
    "Draws frames as the editor's view shows them (animations and frames count from 1;\n"
    "default size 400x400, zoom 10, linear filtering). --zoom is the view's zoom (the\n"
    "distance of the drawing plane), not a scale; --scale S draws S times actual size, the\n"
    "frames' extent deciding the size. --all writes every frame of every animation to DIR.\n"
    "--filter nearest keeps scaled pixels square.\n";

namespace {

constexpr const char* kPrefix = "qorl-sprite render: ";

// Marks render failures; renderAll catches only this type for each frame, so any other exception
// ends the whole run.
class RenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The *Given flags record which options appeared, so the checks after parsing and applyScale can
// tell a given value from a default.
struct RenderOptions {
  std::string input;
  std::string output;
  std::string allDir;
  // The default "1" selects the first animation.
  std::string anim = "1";  // a number from 1 or a name
  int64_t frame = 1;
  std::optional<double> scale;
  bool sizeOrZoomGiven = false;
  bool filterGiven = false;
  bool animGiven = false;
  bool frameGiven = false;
  pictures::FrameGeometry geometry;  // the view's start: 400x400, zoom 10
};

// Unlike parseArgs, a repeated option silently overwrites the earlier one, "-o" and "--output" are
// the same option, and a lone "-" is taken as the document. Checks that involve several options
// run after the loop, so their order on the line does not matter.
RenderOptions parseOptions(const std::vector<std::string>& args) {
  RenderOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Throws if the option is the last word; otherwise it advances i past the value, so the loop
    // never reads that value as a word.
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "-o" || a == "--output") {
      o.output = value();
    } else if (a == "--all") {
      o.allDir = value();
    } else if (a == "--anim") {
      // Only the range of a numeric --anim is checked here; findAnimation resolves the text once
      // the document is loaded.
      o.anim = value();
      o.animGiven = true;
      // A number counts from 1; anything else is an animation's name.
      if (!o.anim.empty() && o.anim.find_first_not_of("-+0123456789") == std::string::npos)
        parseWholeNumber(a, o.anim, 1, INT64_MAX);
    } else if (a == "--frame") {
      o.frame = parseWholeNumber(a, value(), 1, INT64_MAX);
      o.frameGiven = true;
    } else if (a == "--zoom") {
      o.geometry.zoom = parseZoom(value());
      o.sizeOrZoomGiven = true;
    } else if (a == "--scale") {
      o.scale = parseScale(value());
    } else if (a == "--filter") {
      o.geometry.filter = parseFilter(value());
      o.filterGiven = true;
    } else if (a == "--size") {
      o.sizeOrZoomGiven = true;
      const FrameSize size = parseFrameSize(value());
      o.geometry.width = size.width;
      o.geometry.height = size.height;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      throw UsageError("unknown option " + a);
    } else if (o.input.empty()) {
      o.input = a;
    } else {
      throw UsageError("more than one document given (\"" + o.input + "\" and \"" + a + "\")");
    }
  }
  if (o.input.empty()) throw UsageError("no document given");
  if (o.scale && o.sizeOrZoomGiven)
    throw UsageError("--scale sets the size and zoom: leave out --size and --zoom");
  // Exactly one of -o and --all must be given: both empty and both set are errors.
  if (o.output.empty() == o.allDir.empty()) throw UsageError("give either -o OUT.png or --all DIR");
  if (!o.allDir.empty() && (o.animGiven || o.frameGiven)) {
    throw UsageError("--all draws every frame; leave out --anim and --frame");
  }
  return o;
}

// Digits of n, for numbered file names that sort in order.
int digits(size_t n) {
  // Example: digits(9) and digits(0) are 1, and digits(10) is 2.
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

// Example: padded(7, 3) gives "007"; a number already as wide as `width` or wider is left as it
// is.
std::string padded(size_t n, int width) {
  std::string s = std::to_string(n);
  return std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(s.size()))), '0') + s;
}

// Wraps FrameRenderer so that failures in set-up and in each frame both surface as RenderError.
// renderAll builds one Renderer and reuses it for every frame.
class Renderer {
 public:
  Renderer(const Sprite& sprite, const RenderOptions& o) : renderer_(makeRenderer(sprite, o.geometry)) {}

  // Draws animation `a`, frame `f` (0-based) and writes it to `path`.
  void renderFrame(int64_t a, int64_t f, const std::string& path) {
    try {
      pictures::savePicture(path, renderer_.render(a, f));
    } catch (const pictures::PictureError& e) {
      throw RenderError(e.what());
    } catch (const std::system_error& e) {
      throw RenderError(e.what());
    }
  }

 private:
  // Static so that it can run in the member initializer; a SpriteError while setting up textures
  // becomes a RenderError.
  static pictures::FrameRenderer makeRenderer(const Sprite& sprite, const pictures::FrameGeometry& geometry) {
    try {
      return pictures::FrameRenderer(sprite, geometry);
    } catch (const SpriteError& e) {
      throw RenderError(std::string("cannot set up the document's textures: ") + e.what());
    }
  }
  pictures::FrameRenderer renderer_;
};

// Any exception while reading the animation list becomes a RenderError, and the caller gets a
// reference into the sprite.
const List& animationsOf(const Sprite& sprite) {
  try {
    return sprite.animations();
  } catch (const std::exception& e) {
    throw RenderError(e.what());
  }
}

// Checks that the entry is a list before counting it, so a malformed animation becomes a
// RenderError that gives its number from 1.
size_t frameCount(const List& animations, size_t a) {
  if (!animations[a].isList())
    throw RenderError("animation " + std::to_string(a + 1) + " is not a list of frames");
  return animations[a].asList().size();
}

// The checks come before the Renderer is built, so a missing animation or frame is reported before
// rendering is set up. Example: --anim 2 --frame 5 on an animation of 3 frames gives "animation 2
// has no frame 5: it has 3". o.frame is at least 1, so o.frame - 1 is the 0-based frame.
int renderOne(Sprite& sprite, const RenderOptions& o) {
  const List& animations = animationsOf(sprite);
  const std::optional<int64_t> anim = pictures::findAnimation(sprite, o.anim);
  if (!anim) {
    throw RenderError("there is no animation " + o.anim + ": the document has " +
                      std::to_string(animations.size()));
  }
  const size_t frames = frameCount(animations, static_cast<size_t>(*anim));
  if (o.frame > static_cast<int64_t>(frames)) {
    throw RenderError("animation " + std::to_string(*anim + 1) + " has no frame " + std::to_string(o.frame) +
                      ": it has " + std::to_string(frames));
  }
  Renderer renderer(sprite, o);
  renderer.renderFrame(*anim, o.frame - 1, o.output);
  return 0;
}

// --scale: the frames' size at that scale, as `sheet` fits its cells.
void applyScale(const Sprite& sprite, RenderOptions& o) {
  if (!o.scale) return;
  // scaledFrames replaces the whole geometry, filter included. The filter saved here is put back
  // only when --filter was given; otherwise the filter from scaledFrames stands.
  const TextureFilter filter = o.geometry.filter;
  try {
    o.geometry = pictures::scaledFrames(sprite, *o.scale);
  } catch (const pictures::PictureError& e) {
    throw RenderError(e.what());
  }
  if (o.filterGiven) o.geometry.filter = filter;
}

// All frame counts are read first, so the largest one sets a common width for every frame number.
// Example: 12 animations with at most 150 frames give names like anim03_frame007.png. Returns 1 if
// any frame failed and 0 otherwise; the number written is printed either way.
int renderAll(Sprite& sprite, const RenderOptions& o, std::ostream& out, std::ostream& err) {
  const List& animations = animationsOf(sprite);
  if (animations.empty()) throw RenderError("the document has no animations");
  size_t mostFrames = 0;
  for (size_t a = 0; a < animations.size(); ++a) mostFrames = std::max(mostFrames, frameCount(animations, a));
  std::error_code ec;
  // The error_code form does not throw, and an existing directory is no error; the is_directory
  // test catches a path that exists but is not a directory.
  std::filesystem::create_directories(o.allDir, ec);
  if (ec || !std::filesystem::is_directory(o.allDir)) {
    throw RenderError("cannot make the directory " + o.allDir + (ec ? ": " + ec.message() : std::string()));
  }
  Renderer renderer(sprite, o);
  size_t written = 0, failed = 0;
  const int animDigits = digits(animations.size()), frameDigits = digits(mostFrames);
  for (size_t a = 0; a < animations.size(); ++a) {
    const size_t frames = frameCount(animations, a);
    for (size_t f = 0; f < frames; ++f) {
      const std::string name =
          "anim" + padded(a + 1, animDigits) + "_frame" + padded(f + 1, frameDigits) + ".png";
      try {
        renderer.renderFrame(static_cast<int64_t>(a), static_cast<int64_t>(f),
                             (std::filesystem::path(o.allDir) / name).string());
        ++written;
      } catch (const RenderError& e) {
        // The other frames are still worth having; the status says not all are.
        err << kPrefix << e.what() << "\n";
        ++failed;
      }
    }
  }
  out << written << " frame" << (written == 1 ? "" : "s") << " written to " << o.allDir << "\n";
  return failed ? 1 : 0;
}

}  // namespace

// Usage errors give 2 with the usage text; every failure after parsing gives 1.
int renderCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  RenderOptions options;
  try {
    options = parseOptions(args);
  } catch (const UsageError& e) {
    err << kPrefix << e.what() << "\n" << kRenderUsage;
    return 2;
  }
  try {
    Sprite sprite;
    try {
      sprite = readSpriteFile(options.input);
    } catch (const std::exception& e) {
      throw RenderError(std::string("cannot read the document: ") + e.what());
    }
    // applyScale needs the loaded document, so it runs after reading and before either mode builds
    // its Renderer.
    applyScale(sprite, options);
    return options.allDir.empty() ? renderOne(sprite, options) : renderAll(sprite, options, out, err);
  } catch (const std::exception& e) {  // RenderError, OffscreenGLError, ...
    err << kPrefix << e.what() << "\n";
  }
  return 1;
}

// Binds the command to the process's standard output and standard error.
int runRender(const std::vector<std::string>& args) { return renderCommand(args, std::cout, std::cerr); }

}  // namespace qorl::cli
