// Placement search: straight drops of the current piece and one or two pieces of look-ahead.
#pragma once

#include <cstdint>

#include "ai/board_evaluation.h"

namespace zorvel {

struct Game;

// A rotation and a reference column.
struct Placement {
  std::int32_t Rotation;
  std::int32_t Column;
};

// The most placements a kind has (T, J and L: four rotations).
inline constexpr std::int32_t kMaxPlacements = 34;

// The placements of one kind in enumeration order: rotations ascending, columns left to right.
struct PlacementList {
  std::int32_t Count;                   // 9, 17 or 34; 0 for a value that is no kind
  Placement Items[kMaxPlacements + 1];  // [1..Count], by placement number
};

const PlacementList& PlacementTable(std::int32_t kind);

// Reference row a placement starts from: 20, or 21 for I in rotation 1.
constexpr std::int32_t StartRow(std::int32_t kind, std::int32_t rotation) {
  return kind == kI && rotation == 1 ? 21 : 20;
}

// 1 for rotations 1 and 3, 0 for 2 and 4.
constexpr std::int32_t RotationParity(std::int32_t rotation) {
  return rotation % 2;
}

// A weight set as the search uses it: the weights, and which of the search's lower bounds hold
// for them. Decided once per set; a bound whose assumptions a set breaks is not used for it, so
// the search stays exact for any weights, only slower where it bounds less.
struct SearchWeights {
  EvaluationWeights Weights;
  // The trial bound leaves out the score's terms that cannot be negative with these weights and
  // counts the holes at most as the score does: every term's weight is at least zero (but the
  // landing row's, the spread's and the height's, which it counts exactly).
  bool TrialBounds;
  // The board bound moreover counts the spread and the height at most as high as any trial's:
  // their terms must not fall as they grow.
  bool BoardBounds;
  // The most that the clear bonus takes off a score without removed rows (no hole, deep wells).
  std::int32_t MostQuietClearBonus;

  constexpr explicit SearchWeights(const EvaluationWeights& w)
      : Weights(w),
        TrialBounds(TrialBoundsHold(w)),
        BoardBounds(TrialBounds && BoardBoundsHold(w)),
        MostQuietClearBonus(w.ClearBonus * w.DeepWellClear > 0 ? w.ClearBonus * w.DeepWellClear : 0) {}

 private:
  static constexpr bool TrialBoundsHold(const EvaluationWeights& w) {
    for (const std::int32_t weight :
         {w.Hole, w.TopHoleCover, w.BuriedEmpty, w.HoleRun, w.SameHoleRuns, w.ExtraHoleRun, w.SecondWellDepth,
          w.ExtraWell, w.CrowdedWell, w.InnerWell, w.Roughness, w.EdgeHeight, w.BareEdges, w.FirstClear}) {
      if (weight < 0) return false;
    }
    return true;
  }
  static constexpr std::int32_t SpreadTerms(const EvaluationWeights& w, std::int32_t spread) {
    return (spread > w.SpreadFrom ? w.Spread * spread - w.SpreadOffset : 0) +
           (spread > w.SteepSpreadFrom ? w.SteepSpread * (spread - w.SteepSpreadFrom) : 0);
  }
  static constexpr std::int32_t HeightTerm(const EvaluationWeights& w, std::int32_t height) {
    return height > w.HighFrom ? w.High * (height - w.HighFrom) * (height - w.HighFrom) : 0;
  }
  static constexpr bool BoardBoundsHold(const EvaluationWeights& w) {
    for (std::int32_t rows = 0; rows < kRows; ++rows) {
      if (SpreadTerms(w, rows + 1) < SpreadTerms(w, rows) || HeightTerm(w, rows + 1) < HeightTerm(w, rows))
        return false;
    }
    return true;
  }
};

inline constexpr SearchWeights kBuiltInSearchWeights{kBuiltInWeights};

// Score of a placement whose start position overlaps an occupied cell.
inline constexpr std::int32_t CollisionScore = 100000;

// A level value below this is a four-row clear: nothing after it is looked at.
inline constexpr std::int32_t kFourRowThreshold = -50000;

struct TrialPiece {
  std::int32_t Kind;
  std::int32_t Rotation;
  std::int32_t Column;
  std::int32_t Row;
};

// Does a cell of the piece hold an occupied code? No bound test: the piece must be a kind 1..7 at
// a start position of its placement table.
bool TrialCollides(const SearchBoard& board, const TrialPiece& piece);

// Drops a piece that fits straight down, writes its kind and leaves its resting row in `piece`.
void TrialDrop(SearchBoard& board, TrialPiece& piece);

// Removes the full rows of rows 1..20 and closes up the rows above; returns how many.
std::int32_t TrialRemoveRows(SearchBoard& board);

// Score of one placement of the active piece, with the look-ahead in force (any value but 2 looks
// one piece ahead). Reads the Playfield, the active piece's kind and the queue; changes nothing in
// the game. A placement that is not in the kind's PlacementTable scores CollisionScore.
std::int32_t ScorePlacement(const Game& game, std::int32_t rotation, std::int32_t column,
                            const SearchWeights& weights = kBuiltInSearchWeights);

// The same on a board already loaded from the Playfield and scanned, for callers that score many
// placements. `nextKind` and `afterNextKind` are the queue's next kinds; `lookAhead` is 1 or 2.
std::int32_t ScorePlacementOn(const SearchBoard& root, const ColumnScan& rootScan, std::int32_t kind,
                              std::int32_t nextKind, std::int32_t afterNextKind, std::int32_t lookAhead,
                              std::int32_t rotation, std::int32_t column,
                              const SearchWeights& weights = kBuiltInSearchWeights);

// The line of look-ahead that scored lowest under one placement, by move index of the next piece
// and of the piece after it. Tried first under the next placement scored: neighbouring placements
// often share their best line, and a low score found early lets the search skip more. It orders
// the work only; the scores stay the same.
struct SearchHint {
  std::int32_t Next = -1;  // -1 for none
  std::int32_t AfterNext = -1;
};

// ScorePlacementOn, exact only below `cutoff`: a placement that scores at least the cutoff gets some
// score at least the cutoff, found with less work. Leaves the placement's lowest line in `hint`.
std::int32_t ScorePlacementBelow(const SearchBoard& root, const ColumnScan& rootScan, std::int32_t kind,
                                 std::int32_t nextKind, std::int32_t afterNextKind, std::int32_t lookAhead,
                                 std::int32_t rotation, std::int32_t column, std::int32_t cutoff,
                                 SearchHint& hint, const SearchWeights& weights = kBuiltInSearchWeights);

// The `wanted` (1..kMaxRanked) lowest-scoring placements among those whose start position fits,
// as scoring every placement with ScorePlacementOn ranks them: by score, ties in enumeration
// order, each with its exact score; fewer where fewer fit. The others are scored only as far as
// it takes to show that they cannot enter.
inline constexpr std::int32_t kMaxRanked = 4;
struct RankedPlacements {
  std::int32_t Count;
  std::int32_t Numbers[kMaxRanked];  // placement numbers, 1-based
  std::int32_t Scores[kMaxRanked];
};
RankedPlacements RankLowest(const SearchBoard& root, const ColumnScan& rootScan, std::int32_t kind,
                            std::int32_t nextKind, std::int32_t afterNextKind, std::int32_t lookAhead,
                            std::int32_t wanted, const SearchWeights& weights = kBuiltInSearchWeights);

// The placement number that scoring every placement with ScorePlacementOn chooses: the lowest score
// among the placements whose start position fits, the first in enumeration order on ties; 0 when
// none fits. Found without the exact scores of the others.
std::int32_t ChooseLowest(const SearchBoard& root, const ColumnScan& rootScan, std::int32_t kind,
                          std::int32_t nextKind, std::int32_t afterNextKind, std::int32_t lookAhead,
                          const SearchWeights& weights = kBuiltInSearchWeights);

}  // namespace zorvel
