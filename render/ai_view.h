// The AI's view over the play screen: where the AI puts the piece and its best alternatives.
#pragma once

#include <cstdint>

#include "ai/ai_driver.h"
#include "ai/placement_explain.h"
#include "field/screen_geometry.h"
#include "flow/game.h"
#include "platform/canvas.h"

namespace zorvel {

// The columns, 1 to 10, that a placement's cells cover, as a person counts them. Records and
// `zorvel-sim eval` name the placement's reference column instead, which may lie outside.
struct ColumnSpan {
  std::int32_t First = 0;
  std::int32_t Last = 0;
};
ColumnSpan CoveredColumns(std::int32_t kind, std::int32_t rotation, std::int32_t column);

// "R2 cols 4-6" (or "R1 col 10"): the rotation and the columns covered, as the views name a
// placement. Gives the text's length, as snprintf does.
int PlacementText(char* text, std::size_t size, std::int32_t kind, std::int32_t rotation,
                  std::int32_t column);

// The outline of the chosen placement and, thinner, of each alternative, over the cells while
// the decided piece lies where it landed (lock delay and clear); the decision with its scores as
// text above the wall, naming the weights in play when `weightsName` is not empty (a set other
// than the built-in one). Draws nothing when `report` is not the decision of the game's current piece.
void DrawAiView(Canvas& canvas, const Game& game, const DecisionReport& report, const char* weightsName = "");

// The reasons of the decision: each term that is not 0 for the chosen placement or the best
// alternative, with its value for both, the sums (the decision's scores), and the pieces after the
// chosen one in the line its score came from; in a panel over the lower previews. Draws nothing
// unless `reasons` explains `report` and `report` is the decision of the game's current piece.
void DrawAiReasons(Canvas& canvas, const Game& game, const DecisionReport& report,
                   const DecisionExplanation& reasons);

// A trial of the piece of `position` (its falling piece, at its start): the tried placement's
// outline where it comes to rest, and in the reasons' panel the tried placement and the AI's choice, each
// term in which they differ with both values, both scores, and the tried placement's rank among all
// placements of the piece.
void DrawTrial(Canvas& canvas, const Game& position, const PlacementTrial& trial);

}  // namespace zorvel
