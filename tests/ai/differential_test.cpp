// The game's AI against the literal oracle on generated positions: every measurement, every
// placement score and every choice must agree exactly.
#include <gtest/gtest.h>

#include "ai/ai_driver.h"
#include "ai/placement_search.h"
#include "ai/reference/board_generator.h"
#include "ai/reference/reference_ai.h"

namespace zorvel {
namespace {

// Compares the ten per-column values first and then each scalar measurement, so a mismatch names
// the measurement where the two forms part.
void ExpectSameFeatures(const BoardFeatures& a, const BoardFeatures& b) {
  for (std::int32_t c = 1; c <= 10; ++c) {
    EXPECT_EQ(a.Heights[c], b.Heights[c]) << "Heights " << c;
    EXPECT_EQ(a.WellBottom[c], b.WellBottom[c]) << "WellBottom " << c;
  }
// Turns the field name into the failure message; it is undefined again right after the last use.
#define ZORVEL_SAME(field) EXPECT_EQ(a.field, b.field) << #field
  ZORVEL_SAME(OccupiedCount);
  ZORVEL_SAME(WellCount);
  ZORVEL_SAME(InnerWell);
  ZORVEL_SAME(LowestWellBottom);
  ZORVEL_SAME(LowestWellDepth);
  ZORVEL_SAME(SecondWellBottom);
  // The second well's depth is compared only when a second well exists; with SecondWellBottom at
  // 0, differing depths do not fail the test.
  if (a.SecondWellBottom != 0) {
    ZORVEL_SAME(SecondWellDepth);
  }
  ZORVEL_SAME(MaxHeight);
  ZORVEL_SAME(MinInnerHeight);
  ZORVEL_SAME(HeightSpread);
  ZORVEL_SAME(HoleScore);
  ZORVEL_SAME(TopHoleCover);
  ZORVEL_SAME(MaxBuriedEmpty);
  ZORVEL_SAME(HoleRuns);
  ZORVEL_SAME(ExtraHoleRuns);
  ZORVEL_SAME(SurfaceRoughness);
  ZORVEL_SAME(ClearBonus);
#undef ZORVEL_SAME
}

// Features of generated boards, and of every board one trial placement leads to.
TEST(Differential, FeaturesAndTrialsOnGeneratedBoards) {
  // Each seed gives one generated position. A second stream, seeded with seed * 7919, picks the
  // rows-removed count and the trial placement.
  for (std::uint64_t seed = 1; seed <= 3000; ++seed) {
    SCOPED_TRACE(seed);
    testing::BoardRng rng(seed * 7919);
    const Game game = testing::GeneratePosition(seed, 1);
    const std::int32_t removed = rng.Between(0, 5);
    ExpectSameFeatures(ComputeFeatures(LoadSearchBoard(game.Field), removed),
                       reference::ComputeFeatures(reference::CopyPlayfield(game.Field), removed));

    // Placements are read from index 1 up to Count, as every placement loop in these tests does;
    // the + 1 keeps the random pick in that range.
    const PlacementList& list = PlacementTable(game.Piece.Kind);
    const Placement& p = list.Items[rng.Below(list.Count) + 1];
    SearchBoard fast = LoadSearchBoard(game.Field);
    reference::SearchBoard literal = reference::CopyPlayfield(game.Field);
    // The literal piece copies every field of the fast one, so both trials start from the same
    // rotation, column and StartRow.
    TrialPiece piece{game.Piece.Kind, p.Rotation, p.Column, StartRow(game.Piece.Kind, p.Rotation)};
    reference::TrialPiece literalPiece{piece.Kind, piece.Rotation, piece.Column, piece.Row};
    // A colliding start is only checked for agreement: there is nothing to drop, so the seed ends
    // here.
    ASSERT_EQ(TrialCollides(fast, piece), reference::TrialCollides(literal, literalPiece));
    if (TrialCollides(fast, piece)) continue;
    TrialDrop(fast, piece);
    reference::TrialDrop(literal, literalPiece);
    // TrialDrop moves Row in place, so equal rows mean both pieces came to rest at the same height
    // before any rows are removed.
    ASSERT_EQ(piece.Row, literalPiece.Row);
    const std::int32_t fastRemoved = TrialRemoveRows(fast);
    ASSERT_EQ(fastRemoved, reference::TrialRemoveRows(literal));
    // The fast count already equals the oracle's, so passing it to both sides measures the same
    // cleared board.
    ExpectSameFeatures(ComputeFeatures(fast, fastRemoved), reference::ComputeFeatures(literal, fastRemoved));
  }
}

// The fast search gets the weights through SearchWeights, while the oracle gets them raw. The
// scores are compared only after the counts match, so no index past the shorter list is read.
void ExpectSameDecision(const Game& game, const EvaluationWeights& weights = kBuiltInWeights) {
  const AiDecision fast = DecidePlacement(game, SearchWeights(weights));
  const AiDecision literal = reference::DecidePlacement(game, weights);
  ASSERT_EQ(fast.Count, literal.Count);
  for (std::int32_t i = 1; i <= fast.Count; ++i)
    EXPECT_EQ(fast.Scores[i], literal.Scores[i]) << "placement " << i;
  EXPECT_EQ(fast.Chosen, literal.Chosen);
}

TEST(Differential, DecisionsAtLookAhead1) {
  for (std::uint64_t seed = 1; seed <= 2000; ++seed) {
    SCOPED_TRACE(seed);
    ExpectSameDecision(testing::GeneratePosition(seed, 1));
    // Stops at the first failing seed rather than repeating one fault for every remaining
    // position.
    if (HasFailure()) return;
  }
}

TEST(Differential, DecisionsAtLookAhead2) {
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    // Seeds 100001..100200 stay outside the 1..2000 used at look-ahead 1.
    ExpectSameDecision(testing::GeneratePosition(seed + 100000, 2));
    if (HasFailure()) return;
  }
}

// More positions at look-ahead 2, a few placements of each: the oracle is slow at this depth.
TEST(Differential, PlacementScoresAtLookAhead2) {
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    const Game game = testing::GeneratePosition(seed + 200000, 2);
    const PlacementList& list = PlacementTable(game.Piece.Kind);
    testing::BoardRng rng(seed);
    for (std::int32_t k = 0; k < 2; ++k) {
      const Placement& p = list.Items[rng.Below(list.Count) + 1];
      // Scores only two placements per position instead of taking whole decisions.
      ASSERT_EQ(ScorePlacement(game, p.Rotation, p.Column),
                reference::ScorePlacement(game, p.Rotation, p.Column))
          << "rotation " << p.Rotation << " column " << p.Column;
    }
  }
}

// Generated weight sets, negative and zero weights among them: the search must stay exact where its
// bounds need slack for them, and the measurements follow the clear bonus's weights.
TEST(Differential, GeneratedWeights) {
  std::int32_t withSlack = 0;
  std::int32_t withoutSlack = 0;
  for (std::uint64_t set = 1; set <= 24; ++set) {
    SCOPED_TRACE(::testing::Message() << "weight set " << set);
    // Counts how many of the 24 sets need slack in the search's bounds. Both counts must end above
    // 4, so both paths are exercised.
    const EvaluationWeights weights = testing::GenerateWeights(set * 6007);
    (SearchWeights(weights).Slack ? withSlack : withoutSlack) += 1;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
      SCOPED_TRACE(seed);
      // Each set gets its own positions; for example, set 2 with seed 5 uses 402005.
      const Game game = testing::GeneratePosition(set * 1000 + seed + 400000, 1);
      testing::BoardRng rng(seed);
      const std::int32_t removed = rng.Between(0, 5);
      ExpectSameFeatures(ComputeFeatures(LoadSearchBoard(game.Field), removed, weights),
                         reference::ComputeFeatures(reference::CopyPlayfield(game.Field), removed, weights));
      ExpectSameDecision(game, weights);
      if (HasFailure()) return;
    }
    // At look-ahead 2 there are only three positions per set, taken from the 500000 range.
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(seed);
      ExpectSameDecision(testing::GeneratePosition(set * 1000 + seed + 500000, 2), weights);
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(withSlack, 4);
  EXPECT_GT(withoutSlack, 4);
}

}  // namespace
}  // namespace zorvel
