// An OpenGL context that draws into an off-screen GLX pixel buffer, for
// rendering frames without a window (the `render` command, tests and
// benchmarks). It needs an X display (Xvfb is enough) but no window manager,
// and is never used by the editor, whose view owns its own context.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace qorl {

class OffscreenGLError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OffscreenGL {
 public:
  // An RGBA (8 bits per channel) pixel buffer of the given size with its own
  // context, made current. Throws OffscreenGLError when there is no display,
  // no suitable configuration, or the size is beyond what the server allows.
  OffscreenGL(int width, int height);
  ~OffscreenGL();
  OffscreenGL(const OffscreenGL&) = delete;
  OffscreenGL& operator=(const OffscreenGL&) = delete;

  void makeCurrent();
  int width() const { return width_; }
  int height() const { return height_; }

  // The whole buffer as RGBA bytes, bottom row first (OpenGL's order).
  std::vector<uint8_t> readPixels() const;

 private:
  void destroy();

  struct Impl;
  Impl* impl_;
  int width_;
  int height_;
};

}  // namespace qorl
