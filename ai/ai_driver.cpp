#include "ai/ai_driver.h"

#include <algorithm>
#include <limits>

#include "ai/placement_search.h"
#include "base/assert.h"
#include "field/movement.h"
#include "field/piece_queue.h"
#include "flow/game.h"

namespace zorvel {

AiDecision DecidePlacement(const Game& game, const SearchWeights& weights) {
  AiDecision decision{};
  const std::int32_t kind = game.Piece.Kind;
  const PlacementList& placements = PlacementTable(kind);
  decision.Count = placements.Count;
  if (placements.Count == 0) return decision;

  const SearchBoard root = LoadSearchBoard(game.Field);
  const ColumnScan rootScan = ScanColumns(root);
  const std::int32_t nextKind = game.Queue.Slots[1];
  const std::int32_t afterNextKind = KindAfterNext(game.Queue);
  SearchHint hint;
  for (std::int32_t i = 1; i <= placements.Count; ++i) {
    const Placement& p = placements.Items[i];
    const std::int32_t score =
        ScorePlacementBelow(root, rootScan, kind, nextKind, afterNextKind, game.InForce.LookAhead, p.Rotation,
                            p.Column, std::numeric_limits<std::int32_t>::max(), hint, weights);
    decision.Scores[i] = score;
    // A fitting placement can score CollisionScore or more on a bad board, so fit is tested apart.
    const bool fits =
        !TrialCollides(root, TrialPiece{kind, p.Rotation, p.Column, StartRow(kind, p.Rotation)});
    if (fits && (decision.Chosen == 0 || score < decision.Scores[decision.Chosen])) decision.Chosen = i;
  }
  if (decision.Chosen == 0) decision.Chosen = 1;
  return decision;
}

std::int32_t ChoosePlacement(const Game& game, const SearchWeights& weights) {
  const std::int32_t kind = game.Piece.Kind;
  const PlacementList& placements = PlacementTable(kind);
  if (placements.Count == 0) return 0;
  const SearchBoard root = LoadSearchBoard(game.Field);
  const ColumnScan rootScan = ScanColumns(root);
  const std::int32_t nextKind = game.Queue.Slots[1];
  const std::int32_t afterNextKind = KindAfterNext(game.Queue);
  const std::int32_t chosen =
      ChooseLowest(root, rootScan, kind, nextKind, afterNextKind, game.InForce.LookAhead, weights);
  return chosen == 0 ? 1 : chosen;
}

namespace {

void PlaceDecided(Game& game, const AiDecision& decision) {
  if (decision.Count == 0) {
    game.PieceLanded = 1;
    return;
  }
  ZORVEL_ASSERT(decision.Chosen >= 1 && decision.Chosen <= decision.Count);
  const Placement& p = PlacementTable(game.Piece.Kind).Items[decision.Chosen];
  game.Piece.Rotation = p.Rotation;
  game.Piece.Column = p.Column;
  game.Piece.Row = StartRow(game.Piece.Kind, p.Rotation);
  // A piece laid over occupied cells would erase them on its first step down: it stays put.
  if (PieceCollides(game.Field, game.Piece, p.Column, game.Piece.Row, p.Rotation)) {
    game.PieceLanded = 1;
    return;
  }
  DropPiece(game.Field, game.Piece, game.PieceShown, game.PieceLanded);
}

ReportedPlacement Reported(const SearchBoard& board, std::int32_t kind, const Placement& p,
                           std::int32_t score) {
  TrialPiece piece{kind, p.Rotation, p.Column, StartRow(kind, p.Rotation)};
  if (!TrialCollides(board, piece)) {
    SearchBoard scratch = board;
    TrialDrop(scratch, piece);
  }
  return ReportedPlacement{p.Rotation, p.Column, piece.Row, score};
}

}  // namespace

DecisionReport ReportDecision(const Game& game, const AiDecision& decision) {
  DecisionReport report{};
  if (decision.Count == 0) return report;
  const std::int32_t kind = game.Piece.Kind;
  const PlacementList& placements = PlacementTable(kind);
  const SearchBoard board = LoadSearchBoard(game.Field);
  report.Piece = game.PieceCount;
  report.Kind = kind;
  report.LookAhead = game.InForce.LookAhead;
  ZORVEL_ASSERT(decision.Chosen >= 1 && decision.Chosen <= decision.Count);
  report.Chosen = Reported(board, kind, placements.Items[decision.Chosen], decision.Scores[decision.Chosen]);

  // The best fitting placements but the chosen one, kept sorted by insertion; ties keep the
  // enumeration order because a later placement must score strictly lower to move ahead.
  std::int32_t best[kReportedAlternatives];
  std::int32_t count = 0;
  for (std::int32_t i = 1; i <= decision.Count; ++i) {
    const Placement& p = placements.Items[i];
    if (i == decision.Chosen ||
        TrialCollides(board, TrialPiece{kind, p.Rotation, p.Column, StartRow(kind, p.Rotation)}))
      continue;
    std::int32_t at = count;
    while (at > 0 && decision.Scores[i] < decision.Scores[best[at - 1]]) --at;
    if (at >= kReportedAlternatives) continue;
    for (std::int32_t j = std::min(count, kReportedAlternatives - 1); j > at; --j) best[j] = best[j - 1];
    best[at] = i;
    count = std::min(count + 1, kReportedAlternatives);
  }
  report.AlternativeCount = count;
  for (std::int32_t j = 0; j < count; ++j)
    report.Alternatives[j] = Reported(board, kind, placements.Items[best[j]], decision.Scores[best[j]]);
  return report;
}

void AiPlacePiece(Game& game, DecisionReport& report, const SearchWeights& weights) {
  const AiDecision decision = DecidePlacement(game, weights);
  report = ReportDecision(game, decision);
  PlaceDecided(game, decision);
}

void AiPlacePiece(Game& game) {
  AiPlacePiece(game, kBuiltInSearchWeights);
}

void AiPlacePiece(Game& game, const SearchWeights& weights) {
  AiDecision decision{};
  decision.Count = PlacementTable(game.Piece.Kind).Count;
  decision.Chosen = ChoosePlacement(game, weights);
  PlaceDecided(game, decision);
}

}  // namespace zorvel
