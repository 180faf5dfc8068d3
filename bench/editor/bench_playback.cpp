// Playback timing through the real main window, its session and its wxTimer:
// Play on 100 frames of 40 ms should end 4000 ms after it started, within
// one frame's time, however late single timer events come. For reference,
// the same run times the ideal (4000 ms) and a plain repeating 40 ms wxTimer
// counting 100 ticks, whose lateness adds up. Needs a display:
//   xvfb-run -a build/bench/editor/bench_playback
#include <wx/evtloop.h>
#include <wx/wx.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/editor/bench_window.h"
#include "editor/mainframe.h"
#include "model/frame_timing.h"
#include "model/sprite.h"
#include "session/command_ids.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 100;
constexpr int kFrameMs = 40;
constexpr double kIdealMs = kFrames * kFrameMs;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

using qorl::bench::pumpEvents;

// One animation of kFrames frames of kFrameMs, each a default subframe
// showing the one picture.
std::shared_ptr<qorl::Sprite> timedDocument() {
  auto sprite = std::make_shared<qorl::Sprite>();
  sprite->setAttr("images", qorl::Value::list());
  // One white RGBA pixel, the picture every frame shows.
  qorl::Value pixel = qorl::Value::tuple(
      {qorl::Value(int64_t{1}), qorl::Value(int64_t{1}), qorl::Value::bytes(std::string(4, '\xff'))});
  sprite->setAttr("rgbaImages", qorl::Value::list({pixel}));
  sprite->setAttr("nImages", qorl::Value(int64_t{0}));
  sprite->setAttr("ntextures", qorl::Value(int64_t{1}));
  qorl::List frames;
  for (int i = 0; i < kFrames; ++i) {
    qorl::Value frame = qorl::Sprite::_getEmptyFrame();
    qorl::setFrameDuration(frame, kFrameMs);
    frames.push_back(frame);
  }
  sprite->setAttr("animations", qorl::Value::list({qorl::Value::list(std::move(frames))}));
  return sprite;
}

double playOnce(qorlMainFrame& frame) {
  wxCommandEvent play(wxEVT_TOOL, qorl::ID_PLAY);
  const auto start = Clock::now();
  frame.toolbarevent(play);
  while (frame.animating) wxTheApp->Dispatch();
  return ms(Clock::now() - start);
}

double repeatingTimer() {
  wxTimer timer;
  int ticks = 0;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (++ticks == kFrames) timer.Stop();
  });
  const auto start = Clock::now();
  timer.Start(kFrameMs, wxTIMER_CONTINUOUS);
  while (ticks < kFrames) wxTheApp->Dispatch();
  return ms(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) return 1;
  // Timers fire only while an event loop is active; Dispatch() serves it.
  wxGUIEventLoop loop;
  wxEventLoopActivator active(&loop);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  auto* frame = new qorlMainFrame(nullptr);
  frame->Show();
  qorl::bench::waitForView(*frame);
  frame->setDocument(timedDocument());
  pumpEvents();

  std::printf("%d frames of %d ms, Play through the main window (ideal %.0f ms):\n", kFrames, kFrameMs,
              kIdealMs);
  bool within = true;
  for (int run = 0; run < 3; ++run) {
    const double took = playOnce(*frame);
    const double plain = repeatingTimer();
    within = within && took >= kIdealMs - 1 && took <= kIdealMs + kFrameMs;
    std::printf("  run %d: playback %.1f ms (%+.1f ms), repeating 40 ms timer %.1f ms (%+.1f ms)\n", run + 1,
                took, took - kIdealMs, plain, plain - kIdealMs);
  }
  std::printf("playback ended within one frame (%d ms) of the ideal in every run: %s\n", kFrameMs,
              within ? "yes" : "no");
  frame->Destroy();
  pumpEvents();
  wxEntryCleanup();
  return within ? 0 : 1;
}
