// The search's lower bounds as the tests hold them against the scores. Internal to ai/: the game
// and the tools never ask for a bound.
#pragma once

#include <cstdint>
#include <optional>

#include "ai/board_evaluation.h"
#include "ai/placement_search.h"

namespace zorvel {

// The bound that lets a trial of `kind` at (rotation, column) run on `board` (also one that removes
// rows); nothing where the search bounds nothing.
std::optional<std::int32_t> TrialLowerBound(const SearchBoard& board, std::int32_t kind,
                                            std::int32_t rotation, std::int32_t column,
                                            const EvaluationContext& context,
                                            const SearchWeights& weights = kBuiltInSearchWeights);

// The bound of every trial on `board` that removes no rows; nothing where the search bounds nothing.
std::optional<std::int32_t> QuietLeavesLowerBound(const SearchBoard& board, const EvaluationContext& context,
                                                  const SearchWeights& weights = kBuiltInSearchWeights);

// The bound of a next-piece trial of `kind` at (rotation, column) on `board` that removes no rows,
// worked out without the board it leaves: below its level value (with `parity`, the current
// piece's) plus the score of every after-next trial on that board that removes no rows.
std::optional<std::int32_t> NextBoardLowerBound(const SearchBoard& board, std::int32_t kind,
                                                std::int32_t rotation, std::int32_t column,
                                                std::int32_t parity, const EvaluationContext& context,
                                                const SearchWeights& weights = kBuiltInSearchWeights);

}  // namespace zorvel
