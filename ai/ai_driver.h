// The AI player's driver: scores every placement of the falling piece and drops it at the best.
#pragma once

#include <cstdint>

#include "ai/placement_search.h"

namespace zorvel {

struct Game;

// The scores of every placement of the current piece and the one chosen.
struct AiDecision {
  std::int32_t Count;  // placements of the kind: 9, 17 or 34 (0 for a value that is no kind)
  std::int32_t Scores[kMaxPlacements + 1];  // [1..Count], by placement number
  std::int32_t Chosen;                      // placement number, 1-based; 0 only when Count is 0
};

// Scores every placement with ScorePlacement and chooses the lowest score among the placements
// whose start position fits, the first in enumeration order on ties. A placement that overlaps
// occupied cells at its start is never chosen, even when every fitting one scores higher; if none
// fits, placement 1 is chosen.
AiDecision DecidePlacement(const Game& game, const SearchWeights& weights = kBuiltInSearchWeights);

// 1 + how many of the decision's placements score lower than `placement`: equal scores share a rank.
std::int32_t PlacementRank(const AiDecision& decision, std::int32_t placement);

// The placement DecidePlacement chooses, found without the exact scores of the others.
std::int32_t ChoosePlacement(const Game& game, const SearchWeights& weights = kBuiltInSearchWeights);

// One placement as the AI's view shows it.
struct ReportedPlacement {
  std::int32_t Rotation;
  std::int32_t Column;
  std::int32_t Row;  // the reference row where it comes to rest
  std::int32_t Score;
};

// The decision of one piece, for watching the AI: the chosen placement and the best others that
// fit, with the scores of the decision itself. Fixed size; filled as a by-product of AiPlacePiece.
inline constexpr std::int32_t kReportedAlternatives = 3;
struct DecisionReport {
  std::int32_t Piece;  // PieceCount of the piece decided; 0 for no decision
  std::int32_t Kind;
  std::int32_t LookAhead;
  ReportedPlacement Chosen;
  std::int32_t AlternativeCount;
  ReportedPlacement Alternatives[kReportedAlternatives];  // lowest score first, then enumeration order
};

// The report of `decision`, made for `game`'s falling piece before it was dropped.
DecisionReport ReportDecision(const Game& game, const AiDecision& decision);

// ReportDecision of DecidePlacement's decision, found without the exact scores of the placements
// that are not in it.
DecisionReport DecideReport(const Game& game, const SearchWeights& weights = kBuiltInSearchWeights);

// AiPlacePiece that also leaves the report of its decision, DecideReport's, in `report`.
void AiPlacePiece(Game& game, DecisionReport& report, const SearchWeights& weights = kBuiltInSearchWeights);

// Sets the active piece to the placement DecidePlacement chooses, found as ChoosePlacement finds
// it, at its start row and drops it. Sets PieceLanded in every case.
void AiPlacePiece(Game& game);
void AiPlacePiece(Game& game, const SearchWeights& weights);

}  // namespace zorvel
