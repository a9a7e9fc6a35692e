/*
 * Runs the AI-driven game for thousands of frames and checks two things: the field keeps its
 * borders empty, and play allocates nothing once warmed up. Play calls PlayStep with AiPlacePiece
 * once per frame and resets the game whenever a game over has finished, so one call can span many
 * games.
 */
#include <gtest/gtest.h>

#include "ai/ai_driver.h"
#include "flow/play_step.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/test_game.h"

namespace zorvel {
namespace {

// Plays `frames` frames with the AI, starting a new game whenever one ends.
void Play(Game& game, GameSettings& settings, PanelRequests& requests, const EditMap& map, int frames,
          void (*check)(const Game&) = nullptr) {
  for (int frame = 0; frame < frames; ++frame) {
    const PlayOutcome outcome = PlayStep(game, settings, requests, AiPlacePiece);
    if (check != nullptr) check(game);
    // Only a finished game over resets, so the frame budget carries on into a fresh game each time
    // one ends.
    if (outcome == PlayOutcome::GameOverFinished) ResetGame(game, settings, requests, map);
  }
}

void CheckInvariants(const Game& game) {
  // An ASSERT in this void helper returns only from CheckInvariants. The failure is recorded, but
  // Play keeps stepping.
  for (int r = 0; r < kGridRows; ++r) ASSERT_EQ(game.Field.Cells[0][r], 0) << "column 0, row " << r;
  for (int c = 0; c < kGridColumns; ++c) {
    ASSERT_EQ(game.Field.Cells[c][0], 0) << "row 0, column " << c;
    for (int r = 21; r < kGridRows; ++r) ASSERT_EQ(game.Field.Cells[c][r], 0) << c << "," << r;
    for (int r = 1; r <= kRows; ++r) {
      ASSERT_TRUE(game.Field.Cells[c][r] >= 0 && game.Field.Cells[c][r] <= 16) << c << "," << r;
    }
  }
}

TEST(Soak, LongRandomPlayKeepsTheFieldsBordersEmpty) {
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    Game game = testing::MakeGame(seed);
    // Seeds 1 to 6 give four mixes of the first two values: seed 1 gives {3, 5}, seed 2 gives {1,
    // 5}, seed 4 gives {1, 25} and seed 5 gives {3, 25}.
    GameSettings settings{seed % 2 == 0 ? 1 : 3, seed <= 3 ? 5 : 25, 1, 1};
    PanelRequests requests{};
    EditMap map{};
    ResetGame(game, settings, requests, map);
    Play(game, settings, requests, map, 6000, CheckInvariants);
  }
}

TEST(Soak, PlayingAllocatesNothing) {
  Game game = testing::MakeGame(9);
  GameSettings settings{1, 5, 1, 1};
  PanelRequests requests{};
  EditMap map{};
  ResetGame(game, settings, requests, map);
  Play(game, settings, requests, map, 100);  // warm up anything lazily set up
  const std::uint64_t before = zorvel::testing::AllocationCount();
  Play(game, settings, requests, map, 5000);
  // Switching look-ahead in mid-play checks that the switch path allocates nothing either.
  requests.LookAheadRequest = PanelRequest::Switch;
  Play(game, settings, requests, map, 500);
  EXPECT_EQ(zorvel::testing::AllocationCount(), before);
}

}  // namespace
}  // namespace zorvel
