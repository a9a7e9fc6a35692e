// The game's AI against the literal oracle on positions from real play: games driven by the real
// play step, at both look-aheads and with garbage, compared at every decision they reach.
#include <gtest/gtest.h>

#include "ai/ai_driver.h"
#include "ai/reference/board_generator.h"
#include "ai/reference/reference_ai.h"
#include "flow/play_step.h"
#include "tests/support/test_game.h"

namespace zorvel {
namespace {

// The placement seam: compare both implementations on the position, then play the game's choice.
void CompareThenPlace(Game& game, const EvaluationWeights& weights, int& decisionsCompared) {
  const SearchWeights search(weights);
  const AiDecision fast = DecidePlacement(game, search);
  const AiDecision literal = reference::DecidePlacement(game, weights);
  ++decisionsCompared;
  ASSERT_EQ(fast.Count, literal.Count);
  for (std::int32_t i = 1; i <= fast.Count; ++i) {
    ASSERT_EQ(fast.Scores[i], literal.Scores[i]) << "piece " << game.PieceCount << ", placement " << i;
  }
  ASSERT_EQ(fast.Chosen, literal.Chosen) << "piece " << game.PieceCount;
  AiPlacePiece(game, search);
}

constexpr std::uint64_t kTunedLike = ~std::uint64_t{0};

struct Run {
  std::uint64_t seed;
  std::int32_t lookAhead, garbage, pieces;
  std::uint64_t weights;  // seed of generated weights; 0 for the game's own, kTunedLike for that set
};

void PlayAndCompare(const Run (&runs)[4]) {
  for (const Run& run : runs) {
    SCOPED_TRACE(run.seed);
    const EvaluationWeights weights = run.weights == 0            ? kBuiltInWeights
                                      : run.weights == kTunedLike ? testing::TunedLikeWeights()
                                                                  : testing::GenerateWeights(run.weights);
    Game game = testing::MakeGame(run.seed);
    GameSettings settings{1, run.garbage, run.lookAhead, 1};
    PanelRequests requests{};
    EditMap map{};
    ResetGame(game, settings, requests, map);
    int decisionsCompared = 0;
    const auto place = [&](Game& played) { CompareThenPlace(played, weights, decisionsCompared); };
    while (game.PieceCount < run.pieces && game.Phase != PlayPhase::GameOver) {
      PlayStep(game, settings, requests, place);
      if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_GT(decisionsCompared, run.weights == 0 ? 40 : 10);
  }
}

TEST(GameDifferential, EveryDecisionOfSeededGamesAgrees) {
  PlayAndCompare({{11, 2, 55, 120, 0}, {12, 2, 10, 120, 0}, {13, 2, 5, 80, 0}, {14, 1, 5, 400, 0}});
}

// Games under generated weights reach positions that the game's own weights avoid.
TEST(GameDifferential, GamesUnderGeneratedWeightsAgree) {
  PlayAndCompare({{21, 2, 55, 40, 3}, {22, 2, 10, 40, 4}, {23, 1, 55, 200, 10}, {24, 1, 10, 200, 7}});
}

// A set with weights below zero, as tuning finds them: the bounds count those terms at their least.
TEST(GameDifferential, GamesUnderATunedLikeSetAgree) {
  PlayAndCompare({{31, 2, 10, 80, kTunedLike},
                  {32, 2, 20, 80, kTunedLike},
                  {33, 1, 10, 300, kTunedLike},
                  {34, 1, 5, 300, kTunedLike}});
}

}  // namespace
}  // namespace zorvel
