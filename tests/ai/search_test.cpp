// Placement table, trial moves and placement scores.
#include <gtest/gtest.h>

#include <optional>

#include "ai/bound_probes.h"
#include "ai/placement_search.h"
#include "ai/reference/board_generator.h"
#include "ai/reference/reference_ai.h"
#include "field/movement.h"
#include "field/row_clearing.h"
#include "tests/ai/ai_test_support.h"

namespace zorvel {
namespace {

using testing::Board;
using testing::Position;

TEST(PlacementTable, CountsAndStartCellsPerKind) {
  const std::int32_t expected[8] = {0, 17, 34, 17, 34, 9, 17, 34};
  for (std::int32_t kind = 0; kind <= 7; ++kind) {
    SCOPED_TRACE(kind);
    const PlacementList& list = PlacementTable(kind);
    ASSERT_EQ(list.Count, expected[kind]);
    const reference::PlacementList literal = reference::PlacementTable(kind);
    ASSERT_EQ(literal.Count, list.Count);
    for (std::int32_t i = 1; i <= list.Count; ++i) {
      const Placement& p = list.Items[i];
      EXPECT_EQ(p.Rotation, literal.Items[i].Rotation);
      EXPECT_EQ(p.Column, literal.Items[i].Column);
      if (i > 1) {  // rotations ascending, columns left to right
        const Placement& q = list.Items[i - 1];
        EXPECT_TRUE(q.Rotation < p.Rotation || (q.Rotation == p.Rotation && q.Column + 1 == p.Column));
      }
      for (const CellOffset& cell : ShapeCells(kind, p.Rotation).Cells) {
        const std::int32_t c = p.Column + cell.Dc;
        const std::int32_t r = StartRow(kind, p.Rotation) + cell.Dr;
        EXPECT_TRUE(c >= 1 && c <= 10 && r >= 17 && r <= 20) << "placement " << i;
      }
    }
  }
  // T: 1..8 rotation 1, 9..17 rotation 2 from column 0, 18..25 rotation 3, 26..34 rotation 4.
  const PlacementList& t = PlacementTable(kT);
  EXPECT_EQ(t.Items[9].Rotation, 2);
  EXPECT_EQ(t.Items[9].Column, 0);
  EXPECT_EQ(t.Items[18].Rotation, 3);
  EXPECT_EQ(t.Items[34].Rotation, 4);
  EXPECT_EQ(t.Items[34].Column, 9);
}

// Start fit, drop and row removal must match the literal board, cell class by cell class.
void ExpectSameBoard(const SearchBoard& fast, const reference::SearchBoard& literal) {
  for (std::int32_t c = 1; c <= 10; ++c) {
    for (std::int32_t r = 1; r <= 24; ++r) {
      const std::int32_t code = literal.Cells[c][r];
      EXPECT_EQ((fast.Occupied[c] >> (r - 1)) & 1u, IsOccupied(code) ? 1u : 0u) << c << "," << r;
      EXPECT_EQ((fast.Empty[c] >> (r - 1)) & 1u, code == 0 ? 1u : 0u) << c << "," << r;
    }
  }
}

TEST(TrialRemoveRows, RowsAboveFallAndTheTopEmpties) {
  // A stack up to row 20 with rows 1, 3 and 20 full and distinct codes in column 1.
  Playfield field = Board({{1, 10, 1, 1}, {2, 10, 2, 2}, {1, 10, 3, 3}, {1, 9, 4, 19}, {1, 10, 20, 20}});
  for (std::int32_t r = 4; r <= 19; ++r) field.Cells[1][r] = r % 2 == 0 ? 0 : 12;
  SearchBoard fast = LoadSearchBoard(field);
  reference::SearchBoard literal = reference::CopyPlayfield(field);
  EXPECT_EQ(TrialRemoveRows(fast), 3);
  EXPECT_EQ(reference::TrialRemoveRows(literal), 3);
  ExpectSameBoard(fast, literal);
  // Rows 2, 4 and 5 are now rows 1, 2 and 3; nothing of the old row 20 stays at the top.
  EXPECT_EQ(literal.Cells[1][1], 0);
  EXPECT_EQ(literal.Cells[1][2], 0);
  EXPECT_EQ(literal.Cells[1][3], 12);
  for (std::int32_t r = 18; r <= 24; ++r) EXPECT_EQ(literal.Cells[5][r], 0) << r;
}

// A loaded layout with full rows lets one piece remove more than four rows. Survivors close up at
// the bottom and every row above them is empty, as the game's own row removal leaves the field;
// no copy of the stack's top rows stays behind.
TEST(TrialRemoveRows, MoreThanFourRowsLeaveTheRowsAboveTheSurvivorsEmpty) {
  // Rows 1..2 full, rows 3..6 short of column 10, a tower in column 1 up to row 20 with distinct
  // codes; a vertical I in column 10 completes six rows.
  Playfield field = Board({{1, 10, 1, 2}, {1, 9, 3, 6}, {1, 1, 7, 20}});
  for (std::int32_t r = 7; r <= 20; ++r) field.Cells[1][r] = 1 + r % 7;
  SearchBoard fast = LoadSearchBoard(field);
  reference::SearchBoard literal = reference::CopyPlayfield(field);
  TrialPiece piece{kI, 2, 8, StartRow(kI, 2)};
  reference::TrialPiece literalPiece{kI, 2, 8, StartRow(kI, 2)};
  TrialDrop(fast, piece);
  reference::TrialDrop(literal, literalPiece);
  ASSERT_EQ(piece.Row, literalPiece.Row);
  EXPECT_EQ(TrialRemoveRows(fast), 6);
  EXPECT_EQ(reference::TrialRemoveRows(literal), 6);
  ExpectSameBoard(fast, literal);

  // The game's own removal of the same rows.
  Game game = testing::MakeGame();
  game.Field = field;
  for (std::int32_t r = 3; r <= 6; ++r) game.Field.Cells[10][r] = kI;
  MarkFullRows(game.Field, game.Marks);
  RemoveMarkedRows(game.Field, game.Marks, game.Clears);
  for (std::int32_t c = 1; c <= 10; ++c) {
    for (std::int32_t r = 1; r <= 24; ++r)
      EXPECT_EQ(literal.Cells[c][r], game.Field.Cells[c][r]) << c << "," << r;
  }
  for (std::int32_t r = 1; r <= 14; ++r) EXPECT_EQ(literal.Cells[1][r], 1 + (r + 6) % 7) << r;
  for (std::int32_t r = 15; r <= 24; ++r) EXPECT_EQ(literal.Cells[1][r], 0) << r;
}

TEST(TrialDrop, RestsOnTheFirstOccupiedCellBelowAndPassesOtherCodes) {
  // Column 5 holds a block at row 3 under highlighted cells; column 6 a block at row 18 with a gap.
  Playfield field = Board({{5, 5, 3, 3}, {5, 5, 4, 10, 13}, {7, 7, 18, 18}});
  for (std::int32_t kind = 1; kind <= 7; ++kind) {
    const PlacementList& list = PlacementTable(kind);
    for (std::int32_t i = 1; i <= list.Count; ++i) {
      SCOPED_TRACE(::testing::Message() << "kind " << kind << " placement " << i);
      const Placement& p = list.Items[i];
      SearchBoard fast = LoadSearchBoard(field);
      reference::SearchBoard literal = reference::CopyPlayfield(field);
      TrialPiece piece{kind, p.Rotation, p.Column, StartRow(kind, p.Rotation)};
      reference::TrialPiece literalPiece{kind, p.Rotation, p.Column, piece.Row};
      ASSERT_EQ(TrialCollides(fast, piece), reference::TrialCollides(literal, literalPiece));
      if (TrialCollides(fast, piece)) continue;
      TrialDrop(fast, piece);
      reference::TrialDrop(literal, literalPiece);
      EXPECT_EQ(piece.Row, literalPiece.Row);
      ExpectSameBoard(fast, literal);
      // The game's own drop from the same start comes to rest in the same row.
      Game game = testing::MakeGame();
      game.Field = field;
      game.Piece = ActivePiece{kind, p.Rotation, p.Column, StartRow(kind, p.Rotation)};
      DropPiece(game.Field, game.Piece, game.PieceShown, game.PieceLanded);
      EXPECT_EQ(game.Piece.Row, piece.Row);
    }
  }
}

struct ScoreCase {
  const char* Name;
  Playfield Field;
  std::int32_t Kind, Next, AfterNext, LookAhead;
  bool LastOfBag;
  std::int32_t Rotation, Column;
  std::int32_t Expected;
};

// Rows 1..4 full but column 10, for clears of four rows by a vertical I.
const Playfield kFourRowWell = Board({{1, 9, 1, 4}});
// Three full rows and a fourth short of columns 7..10, for a four-row clear by a flat I.
const Playfield kThreeFullRows = Board({{1, 10, 1, 3}, {1, 6, 4, 4}});

TEST(ScorePlacement, WorkedScores) {
  const Playfield empty{};
  const ScoreCase cases[] = {
      {"I then O, look-ahead 1, rotation 1", empty, kI, kO, kT, 1, false, 1, 1, 159},
      {"I then O, look-ahead 1, rotation 1 far right", empty, kI, kO, kT, 1, false, 1, 7, 159},
      {"I then O then O, look-ahead 2", empty, kI, kO, kO, 2, false, 1, 4, 158},
      {"the same with O in slot 8 at the end of the bag", empty, kI, kO, kO, 2, true, 1, 4, 158},
      {"start overlaps a block", Board({{5, 5, 20, 20}}), kT, kO, kO, 1, false, 1, 4, CollisionScore},
      {"four rows in rotation 2", kFourRowWell, kI, kO, kO, 1, false, 2, 8, -500001},
      {"four rows in rotation 2, look-ahead 2", kFourRowWell, kI, kS, kZ, 2, false, 2, 8, -500001},
      {"four rows in rotation 1", kThreeFullRows, kI, kO, kO, 1, false, 1, 7, -500002},
      {"next piece's four rows, current parity 1", kFourRowWell, kO, kI, kT, 2, false, 1, 0, -1 - 500002},
      {"next piece's four rows, current parity 0", kFourRowWell, kT, kI, kO, 2, false, 2, 0, 0 - 500001},
  };
  for (const ScoreCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Game game = Position(c.Field, c.Kind, c.Next, c.AfterNext, c.LookAhead, c.LastOfBag);
    EXPECT_EQ(ScorePlacement(game, c.Rotation, c.Column), c.Expected);
    EXPECT_EQ(reference::ScorePlacement(game, c.Rotation, c.Column), c.Expected);
  }
}

TEST(ScorePlacement, PlacementsOutsideTheTableCannotBePlaced) {
  struct BadCase {
    std::int32_t Kind, Rotation, Column;
  };
  const BadCase cases[] = {{0, 1, 4},  {8, 1, 4},  {-3, 1, 4}, {kT, 0, 4}, {kT, 5, 4},
                           {kT, 1, 9}, {kT, 1, 0}, {kI, 3, 1}, {kO, 2, 3}, {kI, 2, -2}};
  for (const BadCase& c : cases) {
    Game game = Position(Playfield{}, kT, kO, kS, 2);
    game.Piece.Kind = c.Kind;
    EXPECT_EQ(ScorePlacement(game, c.Rotation, c.Column), CollisionScore)
        << c.Kind << " " << c.Rotation << " " << c.Column;
  }
}

TEST(ScorePlacement, VerticalIOnEmptyBoardScoresBetween320And350) {
  const Game game = Position(Playfield{}, kI, kO, kT, 1);
  for (std::int32_t column = -1; column <= 8; ++column) {
    const std::int32_t score = ScorePlacement(game, 2, column);
    EXPECT_GE(score, 320) << column;
    EXPECT_LE(score, 350) << column;
  }
}

TEST(ScorePlacement, SlotEightIsTheKindAfterNextOnlyAtTheEndOfABag) {
  // An uneven board where the kind after next changes the score.
  const Playfield field = Board({{1, 3, 1, 5}, {6, 8, 1, 2}, {10, 10, 1, 6}});
  const std::int32_t withSlot2 = ScorePlacement(Position(field, kT, kS, kI, 2), 1, 3);
  const std::int32_t withSlot8 = ScorePlacement(Position(field, kT, kS, kI, 2, true), 1, 3);
  const std::int32_t withZ = ScorePlacement(Position(field, kT, kS, kZ, 2), 1, 3);
  EXPECT_EQ(withSlot2, withSlot8);
  EXPECT_NE(withSlot2, withZ);
}

// Boards whose own bound cannot beat the lowest score run only their trials that may remove rows,
// without a collision test; a column that reaches row 17 must keep a board out of that shortcut.
// Here the vertical I after next in column 10 meets the block at row 17 above a four-row well.
TEST(ScorePlacement, AfterNextIMeetingABlockInRow17ScoresAsTheLiteralSearch) {
  const Playfield field = Board({{1, 9, 1, 4}, {10, 10, 17, 17}});
  for (const std::int32_t kind : {kO, kT}) {
    const Game game = Position(field, kind, kO, kI, 2);
    const PlacementList& list = PlacementTable(kind);
    for (std::int32_t i = 1; i <= list.Count; ++i) {
      const Placement& p = list.Items[i];
      EXPECT_EQ(ScorePlacement(game, p.Rotation, p.Column),
                reference::ScorePlacement(game, p.Rotation, p.Column))
          << PieceLetter(kind) << " rotation " << p.Rotation << " column " << p.Column;
    }
  }
}

// The score of one trial as the literal oracle works it out.
std::int32_t LiteralTrialScore(const Playfield& field, const TrialPiece& piece,
                               const EvaluationContext& context,
                               const EvaluationWeights& weights = kBuiltInWeights) {
  reference::SearchBoard board = reference::CopyPlayfield(field);
  reference::TrialPiece literal{piece.Kind, piece.Rotation, piece.Column, piece.Row};
  reference::TrialDrop(board, literal);
  const std::int32_t removed = reference::TrialRemoveRows(board);
  return reference::EvaluateBoard(reference::ComputeFeatures(board, removed, weights), context, weights);
}

// Where only the terms a bound counts apply, the bound is the score itself: a bound that counts a
// term too high or leaves one out shows here. Every board keeps its surface free of rough steps
// and, but for the holed one, column 1 an empty well beside inner columns at least four high.
TEST(SearchBounds, EqualTheScoreWhereOnlyTheirTermsApply) {
  struct BoundCase {
    const char* Name;
    Playfield Field;
    std::int32_t Kind, Rotation, Column;
  };
  const BoundCase cases[] = {
      {"no hole: the landing row less the deepest clear bonus", Board({{2, 10, 1, 4}}), kO, 1, 8},
      {"a spread of six", Board({{2, 3, 1, 4}, {4, 5, 1, 6}, {6, 7, 1, 8}, {8, 9, 1, 10}, {10, 10, 1, 12}}),
       kO, 1, 1},
      {"a stack above row 13",
       Board({{2, 3, 1, 6}, {4, 5, 1, 8}, {6, 7, 1, 10}, {8, 9, 1, 12}, {10, 10, 1, 14}}), kO, 1, 1},
      {"a new hole where the piece overhangs the empty edge column", Board({{2, 10, 1, 4}}), kI, 1, 1},
      {"holes above the lowest inner column, in five runs, two of them in one row",
       Board({{1, 4, 1, 4},
              {5, 6, 1, 6},
              {7, 8, 1, 4},
              {9, 10, 1, 3},
              {5, 5, 5, 5, 0},
              {3, 3, 3, 3, 0},
              {7, 7, 3, 3, 0},
              {10, 10, 1, 2, 0}}),
       kO, 1, 0},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const EvaluationContext context : {EvaluationContext{0, 5, 0}, EvaluationContext{0, 17, 0}}) {
      const TrialPiece piece{c.Kind, c.Rotation, c.Column, StartRow(c.Kind, c.Rotation)};
      const std::optional<std::int32_t> bound =
          TrialLowerBound(LoadSearchBoard(c.Field), c.Kind, c.Rotation, c.Column, context);
      ASSERT_TRUE(bound.has_value());
      EXPECT_EQ(*bound, LiteralTrialScore(c.Field, piece, context));
    }
  }
}

// How many trials a bound covered, and how many of those removed rows.
struct Covered {
  std::int32_t Trials = 0;
  std::int32_t Removing = 0;
};

// Trials of every kind on generated boards against the bounds under `weights`, which yield
// `*weightsFor` (when given) for each board.
Covered CheckBoundsOnGeneratedBoards(std::uint64_t boards, EvaluationWeights (*weightsFor)(std::uint64_t)) {
  Covered covered;
  for (std::uint64_t seed = 1; seed <= boards; ++seed) {
    SCOPED_TRACE(seed);
    const EvaluationWeights weights = weightsFor != nullptr ? weightsFor(seed) : kBuiltInWeights;
    const SearchWeights search(weights);
    testing::BoardRng rng(seed * 104729);
    const Game game = testing::GeneratePosition(seed + 300000, 1);
    const SearchBoard board = LoadSearchBoard(game.Field);
    const EvaluationContext context{rng.Between(0, 4), rng.Between(1, 21), rng.Between(0, 3)};
    const std::optional<std::int32_t> boardBound = QuietLeavesLowerBound(board, context, search);
    for (std::int32_t kind = 1; kind <= 7; ++kind) {
      const PlacementList& list = PlacementTable(kind);
      for (std::int32_t i = 1; i <= list.Count; ++i) {
        const Placement& p = list.Items[i];
        const TrialPiece piece{kind, p.Rotation, p.Column, StartRow(kind, p.Rotation)};
        if (TrialCollides(board, piece)) continue;
        const std::int32_t score = LiteralTrialScore(game.Field, piece, context, weights);
        const std::optional<std::int32_t> bound =
            TrialLowerBound(board, kind, p.Rotation, p.Column, context, search);
        SearchBoard after = board;
        TrialPiece dropped = piece;
        TrialDrop(after, dropped);
        const std::int32_t removed = TrialRemoveRows(after);
        if (bound) {
          ++covered.Trials;
          covered.Removing += removed != 0 ? 1 : 0;
          EXPECT_LE(*bound, score) << "kind " << kind << " placement " << i;
        }
        if (boardBound && removed == 0) {
          EXPECT_LE(*boardBound, score) << "board bound, kind " << kind << " placement " << i;
        }
      }
    }
    if (::testing::Test::HasFailure()) break;
  }
  return covered;
}

// A next-piece trial and every after-next trial after it, by the literal oracle: the next piece's
// level value (with the current piece's `parity`) plus the after-next trial's score; nothing where
// either removes rows or the after-next piece does not fit.
std::optional<std::int32_t> LiteralLineScore(const Playfield& field, const TrialPiece& next,
                                             const TrialPiece& afterNext, std::int32_t parity,
                                             const EvaluationContext& context,
                                             const EvaluationWeights& weights) {
  reference::SearchBoard board = reference::CopyPlayfield(field);
  reference::TrialPiece piece{next.Kind, next.Rotation, next.Column, next.Row};
  reference::TrialDrop(board, piece);
  if (reference::TrialRemoveRows(board) != 0) return std::nullopt;
  const std::int32_t level =
      -parity - weights.ClearBonus * reference::ComputeFeatures(board, 0, weights).ClearBonus;
  reference::TrialPiece last{afterNext.Kind, afterNext.Rotation, afterNext.Column, afterNext.Row};
  if (reference::TrialCollides(board, last)) return std::nullopt;
  reference::TrialDrop(board, last);
  if (reference::TrialRemoveRows(board) != 0) return std::nullopt;
  return level + reference::EvaluateBoard(reference::ComputeFeatures(board, 0, weights), context, weights);
}

// Where only the terms the bound counts apply, it is the line's score: column 1 a deep empty well
// beside inner columns at least four high and no hole, so both the next piece's level and the
// after-next board take the deep well's clear bonus; two flat O's leave no rough step.
TEST(SearchBounds, NextBoardBoundEqualsALineWhereOnlyItsTermsApply) {
  const Playfield field = Board({{2, 10, 1, 4}});
  const TrialPiece next{kO, 1, 1, StartRow(kO, 1)};
  const TrialPiece after{kO, 1, 3, StartRow(kO, 1)};
  for (const std::int32_t parity : {0, 1}) {
    const EvaluationContext context{0, 7, 0};
    const std::optional<std::int32_t> bound =
        NextBoardLowerBound(LoadSearchBoard(field), next.Kind, next.Rotation, next.Column, parity, context);
    ASSERT_TRUE(bound.has_value());
    EXPECT_EQ(*bound, -parity - 300 + 80 * 7 - 300);
    EXPECT_EQ(*bound, LiteralLineScore(field, next, after, parity, context, kBuiltInWeights));
  }
}

// The bound of a next-piece board worked out without building it holds for every line through it
// that removes no rows, on boards of every family and under generated weight sets.
TEST(SearchBounds, NextBoardBoundNeverAboveALineThroughIt) {
  std::int32_t bounded = 0;
  for (std::uint64_t seed = 1; seed <= 160; ++seed) {
    SCOPED_TRACE(seed);
    const EvaluationWeights weights = seed % 3 == 0 ? testing::GenerateWeights(seed) : kBuiltInWeights;
    testing::BoardRng rng(seed * 7907);
    const Game game = testing::GeneratePosition(seed + 800000, 2);
    const SearchBoard board = LoadSearchBoard(game.Field);
    const EvaluationContext context{rng.Between(0, 4), rng.Between(1, 21), rng.Between(0, 3)};
    const std::int32_t parity = rng.Between(0, 1);
    const std::int32_t nextKind = rng.Between(1, 7);
    const std::int32_t afterKind = rng.Between(1, 7);
    const PlacementList& nextList = PlacementTable(nextKind);
    const PlacementList& afterList = PlacementTable(afterKind);
    for (std::int32_t j = 1; j <= nextList.Count; ++j) {
      const Placement& p = nextList.Items[j];
      const TrialPiece next{nextKind, p.Rotation, p.Column, StartRow(nextKind, p.Rotation)};
      if (TrialCollides(board, next)) continue;
      const std::optional<std::int32_t> bound =
          NextBoardLowerBound(board, nextKind, p.Rotation, p.Column, parity, context, SearchWeights(weights));
      if (!bound) continue;
      ++bounded;
      for (std::int32_t t = 1; t <= afterList.Count; ++t) {
        const Placement& q = afterList.Items[t];
        const TrialPiece after{afterKind, q.Rotation, q.Column, StartRow(afterKind, q.Rotation)};
        const std::optional<std::int32_t> line =
            LiteralLineScore(game.Field, next, after, parity, context, weights);
        if (line) {
          EXPECT_LE(*bound, *line) << "next placement " << j << ", after-next placement " << t;
        }
      }
    }
    if (HasFailure()) return;
  }
  EXPECT_GT(bounded, 1000);
}

// On boards of every family, no trial that a bound covers scores below it.
TEST(SearchBounds, NeverAboveTheScoreOnGeneratedBoards) {
  const Covered covered = CheckBoundsOnGeneratedBoards(600, nullptr);
  EXPECT_GT(covered.Trials, 10000);
  EXPECT_GT(covered.Removing, 300);
}

// The same under generated weight sets, a new one for every board: what the bounds still cover
// they must hold, and where a set breaks a bound's assumptions there is no bound.
TEST(SearchBounds, NeverAboveTheScoreUnderGeneratedWeights) {
  EXPECT_GT(
      CheckBoundsOnGeneratedBoards(300, [](std::uint64_t seed) { return testing::GenerateWeights(seed); })
          .Trials,
      2000);
}

// One weight at a time changed from the game's set: below zero where it may be, else at one end
// of its range. Each breaks some bound's assumptions or none, and what stays in use must hold.
TEST(SearchBounds, NeverAboveTheScoreWithOneWeightChanged) {
  constexpr std::uint64_t kFields = std::size(kWeightFields);
  CheckBoundsOnGeneratedBoards(kFields * 24, [](std::uint64_t seed) {
    EvaluationWeights weights = kBuiltInWeights;
    const WeightField& field = kWeightFields[seed % kFields];
    std::int32_t& value = weights.*field.Member;
    if (field.Min < 0) {
      value = -value - static_cast<std::int32_t>(seed / kFields % 3);
    } else {
      value = seed / kFields % 2 == 0 ? field.Min : field.Max;
    }
    return weights;
  });
}

// Every weight set keeps every bound: one that lets a term fall below zero (or fall as it grows)
// has slack, and the game's set and sets of weights at least zero have none, so their bounds stay
// as tight as they were.
TEST(SearchBounds, KeptForEveryWeightSet) {
  struct KeepCase {
    const char* Name;
    void (*Change)(EvaluationWeights&);
    bool Slack;
  };
  const KeepCase cases[] = {
      {"the game's weights", [](EvaluationWeights&) {}, false},
      {"zero weights", [](EvaluationWeights& w) { w.Hole = w.Roughness = w.High = w.ClearBonus = 0; }, false},
      {"a negative hole weight", [](EvaluationWeights& w) { w.Hole = -1; }, true},
      {"a negative weight the bounds leave out", [](EvaluationWeights& w) { w.FirstClear = -5; }, true},
      {"a negative landing row weight: counted exactly", [](EvaluationWeights& w) { w.LandingRow = -80; },
       false},
      {"a negative height weight", [](EvaluationWeights& w) { w.High = -1; }, true},
      {"a spread term that drops where it starts", [](EvaluationWeights& w) { w.SpreadOffset = 51; }, true},
      {"a spread term that just holds where it starts", [](EvaluationWeights& w) { w.SpreadOffset = 50; },
       false},
      {"a negative clear bonus weight", [](EvaluationWeights& w) { w.ClearBonus = -10; }, true},
      {"a negative weight whose term cannot apply", [](EvaluationWeights& w) { w.TopHoleCover = -9; }, true},
      {"the same with a cap of one cell",
       [](EvaluationWeights& w) { w.TopHoleCover = -9, w.TopHoleCoverCap = 1; }, false},
      {"a tuned-like set", [](EvaluationWeights& w) { w = testing::TunedLikeWeights(); }, true},
  };
  // A holed, ragged board low enough for the board bound.
  const Playfield field = Board({{1, 3, 1, 5}, {4, 4, 1, 2}, {5, 9, 1, 4}, {6, 6, 2, 2, 0}, {8, 8, 1, 6}});
  const SearchBoard board = LoadSearchBoard(field);
  const EvaluationContext context{1, 12, 0};
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EvaluationWeights weights = kBuiltInWeights;
    c.Change(weights);
    const SearchWeights search(weights);
    EXPECT_EQ(search.Slack, c.Slack);
    const std::optional<std::int32_t> boardBound = QuietLeavesLowerBound(board, context, search);
    ASSERT_TRUE(boardBound.has_value());
    const std::optional<std::int32_t> bound = TrialLowerBound(board, kT, 1, 4, context, search);
    ASSERT_TRUE(bound.has_value());
    const std::int32_t score =
        LiteralTrialScore(field, TrialPiece{kT, 1, 4, StartRow(kT, 1)}, context, weights);
    EXPECT_LE(*bound, score);
    EXPECT_LE(*boardBound, score);
    EXPECT_TRUE(NextBoardLowerBound(board, kT, 1, 4, 1, context, search).has_value());
  }
}

// A weight below zero counts its term at its most: where that term applies at its most and the
// others the bound counts exactly, the bound is the score. Both edge columns are empty on a board
// without holes, and BareEdges is below zero.
TEST(SearchBounds, NegativeWeightCountsItsTermAtItsMost) {
  EvaluationWeights weights = kBuiltInWeights;
  weights.BareEdges = -50;
  const Playfield field = Board({{2, 9, 1, 4}});
  const TrialPiece piece{kO, 1, 3, StartRow(kO, 1)};
  const EvaluationContext context{0, 7, 0};
  const std::optional<std::int32_t> bound =
      TrialLowerBound(LoadSearchBoard(field), kO, 1, 3, context, SearchWeights(weights));
  ASSERT_TRUE(bound.has_value());
  EXPECT_EQ(*bound, LiteralTrialScore(field, piece, context, weights));
  EXPECT_EQ(*bound, 80 * 7 - 50 - 300);
}

// The weights' table: each member once, the game's values inside their ranges, and the same values
// as the literal oracle writes out.
TEST(EvaluationWeights, TableCoversEveryWeightOnce) {
  EXPECT_EQ(kBuiltInWeights, reference::kLiteralWeights);
  EvaluationWeights marks{};
  for (const WeightField& field : kWeightFields) {
    SCOPED_TRACE(field.Name);
    EXPECT_EQ(marks.*field.Member, 0);
    marks.*field.Member = 1;
    EXPECT_LE(field.Min, kBuiltInWeights.*field.Member);
    EXPECT_GE(field.Max, kBuiltInWeights.*field.Member);
    for (const WeightField& other : kWeightFields) {
      if (&other != &field) {
        EXPECT_STRNE(other.Name, field.Name);
      }
    }
  }
}

}  // namespace
}  // namespace zorvel
