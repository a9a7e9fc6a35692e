/*
 * Checks the frame pacer: its period follows from a refresh rate, and NextWait gives the time each
 * frame should wait until. The deadlines stay one period apart, a short miss keeps the cadence,
 * and a longer stall or a Reset starts a new cadence. Time is passed in as a value, so no real
 * clock is involved.
 */
#include "platform/sdl_frame_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace zorvel {
namespace {

using std::chrono::milliseconds;
using Clock = FramePacer::Clock;

TEST(FramePacer, RefreshRateSetsThePeriod) {
  FramePacer pacer;
  const struct {
    int Hertz;
    long long Nanoseconds;
  } cases[] = {{60, 16'666'666}, {0, 16'666'666}, {-5, 16'666'666}, {144, 6'944'444}, {50, 20'000'000}};
  for (const auto& c : cases) {
    pacer.SetRefreshRate(c.Hertz);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::nanoseconds>(pacer.Period()).count(), c.Nanoseconds)
        << c.Hertz << " Hz";
  }
}

// The wait of each frame, for frames whose work ends at the given times.
TEST(FramePacer, KeepsACadenceAndStartsAnewAfterAStall) {
  FramePacer pacer;
  pacer.SetRefreshRate(50);  // 20 ms
  const Clock::time_point t0{};
  const struct {
    int NowMs;
    int WaitUntilMs;  // equal to NowMs: no wait
    const char* Why;
  } frames[] = {
      {0, 0, "the first frame is shown at once"},
      {5, 20, "a quick frame waits for its deadline"},
      {25, 40, "waits for the next deadline"},
      {65, 65, "deadline 60 missed by 5 ms: no wait, and the cadence is kept"},
      {70, 80, "back on the cadence"},
      {125, 125, "deadline 100 missed by more than a period: a new cadence from here"},
      {130, 145, "the new cadence"},
      {500, 500, "a long stall starts a new cadence too"},
      {501, 520, "the newest cadence"},
  };
  for (const auto& f : frames) {
    // NextWait may return a deadline that has already passed, as in the 65 ms frame. Taking the
    // later of it and now turns that into no wait.
    const Clock::time_point until =
        std::max(pacer.NextWait(t0 + milliseconds(f.NowMs)), t0 + milliseconds(f.NowMs));
    EXPECT_EQ(std::chrono::duration_cast<milliseconds>(until - t0).count(), f.WaitUntilMs) << f.Why;
  }
  pacer.Reset();
  EXPECT_TRUE(pacer.NextWait(t0 + milliseconds(505)) == t0 + milliseconds(505)) << "reset: shown at once";
}

}  // namespace
}  // namespace zorvel
