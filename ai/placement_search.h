// Placement search: straight drops of the current piece and one or two pieces of look-ahead.
#pragma once

#include <cstdint>
#include <optional>

#include "ai/board_evaluation.h"

namespace zorvel {

struct Game;

// A rotation and a reference column.
struct Placement {
  std::int32_t Rotation;
  std::int32_t Column;
};

// The placements of one kind in enumeration order: rotations ascending, columns left to right.
struct PlacementList {
  std::int32_t Count;   // 9, 17 or 34; 0 for a value that is no kind
  Placement Items[34];  // Items[0] is placement number 1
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
                            const EvaluationWeights& weights = kBuiltInWeights);

// The same on a board already loaded from the Playfield and scanned, for callers that score many
// placements. `nextKind` and `afterNextKind` are the queue's next kinds; `lookAhead` is 1 or 2.
std::int32_t ScorePlacementOn(const SearchBoard& root, const ColumnScan& rootScan, std::int32_t kind,
                              std::int32_t nextKind, std::int32_t afterNextKind, std::int32_t lookAhead,
                              std::int32_t rotation, std::int32_t column,
                              const EvaluationWeights& weights = kBuiltInWeights);

// The lower bounds the search skips trials by, for tests that hold them against the scores. The
// bound that lets a trial of `kind` at (rotation, column) run on `board`, and the bound of every
// trial on `board` that removes no rows; nothing where the search bounds nothing.
std::optional<std::int32_t> TrialLowerBound(const SearchBoard& board, std::int32_t kind,
                                            std::int32_t rotation, std::int32_t column,
                                            const EvaluationContext& context,
                                            const EvaluationWeights& weights = kBuiltInWeights);
std::optional<std::int32_t> BoardLowerBound(const SearchBoard& board, const EvaluationContext& context,
                                            const EvaluationWeights& weights = kBuiltInWeights);

}  // namespace zorvel
