// Texture set-up and repaint cost against the bare GL calls that do the same
// work, in the same run and the same off-screen context (run under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/gl/gl_drawing_bench).
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/sprite.h"
#include "render/drawing.h"
#include "render/offscreen_gl.h"
#include "render/scene.h"

namespace qorl {
namespace {

constexpr int kImages = 2000;
constexpr int kSide = 64;
constexpr int kSubframes = 1000;

OffscreenGL& context() {
  static OffscreenGL gl(400, 400);
  static bool inited = false;
  if (!inited) {
    initSceneGL();
    inited = true;
  }
  return gl;
}

std::string pattern(size_t bytes, int seed) {
  std::string s(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i)
    s[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed) * 7) & 0xff);
  return s;
}

Value imageTuple(int w, int h, std::string pixels) {
  return Value::tuple({Value(w), Value(h), Value::bytes(std::move(pixels))});
}

// `rgba` RGBA images, `indexed` palette images, and one frame of
// `subframes` subframes spread over the view.
Sprite makeSprite(int indexed, int rgba, int side, int subframes) {
  Sprite s;
  List images, rgbaImages;
  for (int i = 0; i < indexed; ++i) images.push_back(imageTuple(side, side, pattern(size_t(side) * side, i)));
  for (int i = 0; i < rgba; ++i)
    rgbaImages.push_back(imageTuple(side, side, pattern(size_t(side) * side * 4, i)));
  s.setAttr("images", Value::list(images));
  s.setAttr("nImages", Value(indexed));
  s.setAttr("rgbaImages", Value::list(rgbaImages));
  s.setAttr("ntextures", Value(indexed + rgba));
  s.setAttr("pal", Value::bytes(pattern(1024, 3)));
  List subs;
  for (int i = 0; i < subframes; ++i) {
    Value sub = Sprite::_getEmptySubframe();
    recordField(sub, "x") = Value((i * 37) % 180 - 90);
    recordField(sub, "y") = Value((i * 53) % 180 - 90);
    recordField(sub, "imageNum") = Value(i % (indexed + rgba));
    recordField(sub, "direction") = Value(i % 2);
    subs.push_back(sub);
  }
  Value frame = Sprite::_getEmptyFrame();
  recordField(frame, "subframes") = Value::list(subs);
  s.setAttr("animations", Value::list({Value::list({frame})}));
  return s;
}

using Clock = std::chrono::steady_clock;

// Runs `measured` and `reference` once per iteration, in alternating order so
// that neither always inherits the other's heap and cache state: on this
// machine fresh memory costs a page fault per page, which alone can change a
// figure several times over. The
// benchmark's time is the measured code's; the counters give the reference
// and the ratio between them over the whole run.
template <class Measured, class Reference, class Cleanup>
void runPaired(benchmark::State& state, Measured measured, Reference reference, Cleanup cleanup) {
  double measuredSeconds = 0, referenceSeconds = 0;
  int64_t n = 0;
  for (auto _ : state) {
    double m = 0, r = 0;
    for (int pass = 0; pass < 2; ++pass) {
      const bool measuredNow = (pass == 0) == (n % 2 == 0);
      const auto t0 = Clock::now();
      if (measuredNow) {
        measured();
      } else {
        reference();
      }
      glFinish();
      const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
      (measuredNow ? m : r) = seconds;
    }
    // Both sets of textures go only now, so each pass of the next iteration
    // finds the same amount of freed, already mapped memory to reuse.
    cleanup();
    state.SetIterationTime(m);
    measuredSeconds += m;
    referenceSeconds += r;
    ++n;
  }
  state.counters["reference_ms"] = benchmark::Counter(referenceSeconds * 1000 / double(n));
  state.counters["ratio"] = benchmark::Counter(measuredSeconds / referenceSeconds);
}

// initDrawing of 2,000 images of 64 x 64 against the limit: the same RGBA
// pixels (the very buffers of the document) uploaded with one bare
// glTexImage2D each.
void textureSetUp(benchmark::State& state, bool indexed) {
  context();
  Sprite s = makeSprite(indexed ? kImages : 0, indexed ? 0 : kImages, kSide, 1);
  const Sprite rgba = indexed ? makeSprite(0, kImages, kSide, 1) : s;
  std::vector<const Bytes*> pixels;
  for (const Value& image : rgba.rgbaImages()) pixels.push_back(&image.asTuple()[2].asBytes());
  std::vector<GLuint> names(kImages);
  bool bare = false;
  runPaired(
      state, [&] { initDrawing(s); },
      [&] {
        glGenTextures(kImages, names.data());
        for (int i = 0; i < kImages; ++i) {
          glBindTexture(GL_TEXTURE_2D, names[i]);
          // Non-mipmap filtering first, as initDrawing does: with the initial
          // mipmap filter Mesa sets a whole mipmap chain aside for each image,
          // which makes the bare upload about three times slower.
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
          glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       pixels[i]->data());
        }
        bare = true;
      },
      [&] {
        if (bare) glDeleteTextures(kImages, names.data());
        bare = false;
        releaseDrawing(s);
      });
  state.SetItemsProcessed(state.iterations() * kImages);
}

void BM_InitDrawing_RGBA(benchmark::State& state) { textureSetUp(state, false); }
BENCHMARK(BM_InitDrawing_RGBA)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// Indexed images also go through the palette decoder, which the reference
// (ready RGBA pixels) skips: the ratio is the decode's share on top of the
// upload (one table load and one store per pixel).
void BM_InitDrawing_Indexed(benchmark::State& state) { textureSetUp(state, true); }
BENCHMARK(BM_InitDrawing_Indexed)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// One repaint of a frame of 1,000 subframes against the limit: a bare loop
// of the same GL calls per quad (bind, transform, textured quad) with every
// value precomputed, no document to read.
void BM_Repaint1000Subframes(benchmark::State& state) {
  context();
  Sprite s = makeSprite(0, 16, 32, kSubframes);
  initDrawing(s);
  struct Quad {
    GLuint texture;
    float x, y, u0;
  };
  std::vector<Quad> quads;
  const List& textures = s.attr("textures").asList();
  for (int i = 0; i < kSubframes; ++i) {
    quads.push_back({static_cast<GLuint>(textures[i % 16].asInt()), float(2 * ((i * 37) % 180 - 90)),
                     float(-2 * ((i * 53) % 180 - 90)), i % 2 == 0 ? 1.0f : 0.0f});
  }
  runPaired(
      state,
      [&] {
        beginScenePicture(10);
        draw(s, 0, 0);
      },
      [&] {
        beginScenePicture(10);
        for (const Quad& q : quads) {
          glBindTexture(GL_TEXTURE_2D, q.texture);
          glPushMatrix();
          glScalef(0.02f, 0.02f, 0.0f);
          glTranslatef(q.x, q.y, 0.0f);
          glScalef(32.0f, 32.0f, 0.0f);
          glBegin(GL_QUADS);
          glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
          glTexCoord2f(q.u0, 0.0f);
          glVertex3f(-1.0f, -1.0f, 0.0f);
          glTexCoord2f(1.0f - q.u0, 0.0f);
          glVertex3f(1.0f, -1.0f, 0.0f);
          glTexCoord2f(1.0f - q.u0, 1.0f);
          glVertex3f(1.0f, 1.0f, 0.0f);
          glTexCoord2f(q.u0, 1.0f);
          glVertex3f(-1.0f, 1.0f, 0.0f);
          glEnd();
          glPopMatrix();
        }
      },
      [] {});
  releaseDrawing(s);
  state.SetItemsProcessed(state.iterations() * kSubframes);
}
BENCHMARK(BM_Repaint1000Subframes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

}  // namespace
}  // namespace qorl

BENCHMARK_MAIN();
