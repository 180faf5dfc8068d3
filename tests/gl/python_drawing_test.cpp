// Sprite.initDrawing, Sprite.draw and sprite._bestsize as plugin code calls
// them: the Python view over the drawing layer, on a real GL context.
#include <gtest/gtest.h>
#include <pybind11/embed.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "render/offscreen_gl.h"
#include "render/scene.h"

namespace py = pybind11;

namespace qorl {
namespace {

// A 3 x 5 red RGBA image shown by one subframe, scaled up to be seen.
const char* const kDocument = R"(
import sprite
s = sprite.Sprite()
s.pal = bytes(1024)
s.images, s.nImages = [], 0
s.rgbaImages, s.ntextures = [(3, 5, bytes([255, 0, 0, 255]) * 15)], 1
s.animations = []
s.addAnim()
sub = s.animations[0][0]["subframes"][0]
sub["rgba"], sub["scaleX"], sub["scaleY"] = 1, 20.0, 20.0

def error_of(call):
    try:
        call()
    except Exception as error:
        return type(error).__name__ + ": " + str(error)
)";

TEST(PythonDrawing, TheViewsMethodsDrawThroughTheDrawingLayer) {
  py::scoped_interpreter python;
  py::dict scope;
  py::exec(kDocument, scope);

  // Without a context nothing could be made: an error, not silence.
  EXPECT_EQ(py::eval("error_of(s.initDrawing)", scope).cast<std::string>(),
            "RuntimeError: initDrawing needs a current OpenGL context");
  EXPECT_EQ(py::eval("error_of(lambda: sprite._bestsize(3))", scope).cast<std::string>(),
            "RuntimeError: _bestsize needs a current OpenGL context");

  OffscreenGL gl(64, 64);
  initSceneGL();
  EXPECT_EQ(py::eval("[sprite._bestsize(d) for d in (0, 1, 3, 257)]", scope).cast<std::vector<int>>(),
            (std::vector<int>{1, 1, 4, 512}));
  py::exec("s.initDrawing()", scope);
  EXPECT_TRUE(py::eval("len(s.textures) == 1 and list(s.texsize) == [(4, 8)]", scope).cast<bool>());

  beginScenePicture(10);
  py::exec("s.draw(0, 0)", scope);
  const std::vector<uint8_t> pixels = gl.readPixels();
  const size_t centre = (32 * 64 + 32) * 4;
  EXPECT_GT(pixels[centre], 200) << "red";
  EXPECT_LT(pixels[centre + 1], 30) << "green";
  EXPECT_EQ(
      py::eval("error_of(lambda: s.draw(0, 5))", scope).cast<std::string>().rfind("IndexError: frame", 0),
      0u);
  py::exec("del s, sub", scope);
}

}  // namespace
}  // namespace qorl
