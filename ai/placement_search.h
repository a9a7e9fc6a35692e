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

// A weight set as the search uses it: the weights, and what the search's lower bounds need of
// them, worked out once per set. A bound counts some of the score's terms and leaves the others
// out; where a weight lets a term it leaves out fall below zero, or a term it counts at its least
// fall as it grows, the bound adds what that term can take off on the board at hand. So every
// bound holds for any weights within their ranges, and is as tight as before where none of that
// happens (Slack false).
struct SearchWeights {
  EvaluationWeights Weights;
  // The most that the clear bonus takes off a score without removed rows (no hole, deep wells).
  std::int32_t MostQuietClearBonus;
  // Some weight needs the additions below (they are all zero otherwise).
  bool Slack;
  // By the highest column a trial's board can have (0..20), the least that the terms every bound
  // leaves out add to its score, holes and their runs apart: [0] on a board with a hole, [1]
  // without one, [2] either.
  std::int32_t LeftOut[3][kRows + 1];
  // The same for the hole-run terms.
  std::int32_t HoleRunsLeast[kRows + 1];
  // [s]: the spread's terms at a spread of s; [h]: the height's term at a highest column of h.
  std::int32_t SpreadTerm[kRows + 1];
  std::int32_t HighTerm[kRows + 1];

  constexpr explicit SearchWeights(const EvaluationWeights& w)
      : Weights(w),
        MostQuietClearBonus(w.ClearBonus * w.DeepWellClear > 0 ? w.ClearBonus * w.DeepWellClear : 0),
        Slack(false),
        LeftOut{},
        HoleRunsLeast{},
        SpreadTerm{},
        HighTerm{} {
    for (std::int32_t h = 0; h <= kRows; ++h) {
      // Every hole, buried cell and run lies below the highest column (a hole's cover counts at
      // most its cap); a well needs a neighbour three rows higher; at most five columns are wells,
      // none beside another.
      const std::int32_t under = h > 0 ? h - 1 : 0;
      const bool wells = h >= 3;
      const std::int32_t either = Least(w.SecondWellDepth, wells ? h : 0) +
                                  Least(w.ExtraWell, wells ? Positive(5 - w.FreeWells) : 0) +
                                  Least(w.CrowdedWell, wells ? 1 : 0) + Least(w.InnerWell, wells ? 1 : 0) +
                                  Least(w.Roughness, MostRoughness(h));
      const std::int32_t holes = either + Least(w.TopHoleCover, h >= 2 ? w.TopHoleCoverCap - 1 : 0) +
                                 Least(w.BuriedEmpty, Positive(under - w.BuriedEmptyFree)) +
                                 Least(w.SameHoleRuns, 1);
      const std::int32_t none = either + Least(w.EdgeHeight, h) + Least(w.BareEdges, 1);
      LeftOut[0][h] = holes;
      LeftOut[1][h] = none;
      LeftOut[2][h] = Min(holes, none);
      // At most five runs in a row of ten columns, four of them beyond the first; rows 1..19.
      const std::int32_t runRows = Min(under, kRows - 1);
      HoleRunsLeast[h] = Least(w.HoleRun, 5 * runRows) + Least(w.ExtraHoleRun, 4 * runRows);
      Slack = Slack || holes != 0 || none != 0 || HoleRunsLeast[h] != 0;
    }
    for (std::int32_t v = 0; v <= kRows; ++v) {
      SpreadTerm[v] = SpreadTerms(w, v);
      HighTerm[v] = HeightTerm(w, v);
      Slack = Slack || (v > 0 && (SpreadTerm[v] < SpreadTerm[v - 1] || HighTerm[v] < HighTerm[v - 1]));
    }
    Slack = Slack || w.Hole < 0 || w.FirstClear < 0 || w.ClearBonus < 0;
  }

 private:
  // A term's least: zero, or its weight times its most where the weight is below zero.
  static constexpr std::int32_t Least(std::int32_t weight, std::int32_t most) {
    return weight < 0 ? weight * most : 0;
  }
  static constexpr std::int32_t Positive(std::int32_t v) { return v > 0 ? v : 0; }
  static constexpr std::int32_t Min(std::int32_t a, std::int32_t b) { return a < b ? a : b; }
  // The rises above two rows sum to at most one step of h - 2 for each of five climbs; two steep
  // steps in a row and one-column pits each at most eight times; five rises in a row at most five.
  static constexpr std::int32_t MostRoughness(std::int32_t h) {
    return 5 * Positive(h - 2) + (h >= 2 ? 16 : 0) + (h >= 5 ? 5 : 0);
  }
  static constexpr std::int32_t SpreadTerms(const EvaluationWeights& w, std::int32_t spread) {
    return (spread > w.SpreadFrom ? w.Spread * spread - w.SpreadOffset : 0) +
           (spread > w.SteepSpreadFrom ? w.SteepSpread * (spread - w.SteepSpreadFrom) : 0);
  }
  static constexpr std::int32_t HeightTerm(const EvaluationWeights& w, std::int32_t height) {
    return height > w.HighFrom ? w.High * (height - w.HighFrom) * (height - w.HighFrom) : 0;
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
