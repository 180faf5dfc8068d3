// The image list at scale, on documents of many 32x32 RGBA images:
//  - BM_UpdateImageDialog/N: updateImageDialog on a document of N images,
//    up to the end of the list's first paint; per_image should stay about
//    the same from 500 to 4,000 images.
//  - BM_Open/4000/{0,1}: Open of the 4,000-image document in the real main
//    window (read, textures, lists, history, image list and the first paint
//    of the view and the list) into an empty window and in place of an open
//    document, next to BM_ReferenceReadAndTextures/4000: reading the same
//    file and making its textures, without any window work.
//  - BM_OpenAgainstReference/4000/{0,1}: the same two, with Open and the
//    reference taken turn about; `ratio` is Open's time over the
//    reference's.
//
// Open ends when the new document is shown. What it leaves for later is
// outside the time: the replaced document freed once the events of the
// moment are handled, and the undo history's first snapshot, taken at the
// first change. So are the releases around the timings, finished with a
// draw (the driver frees deleted textures at its next draw).
//
// Run under a display: xvfb-run -a build/bench/editor/bench_imagelist
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <wx/wx.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/editor/bench_window.h"
#include "bench_documents.h"
#include "editor/glcanvas.h"
#include "editor/imagelist.h"
#include "editor/mainframe.h"
#include "editor/thumbnail_strip.h"
#include "format/sprite_file.h"
#include "model/change_count.h"
#include "render/drawing.h"

namespace {

using qorl::bench::pumpEvents;

qorlMainFrame* openWindow() {
  qorlMainFrame* frame = create(nullptr);
  frame->Show();
  qorl::bench::waitForView(*frame);
  return frame;
}

void closeWindow(qorlMainFrame* frame) {
  frame->Destroy();
  pumpEvents();
}

void reportPerImage(benchmark::State& state) {
  state.counters["per_image"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_UpdateImageDialog(benchmark::State& state) {
  qorlMainFrame* frame = openWindow();
  frame->setDocument(std::make_shared<qorl::Sprite>(qorl::bench::manySmallImagesSprite(int(state.range(0)))));
  pumpEvents();
  for (auto _ : state) {
    frame->updateImageDialog();
    frame->dialog->panel->Update();  // its first paint, now
    state.PauseTiming();
    pumpEvents();
    state.ResumeTiming();
  }
  reportPerImage(state);
  closeWindow(frame);
}
BENCHMARK(BM_UpdateImageDialog)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

std::string documentFile(int images) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("qorl-bench-imagelist-" + std::to_string(images) + ".sprite"))
                               .string();
  if (!std::filesystem::exists(path)) qorl::writeSpriteFile(qorl::bench::manySmallImagesSprite(images), path);
  return path;
}

// Open as the user sees it end: the view and the list painted.
void openAndPaint(qorlMainFrame* frame, const std::string& path) {
  frame->loadFile(path);
  frame->glcanvas->RedrawGL();
  glFinish();
  frame->dialog->panel->Update();
}

// The driver frees deleted textures only at its next draw: a draw here
// finishes a release made outside the timings (a closed or replaced
// document, the reference's textures), which the next timed Open's first
// paint would otherwise pay for. In the editor, paints come between.
void settleDrawing(qorlMainFrame* frame) {
  frame->glcanvas->RedrawGL();
  glFinish();
}

// What follows an Open, kept out of every timing: the events of the moment
// (the replaced document freed), and the first change to a document, before
// which the undo history takes its first snapshot of the opened one. Else
// the reference's reading, a change to a document of its own, would pay
// for that snapshot.
void afterOpen(qorlMainFrame* frame) {
  pumpEvents();
  settleDrawing(frame);
  qorl::noteChange();
}

// The reference's work: the file read and its textures made (in the
// current GL context); the caller releases them.
std::shared_ptr<qorl::Sprite> readWithTextures(const std::string& path) {
  auto doc = std::make_shared<qorl::Sprite>(qorl::readSpriteFile(path));
  initDrawing(*doc);
  glFinish();
  return doc;
}

// Open into an empty window (/0: the document closed, outside the time,
// before each Open) and in place of the same document already open (/1:
// its textures released and its history dropped as part of Open).
void BM_Open(benchmark::State& state) {
  const std::string path = documentFile(int(state.range(0)));
  const bool replacing = state.range(1) != 0;
  qorlMainFrame* frame = openWindow();
  for (auto _ : state) {
    if (!replacing) {
      state.PauseTiming();
      frame->session.closeDocument();
      pumpEvents();
      settleDrawing(frame);
      state.ResumeTiming();
    }
    openAndPaint(frame, path);
    state.PauseTiming();
    afterOpen(frame);
    state.ResumeTiming();
  }
  reportPerImage(state);
  closeWindow(frame);
}
BENCHMARK(BM_Open)->Args({4000, 0})->Args({4000, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference for BM_Open: the same file read and its textures made, in a GL
// context of the same kind, released afterwards (outside the time).
void BM_ReferenceReadAndTextures(benchmark::State& state) {
  const std::string path = documentFile(int(state.range(0)));
  qorlMainFrame* frame = openWindow();
  frame->glcanvas->MakeCurrent();
  for (auto _ : state) {
    auto doc = readWithTextures(path);
    state.PauseTiming();
    releaseDrawing(*doc);
    settleDrawing(frame);
    state.ResumeTiming();
  }
  reportPerImage(state);
  closeWindow(frame);
}
BENCHMARK(BM_ReferenceReadAndTextures)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Open and its reference taken turn about in each iteration, so that a
// shared machine's changing speed weighs on both alike: the iteration time
// is Open's, and `ratio` is Open's total time over the reference's.
void BM_OpenAgainstReference(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string path = documentFile(int(state.range(0)));
  const bool replacing = state.range(1) != 0;
  qorlMainFrame* frame = openWindow();
  if (replacing) frame->loadFile(path);
  pumpEvents();
  double openSeconds = 0, referenceSeconds = 0;
  for (auto _ : state) {
    if (!replacing) {
      frame->session.closeDocument();
      pumpEvents();
      settleDrawing(frame);
    }
    frame->glcanvas->MakeCurrent();
    Clock::time_point start = Clock::now();
    auto doc = readWithTextures(path);
    referenceSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    releaseDrawing(*doc);
    doc.reset();
    pumpEvents();
    settleDrawing(frame);

    start = Clock::now();
    openAndPaint(frame, path);
    const double open = std::chrono::duration<double>(Clock::now() - start).count();
    openSeconds += open;
    state.SetIterationTime(open);
    afterOpen(frame);
  }
  state.counters["reference_ms"] = 1000 * referenceSeconds / double(state.iterations());
  state.counters["ratio"] = referenceSeconds > 0 ? openSeconds / referenceSeconds : 0;
  closeWindow(frame);
}
BENCHMARK(BM_OpenAgainstReference)
    ->Args({4000, 0})
    ->Args({4000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int images : {4000}) std::filesystem::remove(documentFile(images));
  wxEntryCleanup();
  return 0;
}
