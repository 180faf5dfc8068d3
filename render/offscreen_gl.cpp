/*
 * Gives a GL context that draws into an off-screen framebuffer object, with GLX on a 1x1 pbuffer
 * when an X display opens and a surfaceless Mesa EGL context otherwise. The constructor picks the
 * backend from sharedDisplay, creates and binds the context, loads the framebuffer-object calls
 * through the matching lookup, checks the size limits, then attaches colour and depth
 * renderbuffers. The X connection and the EGL display are opened once per process and never
 * closed; each instance owns only its context, pbuffer and buffers, which destroy releases after
 * making its own context current. The pixel reads use whatever context is current, so makeCurrent
 * must come first when another context has been used since.
 */
#include "render/offscreen_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace qorl {

namespace {

// X reports a failed pbuffer or context creation asynchronously through the
// error handler, whose default ends the process; collect it instead.
int g_xErrorCode = 0;
// Only the latest error code is kept; returning 0 lets Xlib carry on instead of ending the
// process.
int recordXError(Display*, XErrorEvent* event) {
  g_xErrorCode = event->error_code;
  return 0;
}

class XErrorTrap {
 public:
  // The sync comes first so that errors from earlier requests reach the previous handler and not
  // this trap; only then is the code reset.
  explicit XErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    g_xErrorCode = 0;
    previous_ = XSetErrorHandler(recordXError);
  }
  ~XErrorTrap() { XSetErrorHandler(previous_); }
  // Waits for the server's answer to everything sent so far.
  int errorCode() {
    // Without this round trip, an error from glXCreatePbuffer or glXCreateNewContext could arrive
    // after the check and be missed.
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
  // Up to 10 tries, sleeping 20, 40, … 200 ms after each failure (at most 1.1 s in all); when
  // DISPLAY is unset, no retry can succeed, so the loop stops after the first failure.
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (Display* display = XOpenDisplay(nullptr)) return display;
    if (!std::getenv("DISPLAY")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20 * (attempt + 1)));
  }
  return nullptr;
}

Display* sharedDisplay() {
  // A function-local static: the first call opens the connection and later calls share it. A
  // failed open is cached too, so every later OffscreenGL in the process goes to EGL.
  static Display* display = openDisplay();
  return display;
}

// For example 640 and 480 give "640x480", used in error messages.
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

  // `get` is the window system's lookup (GLX or EGL) for the current context.
  template <class Lookup>
  bool load(Lookup get) {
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
    return genFramebuffers && deleteFramebuffers && bindFramebuffer && genRenderbuffers &&
           deleteRenderbuffers && bindRenderbuffer && renderbufferStorage && framebufferRenderbuffer &&
           checkFramebufferStatus;
  }
};

void* glxLookup(const char* name) {
  return reinterpret_cast<void*>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}

void* eglLookup(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

// Matches only a whole name in a space-separated list. Looking for "A_B" in "A_B_C A_B" rejects
// the first hit, which is followed by '_', and accepts the second; the search goes on from p + 1
// after each rejected hit, and a null list counts as having nothing.
bool hasExtension(const char* list, const char* name) {
  if (!list) return false;
  const size_t length = std::strlen(name);
  for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name)) {
    if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0')) return true;
  }
  return false;
}

// Mesa's surfaceless EGL platform: a context with no window system at all,
// rendering on the GPU's render node or, without one, in software. Opened
// once per process, like the X connection; null when it is not available.
EGLDisplay surfacelessDisplay() {
  // Computed once per process; a failure is cached as EGL_NO_DISPLAY, and the display is never
  // terminated.
  static const EGLDisplay display = [] {
    // EGL_NO_DISPLAY asks for the client extensions, which exist before any display is opened; an
    // implementation without them returns null, which hasExtension treats as absent.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) return EGL_NO_DISPLAY;
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return EGL_NO_DISPLAY;
    EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) return EGL_NO_DISPLAY;
    return d;
  }();
  return display;
}

}  // namespace

// The context lives on a tiny pbuffer of the screen's own depth; the picture
// itself goes to a framebuffer object with an 8-bit alpha channel, which a
// software GLX pbuffer with alpha cannot give on a 24-bit X screen.
// Without an X display the context is a surfaceless EGL one instead, and
// the framebuffer object is all there is to draw on.
struct OffscreenGL::Impl {
  // A non-null display makes makeCurrent and lookup use GLX; otherwise they use the eglDisplay and
  // eglContext pair.
  Display* display = nullptr;
  GLXPbuffer pbuffer = 0;
  GLXContext context = nullptr;
  EGLDisplay eglDisplay = EGL_NO_DISPLAY;
  EGLContext eglContext = EGL_NO_CONTEXT;
  FramebufferCalls fb{};
  // Zero until the constructor makes them; destroy deletes the buffers only when framebuffer is
  // nonzero.
  GLuint framebuffer = 0;
  GLuint colour = 0;
  GLuint depth = 0;
};

OffscreenGL::OffscreenGL(int width, int height, bool floatColour)
    : impl_(new Impl), width_(width), height_(height) {
  // A constructor that throws never runs the destructor, so the catch calls destroy itself to
  // release whatever was already made, then rethrows.
  try {
    if (width < 1 || height < 1) {
      throw OffscreenGLError("off-screen picture size must be at least 1x1, not " + sizeText(width, height));
    }
    impl_->display = sharedDisplay();
    if (impl_->display) {
      createGLXContext();
    } else {
      createSurfacelessContext();
    }
    // Must come after the context is current, because the lookup is made for that context.
    const bool loaded = impl_->fb.load([this](const char* name) { return lookup(name); });
    if (!loaded) throw OffscreenGLError("the GL implementation has no framebuffer objects");

    GLint maxRenderbuffer = 0;
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    // The usable size is the smaller of the two limits on each axis: a renderbuffer limit of 16384
    // with viewport limits of 16384x8192 allows at most 16384x8192.
    const int maxWidth = std::min(maxRenderbuffer, maxViewport[0]);
    const int maxHeight = std::min(maxRenderbuffer, maxViewport[1]);
    if (width > maxWidth || height > maxHeight) {
      throw OffscreenGLError("off-screen picture size " + sizeText(width, height) + " exceeds the largest, " +
                             sizeText(maxWidth, maxHeight));
    }
    const FramebufferCalls& fb = impl_->fb;
    // The framebuffer is bound first so that both attachments go to it and not to the default
    // framebuffer.
    fb.genFramebuffers(1, &impl_->framebuffer);
    fb.bindFramebuffer(GL_FRAMEBUFFER, impl_->framebuffer);
    fb.genRenderbuffers(1, &impl_->colour);
    fb.bindRenderbuffer(GL_RENDERBUFFER, impl_->colour);
    // With floatColour, channels are stored as 32-bit floats, so readFloatPixels returns the drawn
    // values without rounding to 8 bits.
    fb.renderbufferStorage(GL_RENDERBUFFER, floatColour ? GL_RGBA32F : GL_RGBA8, width, height);
    fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, impl_->colour);
    fb.genRenderbuffers(1, &impl_->depth);
    fb.bindRenderbuffer(GL_RENDERBUFFER, impl_->depth);
    fb.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, impl_->depth);
    // Checks completeness and also any GL error left by the whole sequence above.
    if (fb.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR) {
      throw OffscreenGLError("cannot make a " + sizeText(width, height) + " off-screen picture buffer");
    }
    // Drawing and reading go to the colour renderbuffer; left as they were, they would point at
    // the pbuffer or, for the surfaceless context, at nothing.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glViewport(0, 0, width, height);
  } catch (...) {
    destroy();
    throw;
  }
}

void OffscreenGL::createGLXContext() {
  Display* dpy = impl_->display;
  int glxMajor = 0, glxMinor = 0;
  // GLX 1.3 is the first version with FBConfigs and pbuffers, which the code below uses.
  if (!glXQueryVersion(dpy, &glxMajor, &glxMinor) || glxMajor < 1 || (glxMajor == 1 && glxMinor < 3)) {
    throw OffscreenGLError("the X display offers no GLX 1.3 (needed for off-screen rendering)");
  }
  const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(dpy, DefaultScreen(dpy), attributes, &count);
  if (!configs || count == 0) {
    if (configs) XFree(configs);
    throw OffscreenGLError("the X display has no GLX configuration for off-screen buffers");
  }
  // The first matching configuration is used; its handle is copied out before the list is freed.
  GLXFBConfig config = configs[0];
  XFree(configs);

  {
    // The trap covers only the two creations; leaving the block restores the previous handler
    // before the context is made current.
    XErrorTrap trap(dpy);
    const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
    impl_->pbuffer = glXCreatePbuffer(dpy, config, pbufferAttributes);
    // A direct-rendering context that shares objects with no other context.
    impl_->context = glXCreateNewContext(dpy, config, GLX_RGBA_TYPE, nullptr, True);
    if (trap.errorCode() != 0 || !impl_->pbuffer || !impl_->context) {
      throw OffscreenGLError("cannot create an off-screen GL context");
    }
  }
  if (!glXMakeContextCurrent(dpy, impl_->pbuffer, impl_->pbuffer, impl_->context)) {
    throw OffscreenGLError("cannot make the off-screen GL context current");
  }
}

void OffscreenGL::createSurfacelessContext() {
  const char* name = std::getenv("DISPLAY");
  // Every error below starts with the failed X connection, so the message explains why EGL was
  // tried.
  const std::string noDisplay = std::string("cannot open X display \"") + (name ? name : "") + "\"";
  EGLDisplay display = surfacelessDisplay();
  if (display == EGL_NO_DISPLAY) {
    throw OffscreenGLError(noDisplay +
                           ", and there is no surfaceless EGL renderer (run under xvfb-run, or set "
                           "DISPLAY)");
  }
  // Binds desktop OpenGL rather than OpenGL ES, since the drawing uses the desktop GL calls.
  if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context") ||
      !eglBindAPI(EGL_OPENGL_API)) {
    throw OffscreenGLError(noDisplay + ", and the EGL renderer offers no surfaceless OpenGL context");
  }
  const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // Asks for at most one configuration; having none is allowed only with
  // EGL_KHR_no_config_context.
  if (!eglChooseConfig(display, attributes, &config, 1, &count) || count == 0) {
    // A surfaceless display may offer no configurations at all; a context
    // that draws only into framebuffer objects needs none.
    if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context")) {
      throw OffscreenGLError(noDisplay + ", and the EGL renderer has no configuration for OpenGL");
    }
    config = nullptr;  // EGL_NO_CONFIG_KHR
  }
  impl_->eglDisplay = display;
  impl_->eglContext = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
  if (impl_->eglContext == EGL_NO_CONTEXT) throw OffscreenGLError("cannot create an off-screen EGL context");
  // No surfaces are bound; everything is drawn into the framebuffer object made by the
  // constructor.
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, impl_->eglContext)) {
    throw OffscreenGLError("cannot make the off-screen EGL context current");
  }
}

OffscreenGL::~OffscreenGL() { destroy(); }

// Can be called again after it has run, because impl_ is null then. The framebuffer and
// renderbuffers belong to their own context, so it is made current before they are deleted; if
// that fails, they are deleted with the context. The context is destroyed before the pbuffer it
// uses.
void OffscreenGL::destroy() {
  if (!impl_) return;
  if (impl_->eglContext != EGL_NO_CONTEXT) {
    if (impl_->framebuffer &&
        eglMakeCurrent(impl_->eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, impl_->eglContext)) {
      deleteFramebuffer();
    }
    // Unbinds only when this context is current on the calling thread, so a context belonging to
    // someone else stays current.
    if (eglGetCurrentContext() == impl_->eglContext) {
      eglMakeCurrent(impl_->eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(impl_->eglDisplay, impl_->eglContext);
  }
  if (impl_->display && impl_->context) {
    if (impl_->framebuffer &&
        glXMakeContextCurrent(impl_->display, impl_->pbuffer, impl_->pbuffer, impl_->context)) {
      deleteFramebuffer();
    }
    if (glXGetCurrentContext() == impl_->context) glXMakeContextCurrent(impl_->display, None, None, nullptr);
    glXDestroyContext(impl_->display, impl_->context);
  }
  if (impl_->display && impl_->pbuffer) glXDestroyPbuffer(impl_->display, impl_->pbuffer);
  // The shared connection stays open; the flush sends the destroy requests now, since nothing here
  // waits for a later call to send them.
  if (impl_->display) XFlush(impl_->display);
  delete impl_;
  impl_ = nullptr;
}

void OffscreenGL::deleteFramebuffer() {
  // Binding 0 first means the framebuffer being deleted is no longer bound when the context is
  // used afterwards.
  impl_->fb.bindFramebuffer(GL_FRAMEBUFFER, 0);
  impl_->fb.deleteRenderbuffers(1, &impl_->colour);
  impl_->fb.deleteRenderbuffers(1, &impl_->depth);
  impl_->fb.deleteFramebuffers(1, &impl_->framebuffer);
}

void OffscreenGL::makeCurrent() {
  const bool current =
      impl_->display ? glXMakeContextCurrent(impl_->display, impl_->pbuffer, impl_->pbuffer, impl_->context)
                     : eglMakeCurrent(impl_->eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, impl_->eglContext);
  if (!current) throw OffscreenGLError("cannot make the off-screen GL context current");
  // Binds the framebuffer object again, in case other code bound a different framebuffer while
  // this context was current.
  impl_->fb.bindFramebuffer(GL_FRAMEBUFFER, impl_->framebuffer);
}

void* OffscreenGL::lookup(const char* name) const {
  return impl_->display ? glxLookup(name) : eglLookup(name);
}

// Reads from the current context without making this one current; a float buffer is converted to
// bytes by GL. The size is computed in size_t so that a large width times height cannot overflow
// int.
std::vector<uint8_t> OffscreenGL::readPixels() const {
  std::vector<uint8_t> pixels(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
  // Waits until all drawing is finished, so the read sees the whole picture.
  glFinish();
  // Rows are packed with no padding, so the data fills the vector exactly.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

std::vector<float> OffscreenGL::readFloatPixels() const { return readFloatPixels(width_, height_); }

std::vector<float> OffscreenGL::readFloatPixels(int width, int height) const {
  // A request of 300x50 on a 256x256 buffer reads 256x50; a negative size becomes 0, giving an
  // empty vector.
  width = std::clamp(width, 0, width_);
  height = std::clamp(height, 0, height_);
  std::vector<float> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, pixels.data());
  return pixels;
}

}  // namespace qorl
