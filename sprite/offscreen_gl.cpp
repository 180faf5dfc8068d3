/*
 * Makes a GL context with no window on an X display and gives it a framebuffer object of the
 * requested size to draw into and read back. The constructor gets the process-wide display, checks
 * for GLX 1.3, creates a 1x1 pbuffer and a context under an X error trap, loads the framebuffer
 * entry points, checks the size against the GL limits, then attaches an RGBA8 colour and a 16-bit
 * depth renderbuffer. Any failure on the way runs destroy(), which the destructor also calls and
 * which tears down only what was made. makeCurrent rebinds both the context and the framebuffer;
 * readPixels makes nothing current itself, so it reads from whichever context is current.
 */
#include "sprite/offscreen_gl.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace qorl {

namespace {

// X reports a failed pbuffer or context creation asynchronously through the
// error handler, whose default ends the process; collect it instead.
int g_xErrorCode = 0;
int recordXError(Display*, XErrorEvent* event) {
  // Only records the code; returning normally lets Xlib carry on instead of ending the process.
  g_xErrorCode = event->error_code;
  return 0;
}

class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display) : display_(display) {
    // Syncing before clearing the code keeps errors from earlier requests from being charged to
    // the calls made under the trap.
    XSync(display_, False);
    g_xErrorCode = 0;
    // The handler is process-wide and the code global; the destructor puts the earlier handler
    // back.
    previous_ = XSetErrorHandler(recordXError);
  }
  ~XErrorTrap() { XSetErrorHandler(previous_); }
  // Waits for the server's answer to everything sent so far.
  int errorCode() {
    // Without this sync, an error for a request still in flight could arrive after the check and
    // be missed.
    XSync(display_, False);
    return g_xErrorCode;
  }

 private:
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*);
};

// One connection for the whole process, opened with a few tries: a busy
// virtual X server (several test runs sharing a machine) now and then drops
// a connection while it is being set up, and GLX keeps per-connection state
// that is cheap to keep and costly to rebuild.
Display* openDisplay() {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (Display* display = XOpenDisplay(nullptr)) return display;
    // With no DISPLAY set, retrying cannot help, so the loop stops after the first failure.
    // Otherwise the waits grow by 20 ms a try, 1.1 s in all when all ten tries fail.
    if (!std::getenv("DISPLAY")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20 * (attempt + 1)));
  }
  return nullptr;
}

Display* sharedDisplay() {
  // A function-local static, so the display is opened on the first call only. A failed open is
  // kept as nullptr, and later constructors throw without trying again.
  static Display* display = openDisplay();
  return display;
}

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// Framebuffer objects are not in the GL 1.1 headers' exports; fetch them.
struct FramebufferCalls {
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
  PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
  PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;

  bool load() {
    const auto get = [](const char* name) {
      return glXGetProcAddress(reinterpret_cast<const GLubyte*>(name));
    };
    genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(get("glGenFramebuffers"));
    deleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(get("glDeleteFramebuffers"));
    bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(get("glBindFramebuffer"));
    genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(get("glGenRenderbuffers"));
    deleteRenderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(get("glDeleteRenderbuffers"));
    bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(get("glBindRenderbuffer"));
    renderbufferStorage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(get("glRenderbufferStorage"));
    framebufferRenderbuffer =
        reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(get("glFramebufferRenderbuffer"));
    checkFramebufferStatus =
        reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(get("glCheckFramebufferStatus"));
    // Any one missing entry point makes load() report failure, and the constructor then throws.
    return genFramebuffers && deleteFramebuffers && bindFramebuffer && genRenderbuffers &&
           deleteRenderbuffers && bindRenderbuffer && renderbufferStorage && framebufferRenderbuffer &&
           checkFramebufferStatus;
  }
};

}  // namespace

// The context lives on a tiny pbuffer of the screen's own depth; the picture
// itself goes to a framebuffer object with an 8-bit alpha channel, which a
// software GLX pbuffer with alpha cannot give on a 24-bit X screen.
struct OffscreenGL::Impl {
  Display* display = nullptr;
  GLXPbuffer pbuffer = 0;
  GLXContext context = nullptr;
  FramebufferCalls fb{};
  GLuint framebuffer = 0;
  GLuint colour = 0;
  GLuint depth = 0;
};

// impl_ is allocated before anything can throw, so destroy() in the catch block always has an Impl
// to clean up.
OffscreenGL::OffscreenGL(int width, int height) : impl_(new Impl), width_(width), height_(height) {
  try {
    if (width < 1 || height < 1) {
      throw OffscreenGLError("off-screen picture size must be at least 1x1, not " + sizeText(width, height));
    }
    impl_->display = sharedDisplay();
    if (!impl_->display) {
      const char* name = std::getenv("DISPLAY");
      throw OffscreenGLError(std::string("cannot open X display \"") + (name ? name : "") +
                             "\" (run under xvfb-run, or set DISPLAY)");
    }
    Display* dpy = impl_->display;
    int glxMajor = 0, glxMinor = 0;
    if (!glXQueryVersion(dpy, &glxMajor, &glxMinor) || glxMajor < 1 || (glxMajor == 1 && glxMinor < 3)) {
      throw OffscreenGLError("the X display offers no GLX 1.3 (needed for off-screen rendering)");
    }
    // Only a pbuffer-capable RGBA configuration is asked for; the first one offered is taken.
    const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(dpy, DefaultScreen(dpy), attributes, &count);
    if (!configs || count == 0) {
      if (configs) XFree(configs);
      throw OffscreenGLError("the X display has no GLX configuration for off-screen buffers");
    }
    GLXFBConfig config = configs[0];
    XFree(configs);

    {
      XErrorTrap trap(dpy);
      // The pbuffer only carries the context, so its 1x1 size does not limit the picture, which
      // goes to the framebuffer object.
      const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
      impl_->pbuffer = glXCreatePbuffer(dpy, config, pbufferAttributes);
      impl_->context = glXCreateNewContext(dpy, config, GLX_RGBA_TYPE, nullptr, True);
      // Both the trapped X error and the null results are checked, since either can signal the
      // failure.
      if (trap.errorCode() != 0 || !impl_->pbuffer || !impl_->context) {
        throw OffscreenGLError("cannot create an off-screen GL context");
      }
    }
    if (!glXMakeContextCurrent(dpy, impl_->pbuffer, impl_->pbuffer, impl_->context)) {
      throw OffscreenGLError("cannot make the off-screen GL context current");
    }
    if (!impl_->fb.load()) throw OffscreenGLError("the GL implementation has no framebuffer objects");

    GLint maxRenderbuffer = 0;
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    // The picture must fit both the renderbuffer and the viewport limits. For example, a
    // renderbuffer limit of 8192 and viewport limits of 16384x16384 give a largest picture of
    // 8192x8192.
    const int maxWidth = std::min(maxRenderbuffer, maxViewport[0]);
    const int maxHeight = std::min(maxRenderbuffer, maxViewport[1]);
    if (width > maxWidth || height > maxHeight) {
      throw OffscreenGLError("off-screen picture size " + sizeText(width, height) + " exceeds the largest, " +
                             sizeText(maxWidth, maxHeight));
    }
    const FramebufferCalls& fb = impl_->fb;
    fb.genFramebuffers(1, &impl_->framebuffer);
    fb.bindFramebuffer(GL_FRAMEBUFFER, impl_->framebuffer);
    fb.genRenderbuffers(1, &impl_->colour);
    fb.bindRenderbuffer(GL_RENDERBUFFER, impl_->colour);
    fb.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, impl_->colour);
    fb.genRenderbuffers(1, &impl_->depth);
    fb.bindRenderbuffer(GL_RENDERBUFFER, impl_->depth);
    fb.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, impl_->depth);
    // glGetError also catches failures from the storage and attachment calls that the status check
    // alone might not report.
    if (fb.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR) {
      throw OffscreenGLError("cannot make a " + sizeText(width, height) + " off-screen picture buffer");
    }
    // Sends drawing and reads to the colour renderbuffer rather than the pbuffer.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glViewport(0, 0, width, height);
  } catch (...) {
    destroy();
    throw;
  }
}

OffscreenGL::~OffscreenGL() { destroy(); }

void OffscreenGL::destroy() {
  if (!impl_) return;
  if (impl_->display && impl_->context) {
    // The GL objects can only be deleted with their context current; if it cannot be made current,
    // only the context and pbuffer are destroyed.
    if (impl_->framebuffer &&
        glXMakeContextCurrent(impl_->display, impl_->pbuffer, impl_->pbuffer, impl_->context)) {
      impl_->fb.bindFramebuffer(GL_FRAMEBUFFER, 0);
      impl_->fb.deleteRenderbuffers(1, &impl_->colour);
      impl_->fb.deleteRenderbuffers(1, &impl_->depth);
      impl_->fb.deleteFramebuffers(1, &impl_->framebuffer);
    }
    // The current context is released only when it is this one, so another context current on the
    // thread stays current.
    if (glXGetCurrentContext() == impl_->context) glXMakeContextCurrent(impl_->display, None, None, nullptr);
    glXDestroyContext(impl_->display, impl_->context);
  }
  if (impl_->display && impl_->pbuffer) glXDestroyPbuffer(impl_->display, impl_->pbuffer);
  if (impl_->display) XFlush(impl_->display);
  // Deleting and clearing impl_ makes any later destroy() call return at once.
  delete impl_;
  impl_ = nullptr;
}

void OffscreenGL::makeCurrent() {
  // Both steps are needed: other code may have bound another context or framebuffer since.
  if (!glXMakeContextCurrent(impl_->display, impl_->pbuffer, impl_->pbuffer, impl_->context)) {
    throw OffscreenGLError("cannot make the off-screen GL context current");
  }
  impl_->fb.bindFramebuffer(GL_FRAMEBUFFER, impl_->framebuffer);
}

std::vector<uint8_t> OffscreenGL::readPixels() const {
  // width_ * height_ * 4 bytes; the constructor ensures both sides are at least 1.
  std::vector<uint8_t> pixels(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
  // Waits for all queued drawing to finish before the read.
  glFinish();
  // Packing with alignment 1 keeps the rows tightly packed, matching the vector's size.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

}  // namespace qorl
