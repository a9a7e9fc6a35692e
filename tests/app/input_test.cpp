/*
 * Checks how raw input becomes what the program reads each frame. SampleKeys turns the platform's
 * keyboard into a count of consecutive held frames per key code, read back through KeyHeldFrames.
 * SampleMouse copies the buttons and position, and a press that came and went between samples
 * still counts for one sample. TitleMenuInput reads those counters to move the title cursor and
 * pick Start or Quit. The counters carry over from call to call, so each test starts them zeroed
 * and samples in order.
 */
#include "app/input.h"

#include <gtest/gtest.h>

#include "tests/app/fakes.h"

namespace zorvel {
namespace {

using testing::FakePlatform;

TEST(SampleKeys, CountsConsecutiveHeldFramesAndZeroesOnRelease) {
  FakePlatform platform;
  KeyHoldCounters counters{};
  platform.Hold(kKeyZ);
  for (int expected : {1, 2, 3}) {
    SampleKeys(platform, counters);
    EXPECT_EQ(KeyHeldFrames(counters, kKeyZ), expected);
    EXPECT_EQ(KeyHeldFrames(counters, kKeyUp), 0);
  }
  platform.Hold(kKeyZ, false);
  SampleKeys(platform, counters);
  EXPECT_EQ(KeyHeldFrames(counters, kKeyZ), 0);
  platform.Hold(kKeyZ);
  SampleKeys(platform, counters);
  EXPECT_EQ(KeyHeldFrames(counters, kKeyZ), 1) << "a new hold starts again at 1";
}

// Both ends of the code range are counted. A counter already at 2147483647 stays there rather than
// wrapping to a negative count. Codes below 0 or above 255 read as 0 rather than indexing past the
// array.
TEST(SampleKeys, EveryCodeIsCountedAndALongHoldNeverTurnsNegative) {
  FakePlatform platform;
  KeyHoldCounters counters{};
  platform.Hold(0);
  platform.Hold(255);
  counters.Frames[255] = 2147483647;
  SampleKeys(platform, counters);
  EXPECT_EQ(KeyHeldFrames(counters, 0), 1);
  EXPECT_EQ(KeyHeldFrames(counters, 255), 2147483647);
  EXPECT_EQ(KeyHeldFrames(counters, -1), 0);
  EXPECT_EQ(KeyHeldFrames(counters, 256), 0);
}

// A tap that is pressed and released before the next sample shows as held for that one sample and
// is over at the one after. On a key already held, a tap extends the same hold instead of starting
// a new one, so the count goes from 1 to 2.
TEST(SampleKeys, ATapBetweenTwoSamplesCountsAsHeldOnce) {
  FakePlatform platform;
  KeyHoldCounters counters{};
  platform.Tap(kKeyZ);
  SampleKeys(platform, counters);
  EXPECT_EQ(KeyHeldFrames(counters, kKeyZ), 1);
  SampleKeys(platform, counters);
  EXPECT_EQ(KeyHeldFrames(counters, kKeyZ), 0) << "the tap is over";

  platform.Hold(kKeyUp);
  SampleKeys(platform, counters);
  platform.Tap(kKeyUp);  // released and pressed again between samples: still one hold
  SampleKeys(platform, counters);
  EXPECT_EQ(KeyHeldFrames(counters, kKeyUp), 2);
}

// The press between samples joins the held button, so 1 with 4 reads as 5 once. It is gone by the
// next sample, leaving the held 4.
TEST(SampleMouse, AClickBetweenTwoSamplesCountsAsHeldOnce) {
  FakePlatform platform;
  MouseSample mouse{};
  platform.MouseButtonPresses = 1;
  platform.MouseButtons = 4;
  SampleMouse(platform, mouse);
  EXPECT_EQ(mouse.Buttons, 5);
  SampleMouse(platform, mouse);
  EXPECT_EQ(mouse.Buttons, 4);
}

TEST(SampleMouse, PositionOutsideTheWindowIsNotClamped) {
  FakePlatform platform;
  platform.MouseButtons = 5;
  platform.MouseX = -30;
  platform.MouseY = 900;
  MouseSample mouse{};
  SampleMouse(platform, mouse);
  EXPECT_EQ(mouse.Buttons, 5);
  EXPECT_EQ(mouse.X, -30);
  EXPECT_EQ(mouse.Y, 900);
}

// Cursor 1 confirms Start and cursor 2 confirms Quit. Up moves to 1 and Down to 2, and Z then
// confirms whatever the cursor is after the move.
TEST(TitleMenuInput, HeldKeysMoveTheCursorThenConfirm) {
  struct Case {
    bool Up, Down, Z;
    std::int32_t CursorBefore, CursorAfter;
    AppState StateAfter;
  };
  const Case cases[] = {
      {false, false, false, 1, 1, AppState::Title},
      {false, false, true, 1, 1, AppState::Start},
      {false, false, true, 2, 2, AppState::Quit},
      {true, false, false, 2, 1, AppState::Title},
      {false, true, false, 1, 2, AppState::Title},
      {true, true, false, 1, 2, AppState::Title},  // Down is read after Up
      {true, false, true, 2, 1, AppState::Start},  // the move counts in the same frame
      {false, true, true, 1, 2, AppState::Quit},
      {true, true, true, 1, 2, AppState::Quit},
  };
  for (const Case& c : cases) {
    KeyHoldCounters counters{};
    // 7 is above 1, so each case checks that a long hold still acts and that a fresh press is not
    // needed.
    counters.Frames[kKeyUp] = c.Up ? 7 : 0;  // held for a while: no fresh press needed
    counters.Frames[kKeyDown] = c.Down ? 7 : 0;
    counters.Frames[kKeyZ] = c.Z ? 7 : 0;
    std::int32_t cursor = c.CursorBefore;
    AppState state = AppState::Title;
    TitleMenuInput(counters, cursor, state);
    EXPECT_EQ(cursor, c.CursorAfter) << c.Up << c.Down << c.Z << c.CursorBefore;
    EXPECT_EQ(state, c.StateAfter) << c.Up << c.Down << c.Z << c.CursorBefore;
  }
}

}  // namespace
}  // namespace zorvel
