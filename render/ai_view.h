// The AI's view over the play screen: where the AI puts the piece and its best alternatives.
#pragma once

#include <cstdint>

#include "ai/ai_driver.h"
#include "flow/game.h"
#include "platform/canvas.h"

namespace zorvel {

// The outline of the chosen placement and, thinner, of each alternative, over the cells while
// the decided piece lies where it landed (lock delay and clear); the decision with its scores as
// text above the wall. Draws nothing when `report` is not the decision of the game's current piece.
void DrawAiView(Canvas& canvas, const Game& game, const DecisionReport& report);

// Top-left corners of the two text lines, above the wall and right of where "End" goes.
inline constexpr std::int32_t kAiViewTextX = 110;
inline constexpr std::int32_t kAiViewChosenY = 4;
inline constexpr std::int32_t kAiViewAlternativesY = 26;

}  // namespace zorvel
