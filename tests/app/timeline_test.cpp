// The timeline's positions and keys, on positions made by hand.
#include "app/timeline.h"

#include <gtest/gtest.h>

#include <memory>

namespace zorvel {
namespace {

// The position after piece `n`, told apart from the others by its piece count alone.
Game After(std::int32_t n, PlayPhase phase = PlayPhase::Spawn) {
  Game game{};
  game.PieceCount = n;
  game.Phase = phase;
  return game;
}

std::unique_ptr<Timeline> KeptUpTo(std::int32_t last) {
  auto timeline = std::make_unique<Timeline>();
  ClearTimeline(*timeline);
  for (std::int32_t n = 1; n <= last; ++n) KeepPosition(*timeline, After(n));
  return timeline;
}

TimelineStep Press(Timeline& timeline, const Game& live, int key) {
  KeyHoldCounters keys{};
  keys.Frames[key] = 1;
  return TimelineInput(keys, timeline, live);
}

// Past the capacity the oldest slots hold the latest pieces: every piece from the earliest kept on
// is shown as itself, and Home goes to the earliest.
TEST(Timeline, KeepsTheLatestPiecesPastItsCapacity) {
  for (const std::int32_t last : {kTimelineCapacity, kTimelineCapacity + 1, kTimelineCapacity + 3}) {
    SCOPED_TRACE(last);
    const auto timeline = KeptUpTo(last);
    const Game live = After(last + 1, PlayPhase::Fall);
    EXPECT_EQ(FirstKept(*timeline), last - kTimelineCapacity + 1);
    for (std::int32_t n = FirstKept(*timeline); n <= last; ++n) {
      timeline->Shown = n;
      ASSERT_EQ(ShownGame(*timeline, live).PieceCount, n);
    }
    EXPECT_EQ(Press(*timeline, live, kKeyHome), TimelineStep::Moved);
    EXPECT_EQ(ShownGame(*timeline, live).PieceCount, FirstKept(*timeline));
  }
}

// Between two pieces the keys count back from the latest piece, as if it were one piece on.
TEST(Timeline, BackFromBetweenTwoPiecesCountsFromTheLatest) {
  struct Case {
    int Key;
    std::int32_t Shown;
  };
  for (const Case c : {Case{kKeyLeft, 30}, Case{kKeyPageUp, 30 - kTimelinePage + 1}, Case{kKeyHome, 1}}) {
    SCOPED_TRACE(c.Key);
    const auto timeline = KeptUpTo(30);
    const Game live = After(30, PlayPhase::Fall);
    ASSERT_EQ(PieceOnScreen(*timeline, live), 0);
    EXPECT_EQ(Press(*timeline, live, c.Key), TimelineStep::Moved);
    EXPECT_EQ(PieceOnScreen(*timeline, live), c.Shown);
  }
}

}  // namespace
}  // namespace zorvel
