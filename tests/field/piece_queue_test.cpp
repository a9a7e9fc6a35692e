#include "field/piece_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/test_game.h"

namespace zorvel {
namespace {

using testing::MakeGame;

std::vector<std::int32_t> Slots(const Game& game, int first, int last) {
  return {game.Queue.Slots + first, game.Queue.Slots + last + 1};
}

TEST(FillBag, FixedSourcesGiveKnownOrders) {
  Game game = MakeGame();
  game.Random.Override = testing::AlwaysZero;
  FillBag(game, 1);
  EXPECT_EQ(Slots(game, 1, 7), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7}));
  game.Random.Override = testing::AlwaysUpperBound;
  FillBag(game, 8);
  EXPECT_EQ(Slots(game, 8, 14), (std::vector<std::int32_t>{7, 6, 5, 4, 3, 2, 1}));
}

std::vector<std::int32_t> bounds;
std::int32_t RecordBound(std::int32_t n) {
  bounds.push_back(n);
  return n / 2;
}

TEST(FillBag, MakesSevenDrawsWithFallingUpperBounds) {
  Game game = MakeGame();
  game.Random.Override = RecordBound;
  bounds.clear();
  FillBag(game, 1);
  EXPECT_EQ(bounds, (std::vector<std::int32_t>{6, 5, 4, 3, 2, 1, 0}));
}

TEST(PieceQueue, EverySevenPiecesArePermutationAndSlotsFollowTheBags) {
  Game game = MakeGame(42);
  FillBag(game, 1);
  FillBag(game, 8);
  std::vector<std::int32_t> dealt;
  for (int piece = 1; piece <= 70; ++piece) {
    dealt.push_back(game.Queue.Slots[1]);
    const int inBag = (piece - 1) % 7 + 1;
    AdvanceQueue(game);
    // Slots 8..14 always hold a full bag.
    std::vector<std::int32_t> next = Slots(game, 8, 14);
    std::sort(next.begin(), next.end());
    EXPECT_EQ(next, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7}));
    if (inBag == 6) {
      // The front bag's last kind is in slot 1; the one after next comes from slot 8.
      EXPECT_EQ(game.Queue.Slots[2], 0);
      EXPECT_EQ(KindAfterNext(game.Queue), game.Queue.Slots[8]);
    } else {
      EXPECT_EQ(KindAfterNext(game.Queue), game.Queue.Slots[2]);
    }
  }
  for (size_t bag = 0; bag < dealt.size(); bag += 7) {
    std::vector<std::int32_t> kinds(dealt.begin() + bag, dealt.begin() + bag + 7);
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7}));
  }
}

TEST(Random, SameSeedSameSequenceAndValuesInRange) {
  RandomSource a = SeededRandom(7), b = SeededRandom(7);
  for (int i = 0; i < 1000; ++i) {
    const std::int32_t n = i % 10;
    const std::int32_t value = Random(a, n);
    EXPECT_EQ(value, Random(b, n));
    EXPECT_TRUE(value >= 0 && value <= n);
  }
  // The generator is ours, so these values hold on every compiler and machine.
  RandomSource c = SeededRandom(1);
  std::vector<std::int32_t> first;
  for (int i = 0; i < 8; ++i) first.push_back(Random(c, 9));
  EXPECT_EQ(first, (std::vector<std::int32_t>{5, 9, 0, 5, 1, 8, 5, 3}));
  EXPECT_EQ(MixSeed(1, 2), 17976013367585798959ULL);
}

}  // namespace
}  // namespace zorvel
