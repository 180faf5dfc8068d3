// The View menu on the real window, read back from the view's own pixels
// (window.grabView): onion skin, smooth scaling, background and zoom, driven
// through the menu, the keys and the `qorl` module as a plugin drives them.
#include <pybind11/embed.h>
#include <wx/menu.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "pictures/frame_renderer.h"
#include "render/scene.h"
#include "session/command_ids.h"
#include "session/view_zoom.h"
#include "tests/support/document_builder.h"
#include "tests/support/gui_test.h"

namespace py = pybind11;
using namespace qorl::test;
using namespace qorl;
using namespace qorl::editor;
using qorl::recordField;
using qorl::Value;

namespace {

struct Pixel {
  int r, g, b, a;
};

// The view's picture as plugins get it.
struct Grab {
  int width = 0, height = 0;
  std::string rgba;  // bottom row first

  Pixel at(int x, int y) const {
    const size_t o = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return {uint8_t(rgba[o]), uint8_t(rgba[o + 1]), uint8_t(rgba[o + 2]), uint8_t(rgba[o + 3])};
  }
};

class ViewTest : public MainFrameTest {
 protected:
  // Python with `window` bound to the window object plugins receive.
  py::object eval(const std::string& expression) {
    py::dict scope;
    scope["window"] = py::module_::import("qorl").attr("main_window")();
    scope["qorl"] = py::module_::import("qorl");
    return py::eval(expression, scope);
  }
  bool holds(const std::string& expression) { return eval(expression).cast<bool>(); }
  void exec(const std::string& code) {
    py::dict scope;
    scope["window"] = py::module_::import("qorl").attr("main_window")();
    scope["qorl"] = py::module_::import("qorl");
    py::exec(code, scope);
  }

  Grab grab() {
    const auto [w, h, rgba] = eval("window.grabView()").cast<std::tuple<int, int, py::bytes>>();
    return Grab{w, h, std::string(rgba)};
  }

  // One white 8x8 image; animation 1 has three frames showing it at x = -40,
  // 0 and 40, the current frame being `current` (from 0).
  void openThreeFrames(int current) {
    auto doc =
        DocumentBuilder().rgbaImage(8, 8, solidRgba(8, 8, {255, 255, 255, 255})).animations({3}).shared();
    int64_t x = -40;
    for (Value& f : doc->animations()[0].asList()) {
      recordField(recordField(f, "subframes").asList()[0], "x") = Value(x);
      x += 40;
    }
    frame->setDocument(doc);
    frame->session.setFrameNumber(current + 1);
    command(frame, ID_ZOOM_ACTUAL_SIZE);
  }

  // The picture's pixel at sprite position (x, y), at the view's zoom (its
  // projection is square, so across it stretches with the picture's width).
  static Pixel spritePixel(const Grab& g, const qorlGLCanvas& view, double x, double y) {
    const double scale = viewScale(view.zoom, g.height);
    const int col = int(std::floor(g.width / 2.0 + x * scale * g.width / g.height));
    const int row = int(std::floor(g.height / 2.0 - y * scale));
    return g.at(col, row);
  }
  Pixel spritePixel(const Grab& g, double x, double y) { return spritePixel(g, *frame->glcanvas, x, y); }

  wxMenu* viewMenu() { return frame->menubar->GetMenu(frame->menubar->FindMenu("View")); }
  bool checked(int id) { return frame->menubar->FindItem(id)->IsChecked(); }
};

bool reddish(const Pixel& p) { return p.r > 40 && p.r > 2 * p.g && p.r > 2 * p.b; }
bool greenish(const Pixel& p) { return p.g > 40 && p.g > 2 * p.r && p.g > 2 * p.b; }
bool black(const Pixel& p) { return p.r == 0 && p.g == 0 && p.b == 0; }
std::string str(const Pixel& p) {
  return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ", " +
         std::to_string(p.a) + ")";
}

}  // namespace

TEST_F(ViewTest, OnionSkinTintsPastRedAndFutureGreenInTheViewOnly) {
  openThreeFrames(1);
  Grab plain = grab();
  EXPECT_TRUE(black(spritePixel(plain, -40, 0))) << str(spritePixel(plain, -40, 0));
  EXPECT_TRUE(black(spritePixel(plain, 40, 0)));
  EXPECT_TRUE(holds("window.onionSkin == (0, 0)"));

  // Ctrl+K, a real key press: the menu's default of one frame on each side.
  typeOn(frame, 'k', wxMOD_CONTROL);
  ASSERT_TRUE(frame->viewOptions.onionSkin);
  EXPECT_TRUE(checked(ID_ONION_SKIN));
  EXPECT_TRUE(holds("window.onionSkin == (1, 1)"));
  Grab onion = grab();
  const Pixel past = spritePixel(onion, -40, 0), now = spritePixel(onion, 0, 0),
              next = spritePixel(onion, 40, 0);
  EXPECT_TRUE(reddish(past)) << str(past);
  EXPECT_TRUE(greenish(next)) << str(next);
  EXPECT_LT(past.r, 255) << "translucent";
  EXPECT_EQ(now.r + now.g + now.b, 3 * 255) << "the current frame on top, untinted: " << str(now);

  // Picture outputs never show it: the same frame at the same size and zoom.
  qorl::pictures::FrameGeometry geometry;
  geometry.width = onion.width;
  geometry.height = onion.height;
  geometry.zoom = frame->glcanvas->zoom;
  const qorl::pictures::Picture picture =
      qorl::pictures::FrameRenderer(*frame->sprite, geometry).render(0, 1);
  const Grab rendered{picture.width, picture.height, picture.rgba};
  EXPECT_EQ(spritePixel(rendered, -40, 0).a, 0) << str(spritePixel(rendered, -40, 0));
  EXPECT_EQ(spritePixel(rendered, 40, 0).a, 0);
  EXPECT_EQ(spritePixel(rendered, 0, 0).a, 255);

  // During playback the view shows the motion alone.
  command(frame, ID_PLAY_LOOP, wxEVT_TOOL);
  ASSERT_TRUE(frame->animating);
  const Grab playing = grab();
  const int shown = frame->session.frameIndex();
  for (int x : {-40, 0, 40}) {
    if (x == -40 + 40 * shown) continue;
    EXPECT_TRUE(black(spritePixel(playing, x, 0))) << "x " << x;
  }
  command(frame, ID_STOP, wxEVT_TOOL);
}

// The neighbours stay inside the animation: nothing wraps round its ends,
// and each side shows as many frames as asked, fainter with distance.
TEST_F(ViewTest, OnionSkinAtTheEndsAndItsFrameCounts) {
  openThreeFrames(0);
  exec("window.onionSkin = (1, 1)");
  Grab g = grab();
  EXPECT_TRUE(greenish(spritePixel(g, 0, 0))) << str(spritePixel(g, 0, 0));
  EXPECT_TRUE(black(spritePixel(g, 40, 0)))
      << "the last frame is no past of the first: " << str(spritePixel(g, 40, 0));

  exec("window.onionSkin = (3, 2)");
  EXPECT_EQ(frame->viewOptions.framesBefore, 3);
  EXPECT_TRUE(checked(ID_ONION_BEFORE_0 + 3));
  EXPECT_TRUE(checked(ID_ONION_AFTER_0 + 2));
  g = grab();
  const Pixel near = spritePixel(g, 0, 0), far = spritePixel(g, 40, 0);
  EXPECT_TRUE(greenish(far)) << str(far);
  EXPECT_GT(near.g, far.g) << "fainter farther away";

  // From the other end, through the menu's radio items.
  frame->session.setFrameNumber(3);
  command(frame, ID_ONION_AFTER_0);
  command(frame, ID_ONION_BEFORE_0 + 1);
  EXPECT_TRUE(holds("window.onionSkin == (1, 0)"));
  g = grab();
  EXPECT_TRUE(reddish(spritePixel(g, 0, 0))) << str(spritePixel(g, 0, 0));
  EXPECT_TRUE(black(spritePixel(g, -40, 0))) << "one frame before only";

  // Off keeps the counts for the next time.
  command(frame, ID_ONION_SKIN);
  EXPECT_TRUE(holds("window.onionSkin == (0, 0)"));
  EXPECT_FALSE(checked(ID_ONION_SKIN));
  EXPECT_TRUE(black(spritePixel(grab(), 0, 0)));
  command(frame, ID_ONION_SKIN);
  EXPECT_TRUE(holds("window.onionSkin == (1, 0)"));
}

// A neighbour that cannot be drawn is left out; the current frame still shows.
TEST_F(ViewTest, OnionSkinLeavesOutABrokenNeighbour) {
  openThreeFrames(1);
  recordField(recordField(frame->sprite->animations()[0].asList()[0], "subframes").asList()[0], "imageNum") =
      Value(int64_t(7));
  exec("window.onionSkin = (1, 1)");
  const Grab g = grab();
  EXPECT_TRUE(black(spritePixel(g, -40, 0)));
  EXPECT_TRUE(greenish(spritePixel(g, 40, 0)));
  EXPECT_EQ(spritePixel(g, 0, 0).g, 255);
}

TEST_F(ViewTest, PythonFaceRefusesWhatTheMenuCannotShow) {
  struct Case {
    const char* assignment;
    const char* error;
  };
  const std::vector<Case> refused = {
      {"window.onionSkin = (4, 0)", "ValueError"},
      {"window.onionSkin = (0, -1)", "ValueError"},
      {"window.onionSkin = (1,)", "ValueError"},
      {"window.onionSkin = (1.0, 1)", "ValueError"},
      {"window.onionSkin = (True, 1)", "ValueError"},
      {"window.onionSkin = (2**70, 1)", "ValueError"},
      {"window.onionSkin = 'on'", "ValueError"},
      {"window.viewBackground = 'white'", "ValueError"},
      {"window.viewBackground = (1, 2)", "ValueError"},
      {"window.viewBackground = (0, 0, 256)", "ValueError"},
      {"window.viewBackground = (0, -1, 0)", "ValueError"},
      {"window.viewBackground = (0.5, 0, 0)", "ValueError"},
      {"window.viewBackground = None", "ValueError"},
      {"window.smoothScaling = 'yes'", "TypeError"},
  };
  exec("window.onionSkin = (2, 3)\nwindow.viewBackground = (1, 2, 3)");
  for (const Case& c : refused) {
    SCOPED_TRACE(c.assignment);
    try {
      exec(c.assignment);
      ADD_FAILURE() << "accepted";
    } catch (const py::error_already_set& e) {
      EXPECT_TRUE(e.matches(py::module_::import("builtins").attr(c.error))) << e.what();
    }
  }
  EXPECT_TRUE(holds("window.onionSkin == (2, 3)")) << "nothing changed";
  EXPECT_TRUE(holds("window.viewBackground == (1, 2, 3)"));

  for (const char* value : {"'checkerboard'", "'black'", "(0, 0, 0)", "(255, 128, 0)"}) {
    exec(std::string("window.viewBackground = ") + value);
    EXPECT_TRUE(eval(std::string("window.viewBackground == ") + value).cast<bool>()) << value;
  }
  exec("window.smoothScaling = False");
  EXPECT_FALSE(eval("window.smoothScaling").cast<bool>());
  EXPECT_FALSE(checked(ID_SMOOTH_SCALING));
  exec("window.onionSkin = (0, 0)");
  EXPECT_FALSE(checked(ID_ONION_SKIN));
}

// A 2x2 black and white checker magnified 16 times: square pixels with
// nearest filtering, blended ones with linear (the default).
TEST_F(ViewTest, SmoothScalingOffKeepsPixelsSquare) {
  const RGBA w{255, 255, 255, 255}, k{0, 0, 0, 255};
  std::string checker;
  for (const RGBA& c : {w, k, k, w}) checker += std::string{char(c.r), char(c.g), char(c.b), char(c.a)};
  frame->setDocument(DocumentBuilder().rgbaImage(2, 2, checker).animations({1}).shared());
  EXPECT_TRUE(checked(ID_SMOOTH_SCALING));
  const auto row = [&] {
    const Grab g = grab();
    frame->setViewZoom(zoomForScale(16, g.height));
    const Grab z = grab();
    std::vector<int> reds;
    for (double x = -0.9; x <= 0.9; x += 1.0 / 16) reds.push_back(spritePixel(z, x, -0.5).r);
    return reds;
  };
  const std::vector<int> linear = row();
  EXPECT_TRUE(std::any_of(linear.begin(), linear.end(), [](int v) { return v > 40 && v < 215; }));

  command(frame, ID_SMOOTH_SCALING);
  EXPECT_FALSE(frame->viewOptions.smoothScaling);
  EXPECT_FALSE(eval("window.smoothScaling").cast<bool>());
  const std::vector<int> nearest = row();
  int edges = 0;
  for (size_t i = 0; i < nearest.size(); ++i) {
    EXPECT_TRUE(nearest[i] == 0 || nearest[i] == 255) << "at " << i << ": " << nearest[i];
    if (i && nearest[i] != nearest[i - 1]) ++edges;
  }
  EXPECT_EQ(edges, 1);
}

TEST_F(ViewTest, BackgroundsBehindTheFrame) {
  openThreeFrames(1);
  EXPECT_TRUE(checked(ID_BACKGROUND_BLACK));
  Grab g = grab();
  EXPECT_TRUE(black(g.at(0, 0))) << "black is the clear colour, as before";

  command(frame, ID_BACKGROUND_CHECKERBOARD);
  EXPECT_EQ(eval("window.viewBackground").cast<std::string>(), "checkerboard");
  g = grab();
  const int cell = qorl::kViewCheckerCell;
  const Pixel light = g.at(0, 0), dark = g.at(cell, 0);
  EXPECT_EQ(light.r, qorl::kViewCheckerLight);
  EXPECT_EQ(dark.r, qorl::kViewCheckerDark);
  EXPECT_EQ(g.at(cell - 1, cell - 1).r, qorl::kViewCheckerLight);
  EXPECT_EQ(g.at(0, cell).r, qorl::kViewCheckerDark);
  EXPECT_EQ(g.at(cell, cell).r, qorl::kViewCheckerLight);
  EXPECT_EQ(light.a, 255);
  EXPECT_EQ(spritePixel(g, 0, 0).r, 255) << "the frame over it";

  // Colour... asks; the dialog's answer comes from the queue.
  exec("qorl.queue_dialog_answers((12, 200, 30))");
  command(frame, ID_BACKGROUND_COLOUR);
  EXPECT_TRUE(holds("window.viewBackground == (12, 200, 30)"));
  EXPECT_TRUE(checked(ID_BACKGROUND_COLOUR));
  g = grab();
  const Pixel corner = g.at(g.width - 1, g.height - 1);
  EXPECT_EQ(str(corner), str(Pixel{12, 200, 30, 255}));
  // Cancelled: the colour and the menu's choice stay as they were.
  command(frame, ID_BACKGROUND_CHECKERBOARD);
  exec("qorl.queue_dialog_answers(None)");
  command(frame, ID_BACKGROUND_COLOUR);
  EXPECT_EQ(eval("window.viewBackground").cast<std::string>(), "checkerboard");
  EXPECT_TRUE(checked(ID_BACKGROUND_CHECKERBOARD));
  EXPECT_FALSE(checked(ID_BACKGROUND_COLOUR));
}

TEST_F(ViewTest, ZoomCommandsAndTheirKeys) {
  openThreeFrames(1);
  const int height = frame->glcanvas->GetClientSize().y;
  const auto scale = [&] { return viewScale(frame->glcanvas->zoom, height); };
  EXPECT_NEAR(scale(), 1.0, 1e-9) << "Actual size";
  // The white 8x8 image covers 8 picture rows at actual size.
  Grab g = grab();
  int lit = 0;
  for (int y = 0; y < g.height; ++y) lit += g.at(g.width / 2, y).r == 255;
  EXPECT_EQ(lit, 8);

  const std::vector<std::pair<int, double>> steps = {
      {ID_ZOOM_IN, 1.5}, {ID_ZOOM_IN, 2}, {ID_ZOOM_OUT, 1.5}, {ID_ZOOM_OUT, 1}, {ID_ZOOM_OUT, 2.0 / 3}};
  for (const auto& [id, expected] : steps) {
    command(frame, id);
    EXPECT_NEAR(scale(), expected, 1e-9) << id;
  }
  // Real keys: Ctrl+= (Ctrl++ without Shift), Ctrl+-, Ctrl+0.
  typeOn(frame, '=', wxMOD_CONTROL);
  EXPECT_NEAR(scale(), 1, 1e-9);
  typeOn(frame, '=', wxMOD_CONTROL);
  EXPECT_NEAR(scale(), 1.5, 1e-9);
  typeOn(frame, '-', wxMOD_CONTROL);
  typeOn(frame, '-', wxMOD_CONTROL);
  EXPECT_NEAR(scale(), 2.0 / 3, 1e-9);
  typeOn(frame, '0', wxMOD_CONTROL);
  EXPECT_NEAR(scale(), 1, 1e-9);

  // The wheel goes on from any zoom by whole steps.
  const double before = frame->glcanvas->zoom;
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  wheel.m_wheelRotation = -240;
  wheel.m_wheelDelta = 120;
  frame->glcanvas->GetEventHandler()->ProcessEvent(wheel);
  EXPECT_NEAR(frame->glcanvas->zoom, before + 1, 1e-9);

  // Fit frame (Ctrl+9): the frame reaching 44 pixels from the origin (the
  // image at x = 40) fills the view but for a margin.
  frame->session.setFrameNumber(3);
  typeOn(frame, '9', wxMOD_CONTROL);
  g = grab();
  int rightmost = -1;
  for (int x = 0; x < g.width; ++x)
    if (g.at(x, g.height / 2).r == 255) rightmost = x;
  ASSERT_GE(rightmost, 0);
  EXPECT_LT(rightmost, g.width - 1) << "inside the view";
  EXPECT_GT(rightmost, g.width * 0.9) << "and near its edge";
}

// The view's own window has no menus; the main window's shortcuts work
// there too, real keys pressed with the view focused. A greyed-out entry's
// shortcut does nothing.
TEST_F(ViewTest, MenuShortcutsWorkInTheViewsWindow) {
  openThreeFrames(1);
  typeOn(frame->glcanvas, 'k', wxMOD_CONTROL);
  EXPECT_TRUE(frame->viewOptions.onionSkin);
  EXPECT_TRUE(checked(ID_ONION_SKIN));
  typeOn(frame->glcanvas, '=', wxMOD_CONTROL);
  EXPECT_NEAR(viewScale(frame->glcanvas->zoom, frame->glcanvas->GetClientSize().y), 1.5, 1e-9);

  EXPECT_FALSE(frame->session.canUndo());
  const Value before = recordField(*frame->currentFrame(), "extraX");
  frame->setExtraX(Value(int64_t{7}));
  typeOn(frame->glcanvas, 'z', wxMOD_CONTROL);  // records the edit, then undoes it
  EXPECT_EQ(recordField(*frame->currentFrame(), "extraX"), before);
  EXPECT_TRUE(frame->session.canRedo());
  frame->menubar->Enable(wxID_REDO, false);
  typeOn(frame->glcanvas, 'y', wxMOD_CONTROL);
  EXPECT_EQ(recordField(*frame->currentFrame(), "extraX"), before) << "a greyed-out entry ran";
}

TEST_F(ViewTest, ZoomLadderEnds) {
  const int h = 300;
  double zoom = zoomForScale(48, h);
  EXPECT_EQ(zoomedIn(zoom, h), zoom) << "the largest scale stays";
  zoom = zoomForScale(1.0 / 16, h);
  EXPECT_EQ(zoomedOut(zoom, h), zoom);
  // Between steps, the next one on each side; behind the eye, back to the largest.
  EXPECT_NEAR(viewScale(zoomedIn(zoomForScale(1.2, h), h), h), 1.5, 1e-9);
  EXPECT_NEAR(viewScale(zoomedOut(zoomForScale(1.2, h), h), h), 1, 1e-9);
  EXPECT_NEAR(viewScale(zoomedOut(-2, h), h), 48, 1e-9);
  EXPECT_FALSE(fittingZoom(std::nullopt));
}
