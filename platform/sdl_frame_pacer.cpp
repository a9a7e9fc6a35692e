#include "platform/sdl_frame_pacer.h"

#include <thread>

namespace zorvel {

void FramePacer::SetRefreshRate(int hertz) {
  if (hertz <= 0) hertz = 60;
  period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(1'000'000'000LL / hertz));
}

FramePacer::Clock::time_point FramePacer::NextWait(Clock::time_point now) {
  if (!hasDeadline_ || now > deadline_ + period_) {
    hasDeadline_ = true;
    deadline_ = now + period_;
    return now;
  }
  const Clock::time_point until = deadline_;
  deadline_ += period_;
  return until;
}

void FramePacer::WaitUntil(Clock::time_point until) {
  // Sleeping overshoots by up to about a millisecond; spin the rest for an even cadence.
  constexpr auto kSpin = std::chrono::milliseconds(1);
  Clock::time_point now = Clock::now();
  if (until - now > kSpin) std::this_thread::sleep_for(until - kSpin - now);
  while (Clock::now() < until) std::this_thread::yield();
}

}  // namespace zorvel
