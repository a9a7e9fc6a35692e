/*
 * Chooses where the AI drops the falling piece and reports that choice. Each entry point loads the
 * Playfield into a SearchBoard and scans its columns once. It then hands the search the current
 * kind, the next two queued kinds and the look-ahead in force. Placements are numbered from 1 in
 * the kind's PlacementTable. DecidePlacement keeps every score, while ChoosePlacement and
 * DecideAndReport let the search return only the best. PlaceDecided applies a chosen number to the
 * Game, and MakeReport turns ranked numbers into report rows with their resting rows.
 */
#include "ai/ai_driver.h"

#include <algorithm>
#include <limits>

#include "ai/placement_search.h"
#include "base/assert.h"
#include "field/movement.h"
#include "field/piece_queue.h"
#include "flow/game.h"

namespace zorvel {

namespace {

bool Fits(const SearchBoard& board, std::int32_t kind, const Placement& p) {
  // Only the start row is tested, the same position PlaceDecided sets before dropping.
  return !TrialCollides(board, TrialPiece{kind, p.Rotation, p.Column, StartRow(kind, p.Rotation)});
}

}  // namespace

AiDecision DecidePlacement(const Game& game, const SearchWeights& weights) {
  AiDecision decision{};
  const std::int32_t kind = game.Piece.Kind;
  const PlacementList& placements = PlacementTable(kind);
  decision.Count = placements.Count;
  // A kind with no placements leaves Chosen and every score at 0 from the zeroed record.
  if (placements.Count == 0) return decision;

  const SearchBoard root = LoadSearchBoard(game.Field);
  const ColumnScan rootScan = ScanColumns(root);
  const std::int32_t nextKind = game.Queue.Slots[1];
  const std::int32_t afterNextKind = KindAfterNext(game.Queue);
  SearchHint hint;
  // Placements are 1-based, so Items[0] and Scores[0] are never used here.
  for (std::int32_t i = 1; i <= placements.Count; ++i) {
    const Placement& p = placements.Items[i];
    const std::int32_t score =
        ScorePlacementBelow(root, rootScan, kind, nextKind, afterNextKind, game.InForce.LookAhead, p.Rotation,
                            p.Column, std::numeric_limits<std::int32_t>::max(), hint, weights);
    // The strict < keeps the earliest placement on ties; scores 7, 4, 4 with all fitting choose
    // placement 2.
    decision.Scores[i] = score;
    // A fitting placement can score CollisionScore or more on a bad board, so fit is tested apart.
    if (Fits(root, kind, p) && (decision.Chosen == 0 || score < decision.Scores[decision.Chosen]))
      decision.Chosen = i;
  }
  // With no fitting placement, placement 1 is taken even though it overlaps occupied cells at its
  // start.
  if (decision.Chosen == 0) decision.Chosen = 1;
  return decision;
}

std::int32_t PlacementRank(const AiDecision& decision, std::int32_t placement) {
  ZORVEL_ASSERT(placement >= 1 && placement <= decision.Count);
  // Only strictly lower scores count, so equal scores share a rank: with scores 5, 3, 5, 1,
  // placements 1 and 3 both rank 3 and placement 4 ranks 1.
  std::int32_t rank = 1;
  for (std::int32_t i = 1; i <= decision.Count; ++i)
    rank += decision.Scores[i] < decision.Scores[placement] ? 1 : 0;
  return rank;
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
  // A 0 from ChooseLowest falls back to placement 1, as DecidePlacement does when nothing fits.
  return chosen == 0 ? 1 : chosen;
}

namespace {

void PlaceDecided(Game& game, const AiDecision& decision) {
  // Without placements there is nothing to move, so the piece is only marked landed.
  if (decision.Count == 0) {
    game.PieceLanded = true;
    return;
  }
  ZORVEL_ASSERT(decision.Chosen >= 1 && decision.Chosen <= decision.Count);
  const Placement& p = PlacementTable(game.Piece.Kind).Items[decision.Chosen];
  game.Piece.Rotation = p.Rotation;
  game.Piece.Column = p.Column;
  // The start row depends on kind and rotation, so it is recomputed after the rotation is set.
  game.Piece.Row = StartRow(game.Piece.Kind, p.Rotation);
  // A piece laid over occupied cells would erase them on its first step down: it stays put.
  if (PieceCollides(game.Field, game.Piece, p.Column, game.Piece.Row, p.Rotation)) {
    game.PieceLanded = true;
    return;
  }
  DropPiece(game.Field, game.Piece, game.PieceShown, game.PieceLanded);
}

ReportedPlacement Reported(const SearchBoard& board, std::int32_t kind, const Placement& p,
                           std::int32_t score) {
  TrialPiece piece{kind, p.Rotation, p.Column, StartRow(kind, p.Rotation)};
  // A colliding placement reports its start row.
  if (!TrialCollides(board, piece)) {
    // The drop runs on a copy so the caller's board stays as scanned; only the piece's row is
    // kept.
    SearchBoard scratch = board;
    TrialDrop(scratch, piece);
  }
  return ReportedPlacement{p.Rotation, p.Column, piece.Row, score};
}

// The report of the chosen placement, ranked[0], and of the best others after it.
DecisionReport MakeReport(const Game& game, const SearchBoard& board, const RankedPlacements& ranked) {
  DecisionReport report{};
  const std::int32_t kind = game.Piece.Kind;
  const PlacementList& placements = PlacementTable(kind);
  report.Piece = game.PieceCount;
  report.Kind = kind;
  report.LookAhead = game.InForce.LookAhead;
  report.Chosen = Reported(board, kind, placements.Items[ranked.Numbers[0]], ranked.Scores[0]);
  // Both callers pass at least one ranked entry, the chosen one, so this is never negative.
  report.AlternativeCount = ranked.Count - 1;
  for (std::int32_t j = 0; j < report.AlternativeCount; ++j) {
    report.Alternatives[j] =
        Reported(board, kind, placements.Items[ranked.Numbers[j + 1]], ranked.Scores[j + 1]);
  }
  return report;
}

// The ranked arrays must hold the chosen placement plus every reported alternative.
static_assert(1 + kReportedAlternatives <= kMaxRanked);

// DecideReport, and the number of the chosen placement in `chosen` (0 when there is no kind).
DecisionReport DecideAndReport(const Game& game, const SearchWeights& weights, std::int32_t& chosen) {
  chosen = 0;
  const std::int32_t kind = game.Piece.Kind;
  // Leaves chosen at 0 and returns a zeroed report, whose Piece of 0 marks no decision.
  if (PlacementTable(kind).Count == 0) return DecisionReport{};
  const SearchBoard root = LoadSearchBoard(game.Field);
  // The search is asked for the chosen placement plus kReportedAlternatives others, 4 in all.
  RankedPlacements ranked =
      RankLowest(root, ScanColumns(root), kind, game.Queue.Slots[1], KindAfterNext(game.Queue),
                 game.InForce.LookAhead, 1 + kReportedAlternatives, weights);
  // With nothing fitting, placement 1 is chosen, scored as one that collides.
  if (ranked.Count == 0) ranked = RankedPlacements{1, {1}, {CollisionScore}};
  chosen = ranked.Numbers[0];
  return MakeReport(game, root, ranked);
}

}  // namespace

DecisionReport ReportDecision(const Game& game, const AiDecision& decision) {
  if (decision.Count == 0) return DecisionReport{};
  const std::int32_t kind = game.Piece.Kind;
  const PlacementList& placements = PlacementTable(kind);
  const SearchBoard board = LoadSearchBoard(game.Field);
  ZORVEL_ASSERT(decision.Chosen >= 1 && decision.Chosen <= decision.Count);
  // The chosen placement goes first even when it does not fit, since placement 1 may be chosen
  // with nothing fitting.
  RankedPlacements ranked{1, {decision.Chosen}, {decision.Scores[decision.Chosen]}};

  // The best fitting placements but the chosen one, kept sorted by insertion; ties keep the
  // enumeration order because a later placement must score strictly lower to move ahead.
  std::int32_t* const best = ranked.Numbers + 1;
  std::int32_t count = 0;
  for (std::int32_t i = 1; i <= decision.Count; ++i) {
    if (i == decision.Chosen || !Fits(board, kind, placements.Items[i])) continue;
    // With best holding scores 2 and 5 and a new score of 3, at stops at 1. best[1] moves to
    // best[2] and the new one lands at 1. A later score of 6 reaches at 3 and is dropped.
    std::int32_t at = count;
    while (at > 0 && decision.Scores[i] < decision.Scores[best[at - 1]]) --at;
    if (at >= kReportedAlternatives) continue;
    // Once three are held, the shift overwrites the last slot, so the worst kept one falls off.
    for (std::int32_t j = std::min(count, kReportedAlternatives - 1); j > at; --j) best[j] = best[j - 1];
    best[at] = i;
    count = std::min(count + 1, kReportedAlternatives);
  }
  ranked.Count = 1 + count;
  // Scores are copied once the order is final; slot 0 has held the chosen's score since
  // construction.
  for (std::int32_t j = 1; j < ranked.Count; ++j) ranked.Scores[j] = decision.Scores[ranked.Numbers[j]];
  return MakeReport(game, board, ranked);
}

DecisionReport DecideReport(const Game& game, const SearchWeights& weights) {
  std::int32_t chosen = 0;
  return DecideAndReport(game, weights, chosen);
}

void AiPlacePiece(Game& game, DecisionReport& report, const SearchWeights& weights) {
  AiDecision decision{};
  decision.Count = PlacementTable(game.Piece.Kind).Count;
  // Chosen comes back through the out parameter; Scores stay zero, as PlaceDecided reads only
  // Count and Chosen.
  report = DecideAndReport(game, weights, decision.Chosen);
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
