// Scores explained term by term: the terms add up to the score the AI itself gives, for boards and
// for whole placements with their look-ahead.
#include <gtest/gtest.h>

#include <random>

#include "ai/placement_explain.h"
#include "ai/placement_search.h"
#include "ai/reference/board_generator.h"
#include "tests/ai/ai_test_support.h"

namespace zorvel {
namespace {

std::int32_t SumOf(const ScoreTerms& terms) {
  std::int32_t sum = 0;
  for (const std::int32_t value : terms.Values) sum += value;
  return sum;
}

TEST(ExplainBoard, TermsSumToTheScoreOnGeneratedBoards) {
  for (std::uint64_t seed = 1; seed <= 400; ++seed) {
    testing::BoardRng rng(seed);
    const auto family =
        static_cast<testing::BoardFamily>(seed % static_cast<int>(testing::BoardFamily::Count));
    const Playfield field = testing::GenerateBoard(rng, family);
    const EvaluationWeights weights = seed % 3 == 0 ? testing::GenerateWeights(seed) : kBuiltInWeights;
    const std::int32_t rows = rng.Between(0, 4);
    const EvaluationContext context{rng.Between(0, 12), rng.Between(1, 21), rng.Between(0, 4)};
    const BoardFeatures features = ComputeFeatures(LoadSearchBoard(field), rows, weights);
    const ScoreTerms terms = ExplainBoard(features, context, weights);
    SCOPED_TRACE(seed);
    EXPECT_EQ(terms.Total, EvaluateBoard(features, context, weights));
    EXPECT_EQ(SumOf(terms), terms.Total);
    for (std::int32_t t = kBoardTermCount; t < kScoreTermCount; ++t) EXPECT_EQ(terms.Values[t], 0);
  }
}

// Worked boards, term by term.
TEST(ExplainBoard, WorkedBoards) {
  using testing::Board;
  // An inner well in column 5: 500 for the well, 400 x 4 for the edges, 400 for the landing row.
  const BoardFeatures well = ComputeFeatures(LoadSearchBoard(Board({{1, 4, 1, 4}, {6, 10, 1, 4}})), 0);
  const ScoreTerms wellTerms = ExplainBoard(well, EvaluationContext{0, 5, 0});
  EXPECT_EQ(wellTerms[ScoreTerm::InnerWell], 500);
  EXPECT_EQ(wellTerms[ScoreTerm::EdgeHeight], 1600);
  EXPECT_EQ(wellTerms[ScoreTerm::LandingRow], 400);
  EXPECT_EQ(wellTerms.Total, 2500);
  // A hole below the lowest inner column: 900 for it, 500 for its run, 320 for the landing row.
  const BoardFeatures hole = ComputeFeatures(LoadSearchBoard(Board({{1, 9, 1, 3}, {3, 3, 2, 2, 0}})), 0);
  const ScoreTerms holeTerms = ExplainBoard(hole, EvaluationContext{0, 4, 0});
  EXPECT_EQ(holeTerms[ScoreTerm::Hole], 900);
  EXPECT_EQ(holeTerms[ScoreTerm::HoleRun], 500);
  EXPECT_EQ(holeTerms[ScoreTerm::LandingRow], 320);
  EXPECT_EQ(holeTerms.Total, 1720);
}

void ExpectExplainedScores(const Game& game, const SearchWeights& weights) {
  const PlacementList& placements = PlacementTable(game.Piece.Kind);
  for (std::int32_t i = 1; i <= placements.Count; ++i) {
    const Placement& p = placements.Items[i];
    const PlacementExplanation explained = ExplainPlacement(game, p.Rotation, p.Column, weights);
    SCOPED_TRACE(::testing::Message() << "rotation " << p.Rotation << " column " << p.Column);
    EXPECT_EQ(explained.Score, ScorePlacement(game, p.Rotation, p.Column, weights));
    EXPECT_EQ(SumOf(explained.Terms), explained.Score);
    EXPECT_LE(explained.LineLength, game.InForce.LookAhead + 1);
  }
}

TEST(ExplainPlacement, EqualsTheSearch) {
  struct Case {
    std::int32_t LookAhead;
    std::uint64_t Positions;
    std::uint64_t SeedBase;
  };
  for (const Case c : {Case{1, 60, 700000}, Case{2, 40, 800000}}) {
    for (std::uint64_t seed = 1; seed <= c.Positions; ++seed) {
      SCOPED_TRACE(::testing::Message() << "look-ahead " << c.LookAhead << " seed " << seed);
      const Game game = testing::GeneratePosition(c.SeedBase + seed, c.LookAhead);
      ExpectExplainedScores(
          game, seed % 4 == 0 ? SearchWeights{testing::GenerateWeights(seed)} : kBuiltInSearchWeights);
    }
  }
}

TEST(ExplainPlacement, TheSearchsOwnTerms) {
  using testing::Board;
  using testing::Position;
  // Empty board, I then O: rotation 1 lies flat and scores -1 + 160, the O's board with the I's landing row.
  const PlacementExplanation flat = ExplainPlacement(Position(Board({}), kI, kO, kT, 1), 1, 1);
  EXPECT_EQ(flat.Score, 159);
  EXPECT_EQ(flat.Terms[ScoreTerm::RotationParity], -1);
  EXPECT_EQ(flat.LineLength, 2);
  EXPECT_EQ(flat.Line[1].Kind, kO);
  // The O lies as low at several columns; the line shown is the first of them, the one the search keeps.
  EXPECT_EQ(flat.Line[1].Column, 0);
  // Look-ahead 2 counts the parity at both levels: 158.
  const PlacementExplanation twice = ExplainPlacement(Position(Board({}), kI, kO, kO, 2), 1, 1);
  EXPECT_EQ(twice.Score, 158);
  EXPECT_EQ(twice.Terms[ScoreTerm::RotationParity], -2);
  EXPECT_EQ(twice.LineLength, 3);

  // Four rows short of column 10: the upright I clears them and nothing after it counts.
  const Game four = Position(Board({{1, 9, 1, 4}}), kI, kO, kT, 1);
  const PlacementExplanation zorvelClear = ExplainPlacement(four, 2, 8);
  EXPECT_EQ(zorvelClear.Score, -500001);
  EXPECT_EQ(zorvelClear.Terms[ScoreTerm::ClearBonus], -500000);
  EXPECT_EQ(zorvelClear.Terms[ScoreTerm::FourRowStop], -1);
  EXPECT_EQ(zorvelClear.LineLength, 1);

  // A start over occupied cells.
  const PlacementExplanation blocked =
      ExplainPlacement(Position(Board({{1, 3, 1, 20}}), kT, kO, kT, 1), 1, 1);
  EXPECT_EQ(blocked.Score, CollisionScore);
  EXPECT_EQ(blocked.Terms[ScoreTerm::Collision], CollisionScore);
  EXPECT_EQ(blocked.LineLength, 0);
}

}  // namespace
}  // namespace zorvel
