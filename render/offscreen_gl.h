// An OpenGL context that draws into an off-screen framebuffer, for rendering
// frames without a window (the `render` and `thumbnail` commands, tests and
// benchmarks). With an X display (Xvfb is enough) it is a GLX context; without
// one, a surfaceless EGL context (Mesa), so that no window system is needed.
// It is never used by the editor, whose view owns its own context.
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
  // An RGBA pixel buffer of the given size with its own context, made
  // current: 8 bits per channel, or 32-bit floats when `floatColour` is set
  // (for exact arithmetic on what was drawn). Throws OffscreenGLError when
  // neither an X display nor a surfaceless EGL renderer is there, when there
  // is no suitable configuration, or when the size is beyond what the
  // renderer allows.
  OffscreenGL(int width, int height, bool floatColour = false);
  ~OffscreenGL();
  OffscreenGL(const OffscreenGL&) = delete;
  OffscreenGL& operator=(const OffscreenGL&) = delete;

  void makeCurrent();
  // The address of a GL function beyond 1.1 for this context, or null.
  void* lookup(const char* name) const;
  int width() const { return width_; }
  int height() const { return height_; }

  // The whole buffer as RGBA bytes, bottom row first (OpenGL's order).
  std::vector<uint8_t> readPixels() const;
  // The same as floats from 0 to 1, four per pixel; of the whole buffer,
  // or of its width x height lower-left corner (clamped to the buffer).
  std::vector<float> readFloatPixels() const;
  std::vector<float> readFloatPixels(int width, int height) const;

 private:
  void createGLXContext();
  void createSurfacelessContext();
  void deleteFramebuffer();
  void destroy();

  struct Impl;
  Impl* impl_;
  int width_;
  int height_;
};

}  // namespace qorl
