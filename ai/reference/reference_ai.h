// TEST ORACLE: a literal, cell-by-cell AI player, written for obviousness rather than speed.
// The game uses ai/; the tests and the benchmark compare the two and demand the same answers.
#pragma once

#include <cstdint>

#include "ai/ai_driver.h"
#include "ai/board_evaluation.h"
#include "field/playfield.h"

namespace zorvel::reference {

// Exactly the Playfield's layout and codes: [column 0..10][row 0..24].
struct SearchBoard {
  std::int32_t Cells[kGridColumns][kGridRows];
};

struct TrialPiece {
  std::int32_t Kind;
  std::int32_t Rotation;
  std::int32_t Column;
  std::int32_t Row;
};

struct Placement {
  std::int32_t Rotation;
  std::int32_t Column;
};

struct PlacementList {
  std::int32_t Count;
  Placement Items[35];  // [1..Count], by placement number
};

// Tried rotations of a kind, each with the reference columns that keep all four cells in 1..10.
PlacementList PlacementTable(std::int32_t kind);

SearchBoard CopyPlayfield(const Playfield& field);

// The game's weights, written out here apart from the game's own table.
extern const EvaluationWeights kLiteralWeights;

BoardFeatures ComputeFeatures(const SearchBoard& board, std::int32_t rowsRemoved,
                              const EvaluationWeights& w = kLiteralWeights);
std::int32_t EvaluateBoard(const BoardFeatures& features, const EvaluationContext& context,
                           const EvaluationWeights& w = kLiteralWeights);

bool TrialCollides(const SearchBoard& board, const TrialPiece& piece);
void TrialDrop(SearchBoard& board, TrialPiece& piece);
std::int32_t TrialRemoveRows(SearchBoard& board);

std::int32_t ScorePlacement(const Game& game, std::int32_t rotation, std::int32_t column,
                            const EvaluationWeights& w = kLiteralWeights);

// Scores every placement, then takes the lowest among those whose start fits (first on ties).
AiDecision DecidePlacement(const Game& game, const EvaluationWeights& w = kLiteralWeights);

}  // namespace zorvel::reference
