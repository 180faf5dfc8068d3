// The OpenGL view in a real frame under Xvfb: events go through the window's
// own event handling (or the X server, for the mouse), pictures are read back
// from the front buffer and checked against the scene geometry.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <pybind11/embed.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "editor/glcanvas.h"
#include "editor/handler_guard.h"
#include "render/drawing.h"
#include "tests/gl/gl_test_support.h"
#include "tests/support/event_loop.h"

// Last: Xlib defines macros (None, Bool) that clash with the document types.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qorl {
namespace {

using namespace gltest;
using test::pump;
using test::pumpUntil;

struct MouseRecord {
  wxEventType type;
  wxPoint position;
};

class FakeMediator : public qorlGLMediator {
 public:
  void draw() override {
    ++draws;
    if (drawScene) drawScene();
  }
  void mouseDown(wxMouseEvent& e) override { record(e); }
  void mouseUp(wxMouseEvent& e) override { record(e); }
  void mouseMove(wxMouseEvent& e) override { record(e); }
  // As the main window does: through the handler guard's report.
  void reportError(const char* where) noexcept override { editor::reportHandlerError(where); }
  void record(wxMouseEvent& e) {
    mouse.push_back({e.GetEventType(), e.GetPosition()});
    if (onMouse) onMouse(e);
  }

  int draws = 0;
  std::function<void()> drawScene;
  std::function<void(wxMouseEvent&)> onMouse;
  std::vector<MouseRecord> mouse;
};

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "Display");
    canvas_ = new qorlGLCanvas(frame_, &mediator_);
    frame_->SetClientSize(400, 400);
  }

  void TearDown() override {
    if (sprite_) releaseDrawing(*sprite_);
    sprite_.reset();
    frame_->Destroy();
    pump();
  }

  // Shows the frame and waits for its first repaint.
  void showAndPaint() {
    frame_->Show();
    ASSERT_TRUE(pumpUntil([&] { return mediator_.draws > 0; })) << "the view was never painted";
  }

  // Asks for a repaint the way the main window does and waits for it.
  void repaint() {
    const int before = mediator_.draws;
    canvas_->Refresh(false);
    ASSERT_TRUE(pumpUntil([&] { return mediator_.draws > before; })) << "no repaint";
  }

  // What the view shows: the window's pixels as the X server has them,
  // turned bottom row first like GL's.
  Picture shown() {
    glFinish();
    XSync(wxGetX11Display(), False);
    const wxSize size = canvas_->GetSize();
    Picture pic{size.GetWidth(), size.GetHeight(), {}};
    pic.data.resize(static_cast<size_t>(pic.width) * pic.height * 4);
    XImage* image =
        XGetImage(wxGetX11Display(), canvas_->GetXWindow(), 0, 0, pic.width, pic.height, AllPlanes, ZPixmap);
    if (!image) {
      ADD_FAILURE() << "cannot read the view's window";
      return pic;
    }
    for (int y = 0; y < pic.height; ++y) {
      for (int x = 0; x < pic.width; ++x) {
        const unsigned long p = XGetPixel(image, x, pic.height - 1 - y);
        uint8_t* out = &pic.data[(static_cast<size_t>(y) * pic.width + x) * 4];
        out[0] = (p >> 16) & 0xff;
        out[1] = (p >> 8) & 0xff;
        out[2] = p & 0xff;
        out[3] = 255;
      }
    }
    XDestroyImage(image);
    return pic;
  }

  // A 20 x 20 white square tinted by `colour` at sprite position (x, 0), set
  // up in the view's context (current since the first repaint).
  void useSquare(int64_t x, RGBA colour, std::vector<Value> extraSubframes = {}) {
    SubframeSpec spec;
    spec.x = x;
    spec.red = colour.r;
    spec.green = colour.g;
    spec.blue = colour.b;
    std::vector<Value> subframes = {subframe(spec)};
    subframes.insert(subframes.end(), extraSubframes.begin(), extraSubframes.end());
    if (sprite_) releaseDrawing(*sprite_);
    sprite_ =
        std::make_unique<Sprite>(makeSprite({}, {solidRGBA(20, 20, RGBA{255, 255, 255, 255})}, subframes));
    ASSERT_TRUE(canvas_->MakeCurrent());
    initDrawing(*sprite_);
    mediator_.drawScene = [this] { qorl::draw(*sprite_, 0, 0); };
  }

  // Screen box of the 20 x 20 square at sprite x for the given view shape.
  static Box squareBox(const SceneGeometry& g, double x) {
    // The square fills 32 x 32 texels centred: it spans x-10..x+10, -10..10.
    return Box{static_cast<int>(std::lround(g.spriteX(x - 10))), static_cast<int>(std::lround(g.spriteY(10))),
               static_cast<int>(std::lround(g.spriteX(x + 10))),
               static_cast<int>(std::lround(g.spriteY(-10)))};
  }

  static void expectBoxNear(const Box& actual, const Box& expected) {
    EXPECT_NEAR(actual.x0, expected.x0, 1);
    EXPECT_NEAR(actual.x1, expected.x1, 1);
    EXPECT_NEAR(actual.y0, expected.y0, 1);
    EXPECT_NEAR(actual.y1, expected.y1, 1);
  }

  FakeMediator mediator_;
  wxFrame* frame_ = nullptr;
  qorlGLCanvas* canvas_ = nullptr;
  std::unique_ptr<Sprite> sprite_;
};

// What a script grabs is what the window shows, bottom row first.
TEST_F(ViewTest, GrabbedPictureIsWhatTheViewShows) {
  showAndPaint();
  useSquare(30, RGBA{255, 0, 0, 255});
  repaint();
  const qorlGLCanvas::Grab grab = canvas_->grabPicture();
  const Picture window = shown();
  ASSERT_EQ(grab.width, window.width);
  ASSERT_EQ(grab.height, window.height);
  int red = 0, differ = 0;
  for (size_t i = 0; i < grab.rgba.size(); i += 4) {
    const auto* g = reinterpret_cast<const uint8_t*>(&grab.rgba[i]);
    if (g[0] > 200 && g[1] < 50) ++red;
    if (g[0] != window.data[i] || g[1] != window.data[i + 1] || g[2] != window.data[i + 2]) ++differ;
  }
  EXPECT_GT(red, 100);
  EXPECT_EQ(differ, 0);
}

void sendWheel(qorlGLCanvas* canvas, int rotation, wxMouseWheelAxis axis = wxMOUSE_WHEEL_VERTICAL) {
  wxMouseEvent event(wxEVT_MOUSEWHEEL);
  event.SetEventObject(canvas);
  event.m_wheelAxis = axis;
  event.m_wheelRotation = rotation;
  event.m_wheelDelta = 120;
  event.m_linesPerAction = 3;
  canvas->ProcessWindowEvent(event);
}

TEST_F(ViewTest, FieldsAfterConstruction) {
  EXPECT_EQ(canvas_->mediator, &mediator_);
  EXPECT_FALSE(canvas_->inited);
  EXPECT_EQ(canvas_->wheelacc, 0);
  EXPECT_EQ(canvas_->zoom, 10);
  EXPECT_NE(canvas_->GetContext(), nullptr);
  // A size event before the view is on screen changes nothing (and asserts
  // nothing).
  wxSizeEvent size(wxSize(300, 300), canvas_->GetId());
  size.SetEventObject(canvas_);
  canvas_->ProcessWindowEvent(size);
  EXPECT_FALSE(canvas_->inited);
  EXPECT_EQ(mediator_.draws, 0);
}

// Each step is one wheel event from the start (wheelacc 0, zoom 10).
TEST_F(ViewTest, WheelTurnsNotchesIntoZoomSteps) {
  struct Step {
    int rotation;
    int zoom;
    int wheelacc;
  };
  const std::vector<std::vector<Step>> sequences = {
      // Towards the user: the first notch only fills the accumulator.
      {{-120, 10, 120}, {-120, 11, 120}, {120, 10, 120}, {120, 9, 120}},
      // Away from the user first: two steps at once.
      {{120, 8, 120}},
      {{-600, 14, 120}},
      // A part of a notch moves nothing until it adds up to one.
      {{-120, 10, 120}, {-60, 10, 180}, {-60, 11, 120}},
      // A huge turn is worked out at once, without wrapping around.
      {{1200000, 10 - 10001, 120}},
  };
  showAndPaint();
  for (const auto& sequence : sequences) {
    canvas_->zoom = 10;
    canvas_->wheelacc = 0;
    for (const Step& step : sequence) {
      SCOPED_TRACE("rotation " + std::to_string(step.rotation));
      const int before = mediator_.draws;
      sendWheel(canvas_, step.rotation);
      EXPECT_EQ(canvas_->zoom, step.zoom);
      EXPECT_EQ(canvas_->wheelacc, step.wheelacc);
      EXPECT_TRUE(pumpUntil([&] { return mediator_.draws > before; })) << "the wheel asks for a repaint";
    }
  }
}

// Sideways scrolling (a tilt wheel, a touchpad) leaves the zoom and the
// accumulated rotation alone; the vertical wheel still zooms as before.
TEST_F(ViewTest, HorizontalWheelDoesNotZoom) {
  showAndPaint();
  for (int rotation : {120, -120, 600, -1200}) {
    SCOPED_TRACE("sideways " + std::to_string(rotation));
    sendWheel(canvas_, rotation, wxMOUSE_WHEEL_HORIZONTAL);
    EXPECT_EQ(canvas_->zoom, 10);
    EXPECT_EQ(canvas_->wheelacc, 0);
  }
  sendWheel(canvas_, 120);
  EXPECT_EQ(canvas_->zoom, 8);
}

// InitGL runs inside the first repaint only: the projection it sets is the
// 45-degree perspective with aspect 1.0, and nothing sets it again.
TEST_F(ViewTest, FirstRepaintOnlyRunsInitGL) {
  frame_->Show();
  ASSERT_TRUE(pumpUntil([&] { return canvas_->GetXWindow() != 0; }));
  EXPECT_FALSE(canvas_->inited) << "size handling does not run InitGL";
  ASSERT_TRUE(pumpUntil([&] { return mediator_.draws > 0; }));
  EXPECT_TRUE(canvas_->inited);

  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  const double f = 1.0 / std::tan(std::atan(1.0) / 2.0);  // cot 22.5 degrees
  const double nearPlane = 0.1, farPlane = 10000.0;
  EXPECT_NEAR(projection[0], f, 1e-4);
  EXPECT_NEAR(projection[5], f, 1e-4);
  EXPECT_NEAR(projection[10], (farPlane + nearPlane) / (nearPlane - farPlane), 1e-4);
  EXPECT_NEAR(projection[11], -1.0, 1e-6);
  EXPECT_NEAR(projection[14], 2 * farPlane * nearPlane / (nearPlane - farPlane), 1e-4);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

  // Were InitGL run again, it would multiply the perspective back in.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  frame_->SetClientSize(300, 300);
  repaint();
  repaint();
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  EXPECT_EQ(projection[0], 1.0f);
  EXPECT_EQ(projection[11], 0.0f);
  // The modelview transform is the repaint's own: the plane zoom units away.
  GLfloat modelview[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  EXPECT_EQ(modelview[14], -10.0f);
}

TEST_F(ViewTest, PictureFollowsTheSceneGeometryAndStretchesWithTheView) {
  showAndPaint();
  useSquare(30, RGBA{255, 0, 0, 255});
  repaint();
  expectBoxNear(boundingBox(shown(), isLit), squareBox(SceneGeometry{400, 400, 10}, 30));

  canvas_->zoom = 20;
  repaint();
  expectBoxNear(boundingBox(shown(), isLit), squareBox(SceneGeometry{400, 400, 20}, 30));

  // At or behind the eye, or beyond the far plane: the clear colour only.
  for (int zoom : {0, -3, 10001}) {
    canvas_->zoom = zoom;
    repaint();
    EXPECT_TRUE(boundingBox(shown(), isLit).empty()) << "zoom " << zoom;
  }

  // Twice as wide as high: the projection keeps aspect 1.0, so the picture
  // is stretched across instead of showing more of the scene.
  canvas_->zoom = 10;
  frame_->SetClientSize(400, 200);
  ASSERT_TRUE(pumpUntil([&] { return canvas_->GetSize() == wxSize(400, 200); }));
  repaint();
  const Picture pic = shown();
  ASSERT_EQ(pic.height, 200);
  const Box box = boundingBox(pic, isLit);
  expectBoxNear(box, squareBox(SceneGeometry{400, 200, 10}, 30));
  EXPECT_NEAR(box.x1 - box.x0, 2 * (box.y1 - box.y0), 2);
}

TEST_F(ViewTest, NoSpriteShowsTheClearColourOnly) {
  showAndPaint();
  repaint();
  const Picture pic = shown();
  EXPECT_TRUE(boundingBox(pic, [](RGBA c) { return c.r | c.g | c.b; }).empty());
}

// A subframe naming a texture that does not exist: the repaint is abandoned
// unswapped (after the subframe before it was drawn into the back buffer), so
// the view keeps its previous picture; the error goes to standard error.
TEST_F(ViewTest, IndexErrorKeepsThePreviousPicture) {
  showAndPaint();
  useSquare(-40, RGBA{255, 0, 0, 255});
  repaint();
  const Box before = boundingBox(shown(), [](RGBA c) { return c.r > 127; });
  ASSERT_FALSE(before.empty());

  SubframeSpec missing;
  missing.imageNum = 7;
  useSquare(40, RGBA{0, 255, 0, 255}, {subframe(missing)});
  testing::internal::CaptureStderr();
  EXPECT_FALSE(canvas_->RedrawGL());
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("texture index 7 out of range"), std::string::npos) << errors;

  const Picture pic = shown();
  EXPECT_EQ(boundingBox(pic, [](RGBA c) { return c.r > 127; }).x0, before.x0);
  EXPECT_TRUE(boundingBox(pic, [](RGBA c) { return c.g > 127; }).empty())
      << "the half-drawn picture is not shown";

  // Once the field is put right, the next repaint starts afresh.
  recordField(sprite_->animations()[0].asList()[0], "subframes").asList().pop_back();
  EXPECT_TRUE(canvas_->RedrawGL());
  EXPECT_FALSE(boundingBox(shown(), [](RGBA c) { return c.g > 127; }).empty());
}

// Real pointer events from the X server reach the mediator with positions
// relative to the view's top-left corner.
TEST_F(ViewTest, MouseEventsReachTheMediator) {
  showAndPaint();
  frame_->Raise();
  wxUIActionSimulator sim;
  const wxPoint target(50, 60);
  sim.MouseMove(canvas_->ClientToScreen(target));
  ASSERT_TRUE(pumpUntil([&] {
    for (const auto& m : mediator_.mouse)
      if (m.type == wxEVT_MOTION && m.position == target) return true;
    return false;
  })) << "no motion at the target";
  sim.MouseDown();
  sim.MouseUp();
  ASSERT_TRUE(
      pumpUntil([&] { return !mediator_.mouse.empty() && mediator_.mouse.back().type == wxEVT_LEFT_UP; }));
  bool down = false;
  for (const auto& m : mediator_.mouse) {
    if (m.type == wxEVT_LEFT_DOWN) {
      down = true;
      EXPECT_EQ(m.position, target);
    }
  }
  EXPECT_TRUE(down);
  EXPECT_EQ(mediator_.mouse.back().position, target);
}

// A mouse handler that fails is reported as every handler is: "Error in"
// and the handler's name on standard error, with the traceback of a Python
// error; the view goes on receiving events.
TEST_F(ViewTest, MouseHandlerErrorsGoThroughTheHandlerGuard) {
  mediator_.onMouse = [](wxMouseEvent& e) {
    if (e.GetEventType() == wxEVT_LEFT_DOWN) throw std::runtime_error("no subframe to drag");
    if (e.GetEventType() == wxEVT_LEFT_UP) {
      pybind11::exec("def release_drag():\n    raise ValueError('drag went wrong')\nrelease_drag()\n");
    }
  };
  testing::internal::CaptureStderr();
  for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION}) {
    wxMouseEvent event(type);
    event.SetEventObject(canvas_);
    canvas_->ProcessWindowEvent(event);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error in mouseDown: no subframe to drag"), std::string::npos) << err;
  EXPECT_NE(err.find("Error in mouseUp:"), std::string::npos) << err;
  EXPECT_NE(err.find("Traceback (most recent call last)"), std::string::npos) << err;
  EXPECT_NE(err.find("in release_drag"), std::string::npos) << err;
  EXPECT_NE(err.find("ValueError: drag went wrong"), std::string::npos) << err;
  ASSERT_EQ(mediator_.mouse.size(), 3u);
  EXPECT_EQ(mediator_.mouse.back().type, wxEVT_MOTION);
}

}  // namespace
}  // namespace qorl
