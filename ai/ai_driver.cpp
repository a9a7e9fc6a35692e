#include "ai/ai_driver.h"

#include "ai/placement_search.h"
#include "field/movement.h"
#include "field/piece_queue.h"
#include "flow/game.h"

namespace zorvel {

AiDecision DecidePlacement(const Game& game) {
  AiDecision decision{};
  const std::int32_t kind = game.Piece.Kind;
  const PlacementList& placements = PlacementTable(kind);
  decision.Count = placements.Count;
  if (placements.Count == 0) return decision;

  const SearchBoard root = LoadSearchBoard(game.Field);
  const ColumnScan rootScan = ScanColumns(root);
  const std::int32_t nextKind = game.Queue.Slots[1];
  const std::int32_t afterNextKind = KindAfterNext(game.Queue);
  for (std::int32_t i = 1; i <= placements.Count; ++i) {
    const Placement& p = placements.Items[i - 1];
    const std::int32_t score = ScorePlacementOn(root, rootScan, kind, nextKind, afterNextKind,
                                                game.InForce.LookAhead, p.Rotation, p.Column);
    decision.Scores[i] = score;
    // A fitting placement can score CollisionScore or more on a bad board, so fit is tested apart.
    const bool fits =
        !TrialCollides(root, TrialPiece{kind, p.Rotation, p.Column, StartRow(kind, p.Rotation)});
    if (fits && (decision.Chosen == 0 || score < decision.Scores[decision.Chosen])) decision.Chosen = i;
  }
  if (decision.Chosen == 0) decision.Chosen = 1;
  return decision;
}

void AiPlacePiece(Game& game) {
  const AiDecision decision = DecidePlacement(game);
  if (decision.Count == 0) {
    game.PieceLanded = 1;
    return;
  }
  const Placement& p = PlacementTable(game.Piece.Kind).Items[decision.Chosen - 1];
  game.Piece.Rotation = p.Rotation;
  game.Piece.Column = p.Column;
  game.Piece.Row = StartRow(game.Piece.Kind, p.Rotation);
  // A piece laid over occupied cells would erase them on its first step down: it stays put.
  if (PieceCollides(game, p.Column, game.Piece.Row, p.Rotation)) {
    game.PieceLanded = 1;
    return;
  }
  DropPiece(game);
}

}  // namespace zorvel
