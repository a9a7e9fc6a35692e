// The driver's choice and move, and the search's promise to allocate nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ai/ai_driver.h"
#include "ai/placement_search.h"
#include "ai/reference/board_generator.h"
#include "ai/reference/reference_ai.h"
#include "field/movement.h"
#include "flow/play_step.h"
#include "tests/ai/ai_test_support.h"
#include "tests/support/alloc_counter.h"

namespace zorvel {
namespace {

using testing::Board;
using testing::Position;

struct Cell {
  std::int32_t C, R;
};

struct ChoiceCase {
  const char* Name;
  std::int32_t Kind, Next;
  std::int32_t Rotation, Column, RestRow;
  Cell Cells[4];
};

TEST(AiPlacePiece, ChoicesOnAnEmptyBoard) {
  const ChoiceCase cases[] = {
      {"O then O: placement 1", kO, kO, 1, 0, 2, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
      {"T then I: flat side down at the left", kT, kI, 1, 1, 2, {{1, 1}, {2, 1}, {3, 1}, {2, 2}}},
      {"I then O: flat in row 1 at the left", kI, kO, 1, 1, 2, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Game game = Position(Playfield{}, c.Kind, c.Next, kS, 1);
    const AiDecision decision = DecidePlacement(game);
    EXPECT_EQ(decision.Scores[decision.Chosen], 159);
    AiPlacePiece(game);
    EXPECT_EQ(game.Piece.Kind, c.Kind);
    EXPECT_EQ(game.Piece.Rotation, c.Rotation);
    EXPECT_EQ(game.Piece.Column, c.Column);
    EXPECT_EQ(game.Piece.Row, c.RestRow);
    EXPECT_TRUE(game.PieceLanded);
    Playfield expected{};
    for (const Cell& cell : c.Cells) expected.Cells[cell.C][cell.R] = c.Kind + kHighlight;
    EXPECT_EQ(std::memcmp(&game.Field, &expected, sizeof expected), 0);
  }
}

// Equal lowest scores go to the first placement in enumeration order, also across rotations.
TEST(DecidePlacement, TiesGoToTheFirstPlacement) {
  struct TieCase {
    const char* Name;
    Playfield Field;
    std::int32_t Kind, Next, Count, Lowest;
    std::vector<std::int32_t> Tied;  // placement numbers with the lowest score
  };
  const TieCase cases[] = {
      {"O then O on an empty board", Playfield{}, kO, kO, 9, 159, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"I then O: the seven flat ones ahead of rotation 2",
       Playfield{},
       kI,
       kO,
       17,
       159,
       {1, 2, 3, 4, 5, 6, 7}},
      {"T into a pit: rotation 2 ahead of rotation 4",
       Board({{1, 3, 1, 3}, {8, 10, 1, 3}}),
       kT,
       kO,
       34,
       1040,
       {12, 31}},
  };
  for (const TieCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Game game = Position(c.Field, c.Kind, c.Next, kS, 1);
    const AiDecision decision = DecidePlacement(game);
    ASSERT_EQ(decision.Count, c.Count);
    std::vector<std::int32_t> tied;
    for (std::int32_t i = 1; i <= decision.Count; ++i) {
      if (decision.Scores[i] == c.Lowest) tied.push_back(i);
      EXPECT_GE(decision.Scores[i], c.Lowest) << i;
    }
    EXPECT_EQ(tied, c.Tied);
    EXPECT_EQ(decision.Chosen, c.Tied.front());
    EXPECT_EQ(reference::DecidePlacement(game).Chosen, c.Tied.front());
    EXPECT_EQ(ChoosePlacement(game), c.Tied.front());
  }
}

// Choosing without the exact scores of the placements that lose chooses what scoring them all
// does: at both look-aheads, under weight sets that rule some bounds out, ties included.
TEST(ChoosePlacement, ChoosesWhatScoringEveryPlacementChooses) {
  for (std::uint64_t seed = 1; seed <= 600; ++seed) {
    SCOPED_TRACE(seed);
    const Game game = testing::GeneratePosition(seed + 700000, seed % 3 == 0 ? 2 : 1);
    const SearchWeights weights(seed % 4 == 0 ? testing::GenerateWeights(seed) : kBuiltInWeights);
    EXPECT_EQ(ChoosePlacement(game, weights), DecidePlacement(game, weights).Chosen);
  }
}

// Checkerboard holes in all columns but 1, 5 and 6 weigh so much that every fitting placement of
// an I scores above CollisionScore, while a lone block at (1, 17) makes the vertical I in column 1
// overlap at its start: it scores exactly CollisionScore, the lowest of all. No placement of the
// next O ever overlaps (its cells start in rows 19 and 20), and no row can be completed.
Playfield HopelessBoard() {
  Playfield field = Board({{1, 1, 17, 17}});
  for (std::int32_t c : {2, 3, 4, 7, 8, 9, 10}) {
    for (std::int32_t r = 1; r <= 14; ++r) field.Cells[c][r] = (r + c) % 2 == 0 ? 0 : kGreyCell;
  }
  return field;
}

TEST(DecidePlacement, NeverChoosesAPlacementThatOverlapsAtItsStart) {
  Game game = Position(HopelessBoard(), kI, kO, kS, 1);
  const AiDecision decision = DecidePlacement(game);
  const PlacementList& list = PlacementTable(kI);
  const SearchBoard root = LoadSearchBoard(game.Field);
  std::int32_t colliding = 0;
  for (std::int32_t i = 1; i <= decision.Count; ++i) {
    const Placement& p = list.Items[i];
    if (TrialCollides(root, TrialPiece{kI, p.Rotation, p.Column, StartRow(kI, p.Rotation)})) {
      ++colliding;
      EXPECT_EQ(decision.Scores[i], CollisionScore);
    }
  }
  ASSERT_GT(colliding, 0);
  const Placement& chosen = list.Items[decision.Chosen];
  EXPECT_FALSE(
      TrialCollides(root, TrialPiece{kI, chosen.Rotation, chosen.Column, StartRow(kI, chosen.Rotation)}));
  EXPECT_GT(decision.Scores[decision.Chosen], CollisionScore);
  EXPECT_EQ(reference::DecidePlacement(game).Chosen, decision.Chosen);
  EXPECT_EQ(ChoosePlacement(game), decision.Chosen);

  const Playfield before = game.Field;
  AiPlacePiece(game);
  for (std::int32_t c = 1; c <= 10; ++c) {
    for (std::int32_t r = 1; r <= 20; ++r) {
      if (IsOccupied(before.Cells[c][r])) {
        EXPECT_EQ(game.Field.Cells[c][r], before.Cells[c][r]);
      }
    }
  }
}

TEST(AiPlacePiece, WithNoRoomAnywhereTheFieldIsLeftAlone) {
  Game game = Position(Board({{1, 10, 1, 20, kGreyCell}}), kL, kO, kS, 2);
  const Playfield before = game.Field;
  const AiDecision decision = DecidePlacement(game);
  EXPECT_EQ(decision.Chosen, 1);
  AiPlacePiece(game);
  EXPECT_TRUE(game.PieceLanded);
  EXPECT_EQ(std::memcmp(&game.Field, &before, sizeof before), 0);
}

TEST(DecidePlacement, AllocatesNothing) {
  for (std::int32_t lookAhead : {1, 2}) {
    Game game = testing::GeneratePosition(7, lookAhead);
    const std::uint64_t before = testing::AllocationCount();
    const AiDecision decision = DecidePlacement(game);
    const std::int32_t score = ScorePlacement(game, 1, 4);
    Game reported = game;
    DecisionReport report{};
    AiPlacePiece(reported, report);
    AiPlacePiece(game);
    EXPECT_EQ(testing::AllocationCount(), before) << lookAhead;
    EXPECT_GT(decision.Count, 0);
    (void)score;
  }
}

}  // namespace
}  // namespace zorvel

namespace zorvel {
namespace {

// The report of a decision holds that decision's choice and the best fitting others with the
// decision's own scores; every reported row is where the real drop brings the piece to rest.
TEST(DecisionReport, IsTheDecisionItselfWithTheBestAlternatives) {
  int withAlternatives = 0;
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    const Game position = testing::GeneratePosition(seed, seed % 2 == 0 ? 2 : 1);
    const AiDecision decision = DecidePlacement(position);
    Game game = position;
    DecisionReport report{};
    AiPlacePiece(game, report);

    EXPECT_EQ(report.Piece, position.PieceCount);
    EXPECT_EQ(report.Kind, position.Piece.Kind);
    EXPECT_EQ(report.LookAhead, position.InForce.LookAhead);
    EXPECT_EQ(report.Chosen.Rotation, game.Piece.Rotation);
    EXPECT_EQ(report.Chosen.Column, game.Piece.Column);
    EXPECT_EQ(report.Chosen.Row, game.Piece.Row);
    EXPECT_EQ(report.Chosen.Score, decision.Scores[decision.Chosen]);

    // Every fitting placement but the chosen one, by score and then enumeration order.
    const PlacementList& placements = PlacementTable(position.Piece.Kind);
    std::vector<std::int32_t> others;
    for (std::int32_t i = 1; i <= decision.Count; ++i) {
      const Placement& p = placements.Items[i];
      if (i != decision.Chosen && !PieceCollides(position.Field, position.Piece, p.Column,
                                                 StartRow(position.Piece.Kind, p.Rotation), p.Rotation)) {
        others.push_back(i);
      }
    }
    std::stable_sort(others.begin(), others.end(),
                     [&](std::int32_t a, std::int32_t b) { return decision.Scores[a] < decision.Scores[b]; });
    const std::int32_t expectedCount =
        std::min<std::int32_t>(kReportedAlternatives, std::int32_t(others.size()));
    ASSERT_EQ(report.AlternativeCount, expectedCount);
    withAlternatives += expectedCount > 0 ? 1 : 0;
    for (std::int32_t j = 0; j < expectedCount; ++j) {
      const Placement& p = placements.Items[others[j]];
      const ReportedPlacement& got = report.Alternatives[j];
      EXPECT_EQ(got.Rotation, p.Rotation) << j;
      EXPECT_EQ(got.Column, p.Column) << j;
      EXPECT_EQ(got.Score, decision.Scores[others[j]]) << j;
      Game dropped = position;
      dropped.Piece.Rotation = p.Rotation;
      dropped.Piece.Column = p.Column;
      dropped.Piece.Row = StartRow(position.Piece.Kind, p.Rotation);
      DropPiece(dropped.Field, dropped.Piece, dropped.PieceShown, dropped.PieceLanded);
      EXPECT_EQ(got.Row, dropped.Piece.Row) << j;
    }
  }
  EXPECT_GT(withAlternatives, 50);
}

void ExpectSamePlacement(const ReportedPlacement& got, const ReportedPlacement& want, const char* what) {
  EXPECT_EQ(got.Rotation, want.Rotation) << what;
  EXPECT_EQ(got.Column, want.Column) << what;
  EXPECT_EQ(got.Row, want.Row) << what;
  EXPECT_EQ(got.Score, want.Score) << what;
}

// The report found by ranking only the best placements is the report of scoring every one: the
// same choice, alternatives, order on ties and exact scores. On generated boards at both
// look-aheads and under generated weight sets, on the positions of games with garbage rows, and
// where little or nothing fits.
TEST(DecideReport, IsTheReportOfScoringEveryPlacement) {
  const auto expectSame = [](const Game& game, const SearchWeights& weights) {
    const DecisionReport want = ReportDecision(game, DecidePlacement(game, weights));
    const DecisionReport got = DecideReport(game, weights);
    EXPECT_EQ(got.Piece, want.Piece);
    EXPECT_EQ(got.Kind, want.Kind);
    EXPECT_EQ(got.LookAhead, want.LookAhead);
    ExpectSamePlacement(got.Chosen, want.Chosen, "chosen");
    ASSERT_EQ(got.AlternativeCount, want.AlternativeCount);
    for (std::int32_t j = 0; j < want.AlternativeCount; ++j)
      ExpectSamePlacement(got.Alternatives[j], want.Alternatives[j], "alternative");
  };
  struct Case {
    const char* Name;
    std::int32_t LookAhead;
    std::int32_t Garbage;  // 0: generated boards; else a played game's positions
    bool GeneratedWeights;
  };
  const Case cases[] = {
      {"generated boards, look-ahead 1", 1, 0, false},
      {"generated boards, look-ahead 2", 2, 0, false},
      {"generated boards and weights, look-ahead 1", 1, 0, true},
      {"generated boards and weights, look-ahead 2", 2, 0, true},
      {"a game with garbage every 5 pieces, look-ahead 1", 1, 5, false},
      {"a game with garbage every 10 pieces, look-ahead 2", 2, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Garbage == 0) {
      for (std::uint64_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        const SearchWeights weights(c.GeneratedWeights ? testing::GenerateWeights(seed) : kBuiltInWeights);
        expectSame(testing::GeneratePosition(seed + 800000, c.LookAhead), weights);
      }
      continue;
    }
    Game game = testing::MakeGame(static_cast<std::uint64_t>(c.Garbage));
    GameSettings settings{1, c.Garbage, c.LookAhead, 1};
    PanelRequests requests{};
    ResetGame(game, settings, requests, EditMap{});
    const auto place = [&](Game& played) {
      SCOPED_TRACE(played.PieceCount);
      expectSame(played, kBuiltInSearchWeights);
      AiPlacePiece(played);
    };
    PlayOutcome outcome = PlayOutcome::Playing;
    while (game.PieceCount < 150 && outcome == PlayOutcome::Playing)
      outcome = PlayStep(game, settings, requests, place);
  }
  for (const Playfield& field : {HopelessBoard(), Board({{1, 10, 1, 20}}), Board({{1, 10, 1, 18}})}) {
    for (std::int32_t lookAhead : {1, 2})
      expectSame(Position(field, kI, kO, kS, lookAhead), kBuiltInSearchWeights);
  }
}

}  // namespace
}  // namespace zorvel
