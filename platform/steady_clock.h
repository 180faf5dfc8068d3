// The clock the editor's times are read from: monotonic milliseconds, so
// that playback and key runs are not thrown off when the wall clock is set.
#pragma once

#include <chrono>

namespace qorl::platform {

inline long long steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace qorl::platform
