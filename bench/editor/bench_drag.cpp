// Cost of one drag step on the view: the motion event goes through the
// view's handler to the main window, which stores the new position, rebuilds
// the parameter list and asks for a repaint. Measured on a frame of 50
// subframes, 1,000 motion events per run, next to the bare toolkit work of
// the same step (an 11-row list rebuild plus a repaint request) as the
// reference.
//
// Run under a display: xvfb-run -a build/bench/editor/bench_drag
#include <benchmark/benchmark.h>
#include <wx/glcanvas.h>
#include <wx/listctrl.h>
#include <wx/wx.h>

#include <memory>
#include <string>

#include "editor/mainframe.h"
#include "model/sprite.h"

using qorl::Value;

namespace {

constexpr int kSubframes = 50;
constexpr int kEvents = 1000;

std::shared_ptr<qorl::Sprite> makeSprite() {
  auto s = std::make_shared<qorl::Sprite>();
  s->setAttr("images", Value::list());
  s->setAttr("rgbaImages",
             Value::list({Value::tuple({Value(2), Value(2), Value::bytes(std::string(16, '\x7f'))})}));
  s->setAttr("nImages", Value(0));
  s->setAttr("ntextures", Value(1));
  s->setAttr("animations", Value::list());
  s->addAnim();
  for (int i = 1; i < kSubframes; ++i) s->addSubframe(0, 0);
  return s;
}

qorlMainFrame* openWindow() {
  qorlMainFrame* frame = create(nullptr);
  frame->Show();
  for (int i = 0; i < 400 && !frame->glcanvas->MakeCurrent(); ++i) {
    wxYield();
    wxMilliSleep(5);
  }
  frame->setDocument(makeSprite());
  for (int i = 0; i < 10; ++i) wxYield();
  return frame;
}

void closeWindow(qorlMainFrame* frame) {
  frame->Destroy();
  wxTheApp->ProcessIdle();
}

void sendMouse(wxWindow* view, wxEventType type, int x, int y, bool control) {
  wxMouseEvent event(type);
  event.SetEventObject(view);
  event.SetPosition(wxPoint(x, y));
  event.SetLeftDown(true);
  event.SetControlDown(control);
  view->GetEventHandler()->ProcessEvent(event);
}

// One drag of kEvents motion events, back and forth so values stay small.
void dragOnce(qorlMainFrame* frame, bool control) {
  sendMouse(frame->glcanvas, wxEVT_LEFT_DOWN, 200, 200, false);
  for (int i = 1; i <= kEvents; ++i) {
    const int offset = (i / 50) % 2 ? 50 - i % 50 : i % 50;
    sendMouse(frame->glcanvas, wxEVT_MOTION, 200 + offset, 200 + offset / 2, control);
  }
}

// Google Benchmark shows an inverted rate as seconds per event.
void reportPerEvent(benchmark::State& state) {
  state.counters["per_event"] = benchmark::Counter(static_cast<double>(state.iterations() * kEvents),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DragMove(benchmark::State& state) {
  qorlMainFrame* frame = openWindow();
  frame->lsubframes->SetItemState(kSubframes, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  for (auto _ : state) dragOnce(frame, false);
  reportPerEvent(state);
  closeWindow(frame);
}
BENCHMARK(BM_DragMove)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DragScale(benchmark::State& state) {
  qorlMainFrame* frame = openWindow();
  for (auto _ : state) dragOnce(frame, true);
  reportPerEvent(state);
  closeWindow(frame);
}
BENCHMARK(BM_DragScale)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same drag, letting each requested repaint run (50 subframes drawn)
// before the next event: what the user waits for when events arrive slower
// than the screen refreshes.
void BM_DragMoveWithRepaint(benchmark::State& state) {
  qorlMainFrame* frame = openWindow();
  for (auto _ : state) {
    sendMouse(frame->glcanvas, wxEVT_LEFT_DOWN, 200, 200, false);
    for (int i = 1; i <= kEvents; ++i) {
      const int offset = (i / 50) % 2 ? 50 - i % 50 : i % 50;
      sendMouse(frame->glcanvas, wxEVT_MOTION, 200 + offset, 200, false);
      frame->glcanvas->Update();
    }
  }
  reportPerEvent(state);
  closeWindow(frame);
}
BENCHMARK(BM_DragMoveWithRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the toolkit's own share of a step, on bare controls of the same
// kinds: rebuild an 11-row, two-column report list and request a repaint of
// a GL canvas, 1,000 times.
void BM_ReferenceBareRebuild(benchmark::State& state) {
  auto* top = new wxFrame(nullptr, wxID_ANY, "reference", wxPoint(50, 50), wxSize(400, 400));
  auto* list = new wxListCtrl(top, wxID_ANY, wxPoint(0, 0), wxSize(250, 400), wxLC_REPORT | wxLC_EDIT_LABELS);
  list->InsertColumn(0, "Value");
  list->InsertColumn(1, "Descr.");
  auto* display = new wxFrame(top, wxID_ANY, "reference view", wxPoint(450, 50), wxSize(400, 400));
  wxGLAttributes attributes;
  attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
  auto* canvas = new wxGLCanvas(display, attributes);
  top->Show();
  display->Show();
  for (int i = 0; i < 10; ++i) wxYield();
  for (auto _ : state) {
    for (int e = 0; e < kEvents; ++e) {
      list->DeleteAllItems();
      for (long r = 0; r < 11; ++r) {
        const long at = list->InsertItem(r, wxString::Format("%d", e + static_cast<int>(r)));
        list->SetItem(at, 1, "Description");
      }
      canvas->Refresh(false);
    }
  }
  reportPerEvent(state);
  top->Destroy();
  wxTheApp->ProcessIdle();
}
BENCHMARK(BM_ReferenceBareRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "bench_drag needs a display (run it under xvfb-run -a)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  wxEntryCleanup();
  return 0;
}
