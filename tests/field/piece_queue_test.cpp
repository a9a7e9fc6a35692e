/*
 * Checks the seven-kind bag queue. FillBag writes one shuffled bag into seven slots, AdvanceQueue
 * shifts the front bag down and refills from the next, and KindAfterNext reads whichever slot
 * holds the piece after the current one. game.Random.Override swaps in fixed draw functions, which
 * makes the orders exact. A last test pins the seeded generator's outputs.
 */
#include "field/piece_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/test_game.h"

namespace zorvel {
namespace {

using testing::MakeGame;

std::vector<std::int32_t> Slots(const Game& game, int first, int last) {
  // Returns slots first..last inclusive.
  return {game.Queue.Slots + first, game.Queue.Slots + last + 1};
}

// Draws 0, 2, 1, 0, 2, 1, 0 for the bag's falling bounds 6..0.
std::int32_t RemainderOfThree(std::int32_t n) {
  return n % 3;
}

// Shared by RecordBound and cleared before use, since each call appends.
std::vector<std::int32_t> bounds;
std::int32_t RecordBound(std::int32_t n) {
  bounds.push_back(n);
  return n / 2;
}

// The first kind is drawn directly; each later draw n picks the n-th kind not yet drawn.
TEST(FillBag, FixedSourcesGiveKnownOrders) {
  struct BagCase {
    const char* name;
    std::int32_t (*source)(std::int32_t);
    std::int32_t firstSlot;
    std::vector<std::int32_t> order;
  };
  // Trace of "mid-range draws": draw 0 takes 1 from 1..7, draw 2 takes 4 from 2..7, draw 1 takes 3
  // from {2,3,5,6,7}, then 2, 7, 6 and 5.
  const BagCase cases[] = {
      {"always 0", testing::AlwaysZero, 1, {1, 2, 3, 4, 5, 6, 7}},
      {"always the upper bound", testing::AlwaysUpperBound, 8, {7, 6, 5, 4, 3, 2, 1}},
      {"mid-range draws", RemainderOfThree, 1, {1, 4, 3, 2, 7, 6, 5}},
  };
  for (const BagCase& c : cases) {
    Game game = MakeGame();
    game.Random.Override = c.source;
    FillBag(game.Queue, game.Random, c.firstSlot);
    EXPECT_EQ(Slots(game, c.firstSlot, c.firstSlot + 6), c.order) << c.name;
  }
}

TEST(FillBag, MakesSevenDrawsWithFallingUpperBounds) {
  Game game = MakeGame();
  game.Random.Override = RecordBound;
  bounds.clear();
  FillBag(game.Queue, game.Random, 1);
  EXPECT_EQ(bounds, (std::vector<std::int32_t>{6, 5, 4, 3, 2, 1, 0}));
}

TEST(AdvanceQueue, ShiftsTheFrontBagThenMovesTheNextBagForwardInItsOrder) {
  Game game = MakeGame();
  game.Random.Override = testing::AlwaysZero;
  const std::vector<std::int32_t> front{3, 1, 4, 7, 5, 2, 6}, next{5, 3, 7, 1, 6, 2, 4};
  std::copy(front.begin(), front.end(), game.Queue.Slots + 1);
  std::copy(next.begin(), next.end(), game.Queue.Slots + 8);
  for (int advanced = 1; advanced <= 6; ++advanced) {
    AdvanceQueue(game.Queue, game.Random);
    std::vector<std::int32_t> left(front.begin() + advanced, front.end());
    // Each advance shifts the front bag down and leaves a 0 at its end. After two advances the
    // front is {4, 7, 5, 2, 6, 0, 0}.
    left.resize(7, 0);
    EXPECT_EQ(Slots(game, 1, 7), left) << advanced;
    EXPECT_EQ(Slots(game, 8, 14), next) << advanced;
  }
  AdvanceQueue(game.Queue, game.Random);
  EXPECT_EQ(Slots(game, 1, 7), next);
  // The seventh advance moves the next bag forward. AlwaysZero then refills slots 8..14 as 1..7.
  EXPECT_EQ(Slots(game, 8, 14), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(PieceQueue, EverySevenPiecesArePermutationAndSlotsFollowTheBags) {
  Game game = MakeGame(42);
  FillBag(game.Queue, game.Random, 1);
  FillBag(game.Queue, game.Random, 8);
  std::vector<std::int32_t> dealt;
  for (int piece = 1; piece <= 70; ++piece) {
    dealt.push_back(game.Queue.Slots[1]);
    // inBag runs 1..7 within each bag of seven dealt pieces.
    const int inBag = (piece - 1) % 7 + 1;
    AdvanceQueue(game.Queue, game.Random);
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
    // Random(source, n) stays within 0..n, with both ends included.
    EXPECT_TRUE(value >= 0 && value <= n);
  }
  // The generator is ours, so these values hold on every compiler and machine.
  RandomSource c = SeededRandom(1);
  std::vector<std::int32_t> first;
  for (int i = 0; i < 8; ++i) first.push_back(Random(c, 9));
  EXPECT_EQ(first, (std::vector<std::int32_t>{5, 9, 0, 5, 1, 8, 5, 3}));
  // Fixed expected outputs tie the sequence to this generator, so any change to it fails here.
  EXPECT_EQ(MixSeed(1, 2), 17976013367585798959ULL);
}

}  // namespace
}  // namespace zorvel
