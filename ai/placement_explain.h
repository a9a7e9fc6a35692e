// Why a placement scores what it does: the line of look-ahead its score came from and that score
// term by term. Slow and exact; for showing a decision after it was made, never for making one.
#pragma once

#include <cstdint>

#include "ai/ai_driver.h"
#include "ai/board_evaluation.h"
#include "ai/placement_search.h"

namespace zorvel {

struct Game;

// One placement's score, explained.
struct PlacementExplanation {
  std::int32_t Score;  // ScorePlacement's score; Terms.Total is the same
  ScoreTerms Terms;    // the final board's terms, the clear bonus and parity of every level before it
  // The pieces of the lowest line as they came to rest: the current piece, then the next and the
  // one after it where the line reached them (a piece that did not fit is left out).
  std::int32_t LineLength;
  TrialPiece Line[3];
};

// Scores the placement (rotation, column) of the game's falling piece as ScorePlacement does and
// tells the terms of the line that gave the score (of equal lines, the first in enumeration order).
PlacementExplanation ExplainPlacement(const Game& game, std::int32_t rotation, std::int32_t column,
                                      const SearchWeights& weights = kBuiltInSearchWeights);

// A reported decision explained: its chosen placement and its best alternative.
struct DecisionExplanation {
  std::int32_t Piece;  // the report's piece; 0 for none
  PlacementExplanation Chosen;
  bool HasAlternative;
  PlacementExplanation Alternative;
};

// `report` must be the decision of `game`'s falling piece, made before it was dropped.
DecisionExplanation ExplainDecision(const Game& game, const DecisionReport& report,
                                    const SearchWeights& weights = kBuiltInSearchWeights);

// A placement of the game's falling piece tried against the AI's own choice for it.
struct PlacementTrial {
  AiDecision Decision;          // every placement's exact score and the AI's choice, made once
  PlacementExplanation Chosen;  // the AI's choice explained
  std::int32_t Tried;           // placement number in the kind's PlacementTable, 1-based
  PlacementExplanation Why;     // the tried placement explained
  std::int32_t Rank;            // the tried placement's PlacementRank
};

// Decides the piece as the AI does and tries `placement`; false, with nothing decided, when the
// game has no falling piece of a kind.
bool StartPlacementTrial(PlacementTrial& trial, const Game& game, std::int32_t placement,
                         const SearchWeights& weights = kBuiltInSearchWeights);

// Tries another placement of the piece the trial was started for, in the same `game`.
void TryPlacement(PlacementTrial& trial, const Game& game, std::int32_t placement,
                  const SearchWeights& weights = kBuiltInSearchWeights);

}  // namespace zorvel
