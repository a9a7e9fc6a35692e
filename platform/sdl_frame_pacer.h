// Frame pacing at the display's refresh rate. Renderers do not reliably wait for the retrace
// (Xvfb, no GL, dummy drivers), so the main window keeps a deadline per frame itself.
#pragma once

#include <chrono>

namespace zorvel {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // Refresh rate in Hz; 0 or less (unknown) counts as 60.
  void SetRefreshRate(int hertz);
  Clock::duration Period() const { return period_; }

  // Forgets the deadline: the next frame is shown at once and starts a new cadence.
  void Reset() { hasDeadline_ = false; }

  // Called once per frame at `now`; returns the time to wait until (at or before `now`: no wait).
  // A frame less than one period late is not waited for and the cadence catches up; a longer
  // stall (a modal dialog, a suspended process) starts a new cadence instead of racing.
  Clock::time_point NextWait(Clock::time_point now);

  // Sleeps, then spins the last stretch, until `until`.
  static void WaitUntil(Clock::time_point until);

 private:
  Clock::duration period_ = std::chrono::nanoseconds(1'000'000'000 / 60);
  Clock::time_point deadline_{};
  bool hasDeadline_ = false;
};

}  // namespace zorvel
