// The game's AI against the literal oracle on positions from real play: games driven by the real
// play step, at both look-aheads and with garbage, compared at every decision they reach.
#include <gtest/gtest.h>

#include "ai/ai_driver.h"
#include "flow/play_step.h"
#include "tests/ai/reference_ai.h"
#include "tests/support/test_game.h"

namespace zorvel {
namespace {

int decisionsCompared = 0;

// The placement seam: compare both implementations on the position, then play the game's choice.
void CompareThenPlace(Game& game) {
  const AiDecision fast = DecidePlacement(game);
  const AiDecision literal = reference::DecidePlacement(game);
  ++decisionsCompared;
  ASSERT_EQ(fast.Count, literal.Count);
  for (std::int32_t i = 1; i <= fast.Count; ++i) {
    ASSERT_EQ(fast.Scores[i], literal.Scores[i]) << "piece " << game.PieceCount << ", placement " << i;
  }
  ASSERT_EQ(fast.Chosen, literal.Chosen) << "piece " << game.PieceCount;
  AiPlacePiece(game);
}

TEST(GameDifferential, EveryDecisionOfSeededGamesAgrees) {
  struct Run {
    std::uint64_t seed;
    std::int32_t lookAhead, garbage, pieces;
  };
  const Run runs[] = {{11, 2, 55, 120}, {12, 2, 10, 120}, {13, 2, 5, 80}, {14, 1, 5, 400}};
  for (const Run& run : runs) {
    SCOPED_TRACE(run.seed);
    Game game = testing::MakeGame(run.seed);
    GameSettings settings{1, run.garbage, run.lookAhead, 1};
    PanelRequests requests{};
    EditMap map{};
    ResetGame(game, settings, requests, map);
    decisionsCompared = 0;
    while (game.PieceCount < run.pieces && game.Phase != PlayPhase::GameOver) {
      PlayStep(game, settings, requests, CompareThenPlace);
      if (HasFatalFailure()) return;
    }
    EXPECT_GT(decisionsCompared, 40);
  }
}

}  // namespace
}  // namespace zorvel
