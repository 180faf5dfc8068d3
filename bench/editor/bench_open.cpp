// Open of the pixel-heavy document (400 RGBA images of 256 x 256, about
// 100 MB) in the real main window: time from loadFile to the end of the
// first repaint that draws its first frame. For reference, the same run
// times reading the file alone and reading it plus building the textures
// (no window). Needs a display: xvfb-run -a bench_open
#include <GL/gl.h>
#include <wx/wx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/editor/bench_window.h"
#include "bench_documents.h"
#include "editor/mainframe.h"
#include "format/sprite_file.h"
#include "render/drawing.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

using qorl::bench::pumpEvents;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) return 1;
  const std::string path = (std::filesystem::temp_directory_path() / "qorl-bench-open.sprite").string();
  qorl::writeSpriteFile(qorl::bench::pixelHeavySprite(), path);
  std::printf("document: %.1f MB\n", std::filesystem::file_size(path) / 1e6);

  auto* frame = new qorlMainFrame(nullptr);
  frame->Show();
  qorl::bench::waitForView(*frame);
  const int runs = 3;
  std::vector<double> open, readOnly, readAndTextures;
  for (int run = 0; run < runs; ++run) {
    auto t0 = Clock::now();
    qorl::Sprite s = qorl::readSpriteFile(path);
    readOnly.push_back(ms(Clock::now() - t0));

    frame->glcanvas->MakeCurrent();
    t0 = Clock::now();
    auto doc = std::make_shared<qorl::Sprite>(qorl::readSpriteFile(path));
    initDrawing(*doc);
    glFinish();
    readAndTextures.push_back(ms(Clock::now() - t0));
    releaseDrawing(*doc);

    t0 = Clock::now();
    frame->loadFile(path);
    frame->glcanvas->RedrawGL();
    glFinish();
    open.push_back(ms(Clock::now() - t0));
    pumpEvents();
  }
  std::printf("open to first frame drawn (median of %d): %.0f ms\n", runs, median(open));
  std::printf("  reference, read only:                %.0f ms\n", median(readOnly));
  std::printf("  reference, read + textures:          %.0f ms\n", median(readAndTextures));
  frame->Destroy();
  pumpEvents();
  std::filesystem::remove(path);
  wxEntryCleanup();
  return 0;
}
