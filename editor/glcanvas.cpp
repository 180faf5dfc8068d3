#include "editor/glcanvas.h"

#include <GL/gl.h>
#include <wx/dcclient.h>

#include <cstdint>
#include <iostream>

#include "render/scene.h"

namespace {

// One notch of a standard mouse wheel.
constexpr int64_t kWheelNotch = 120;

// Runs one call into the mediator; what it throws goes to the mediator's
// report and never escapes into GTK. False when it threw.
template <class Body>
bool callMediator(qorlGLMediator* mediator, const char* where, Body&& body) noexcept {
  try {
    body();
    return true;
  } catch (...) {
    mediator->reportError(where);
    return false;
  }
}

// Hands a mouse event to the mediator (`name` is the handler's).
void forwardMouse(qorlGLMediator* mediator, void (qorlGLMediator::*handler)(wxMouseEvent&), const char* name,
                  wxMouseEvent& event) {
  if (!mediator) return;
  callMediator(mediator, name, [&] { (mediator->*handler)(event); });
}

wxGLAttributes viewAttributes() {
  wxGLAttributes attributes;
  attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
  return attributes;
}

}  // namespace

void qorlGLMediator::reportError(const char* where) noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    std::cerr << "Error in " << where << ": " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "Error in " << where << std::endl;
  }
}

qorlGLCanvas::qorlGLCanvas(wxWindow* parent, qorlGLMediator* mediator)
    : wxGLCanvas(parent, viewAttributes(), wxID_ANY), mediator(mediator) {
  context_ = new wxGLContext(this);
  Bind(wxEVT_PAINT, &qorlGLCanvas::OnPaint, this);
  Bind(wxEVT_SIZE, &qorlGLCanvas::OnSize, this);
  Bind(wxEVT_ERASE_BACKGROUND, &qorlGLCanvas::OnEraseBackground, this);
  Bind(wxEVT_LEFT_DOWN,
       [this](wxMouseEvent& e) { forwardMouse(this->mediator, &qorlGLMediator::mouseDown, "mouseDown", e); });
  Bind(wxEVT_LEFT_UP,
       [this](wxMouseEvent& e) { forwardMouse(this->mediator, &qorlGLMediator::mouseUp, "mouseUp", e); });
  Bind(wxEVT_MOTION,
       [this](wxMouseEvent& e) { forwardMouse(this->mediator, &qorlGLMediator::mouseMove, "mouseMove", e); });
  Bind(wxEVT_MOUSEWHEEL, &qorlGLCanvas::wheel, this);
}

qorlGLCanvas::~qorlGLCanvas() { delete context_; }

bool qorlGLCanvas::MakeCurrent() {
  // GLX needs the native window, which GTK creates only when the view is
  // realized; asking earlier would fail with an assertion.
  if (!context_ || GetXWindow() == 0) return false;
  return SetCurrent(*context_);
}

void qorlGLCanvas::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  RedrawGL();
}

bool qorlGLCanvas::RedrawGL() {
  if (!MakeCurrent()) {
    std::cerr << "Error in repaint: the view's GL context cannot be made current" << std::endl;
    return false;
  }
  if (!inited) {
    inited = true;
    InitGL();
  }
  qorl::beginScenePicture(zoom);
  // On failure the half-drawn back buffer is never shown: the view keeps its
  // picture.
  if (mediator && !callMediator(mediator, "draw", [this] { mediator->draw(); })) return false;
  SwapBuffers();
  return true;
}

qorlGLCanvas::Grab qorlGLCanvas::grabPicture() {
  if (!MakeCurrent()) return {};
  if (!inited) {
    inited = true;
    InitGL();
  }
  qorl::beginScenePicture(zoom);
  if (mediator && !callMediator(mediator, "draw", [this] { mediator->draw(); })) return {};
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  Grab grab;
  grab.width = viewport[2];
  grab.height = viewport[3];
  grab.rgba.resize(static_cast<size_t>(grab.width) * static_cast<size_t>(grab.height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(viewport[0], viewport[1], grab.width, grab.height, GL_RGBA, GL_UNSIGNED_BYTE,
               grab.rgba.data());
  SwapBuffers();
  return grab;
}

void qorlGLCanvas::InitGL() { qorl::initSceneGL(); }

void qorlGLCanvas::OnSize(wxSizeEvent&) {
  const wxSize size = GetSize();
  if (GetContext() && MakeCurrent()) glViewport(0, 0, size.GetWidth(), size.GetHeight());
}

void qorlGLCanvas::OnEraseBackground(wxEraseEvent&) {}

void qorlGLCanvas::wheel(wxMouseEvent& event) {
  // Only the vertical wheel zooms: sideways scrolling (a tilt wheel, a
  // touchpad) is not a turn of the wheel.
  if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return;
  // The two loops of the zoom rule (take notches off while above one notch,
  // then add them while below one notch), done by division so that a huge
  // rotation costs nothing and cannot overflow.
  int64_t acc = static_cast<int64_t>(wheelacc) - event.GetWheelRotation();
  int64_t steps = 0;
  if (acc > kWheelNotch) {
    const int64_t away = (acc - kWheelNotch + kWheelNotch - 1) / kWheelNotch;
    acc -= away * kWheelNotch;
    steps += away;
  }
  if (acc < kWheelNotch) {
    const int64_t nearer = (kWheelNotch - acc + kWheelNotch - 1) / kWheelNotch;
    acc += nearer * kWheelNotch;
    steps -= nearer;
  }
  wheelacc = static_cast<int>(acc);
  zoom += static_cast<double>(steps);
  Refresh(false);
}
