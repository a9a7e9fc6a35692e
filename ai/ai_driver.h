// The AI player's driver: scores every placement of the falling piece and drops it at the best.
#pragma once

#include <cstdint>

namespace zorvel {

struct Game;

// The scores of every placement of the current piece and the one chosen.
struct AiDecision {
  std::int32_t Count;       // placements of the kind: 9, 17 or 34 (0 for a value that is no kind)
  std::int32_t Scores[35];  // [1..Count], by placement number
  std::int32_t Chosen;      // placement number, 1-based; 0 only when Count is 0
};

// Scores every placement with ScorePlacement and chooses the lowest score among the placements
// whose start position fits, the first in enumeration order on ties. A placement that overlaps
// occupied cells at its start is never chosen, even when every fitting one scores higher; if none
// fits, placement 1 is chosen.
AiDecision DecidePlacement(const Game& game);

// DecidePlacement, then sets the active piece to the chosen rotation and column at its start row
// and drops it. Sets PieceLanded in every case.
void AiPlacePiece(Game& game);

}  // namespace zorvel
