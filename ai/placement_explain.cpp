#include "ai/placement_explain.h"

#include "base/assert.h"
#include "field/piece_queue.h"
#include "flow/game.h"

namespace zorvel {
namespace {

// The lowest line below one level: its terms and the pieces it placed.
struct Line {
  ScoreTerms Terms;
  std::int32_t Length;
  TrialPiece Pieces[2];
};

ScoreTerms OnlyTerm(ScoreTerm term, std::int32_t value) {
  ScoreTerms terms{};
  terms.Add(term, value);
  return terms;
}

// The piece at a placement's start, dropped into `board` with its full rows removed; false, with
// the board unchanged, when it does not fit where it starts.
bool Drop(SearchBoard& board, TrialPiece& piece, std::int32_t& rowsRemoved) {
  if (TrialCollides(board, piece)) return false;
  TrialDrop(board, piece);
  rowsRemoved = TrialRemoveRows(board);
  return true;
}

TrialPiece AtStart(std::int32_t kind, const Placement& p) {
  return TrialPiece{kind, p.Rotation, p.Column, StartRow(kind, p.Rotation)};
}

// The lowest line of all placements of `kind` on `board`, the first of equal ones: a piece that
// does not fit where it starts scores the collision score, one that fits what `below` makes of the
// board it leaves (with its full rows removed).
template <class Below>
Line Lowest(const SearchBoard& board, std::int32_t kind, Below below) {
  const PlacementList& placements = PlacementTable(kind);
  Line best{OnlyTerm(ScoreTerm::Collision, CollisionScore), 0, {}};
  for (std::int32_t i = 1; i <= placements.Count; ++i) {
    Line line{OnlyTerm(ScoreTerm::Collision, CollisionScore), 0, {}};
    SearchBoard after = board;
    TrialPiece piece = AtStart(kind, placements.Items[i]);
    std::int32_t rows = 0;
    if (Drop(after, piece, rows)) {
      const Line rest = below(after, rows);
      line.Terms = rest.Terms;
      line.Pieces[line.Length++] = piece;
      for (std::int32_t j = 0; j < rest.Length; ++j) line.Pieces[line.Length++] = rest.Pieces[j];
    }
    if (i == 1 || line.Terms.Total < best.Terms.Total) best = line;
  }
  return best;
}

// The line's last level: each placement scores the board it leaves.
Line LowestLast(const SearchBoard& board, std::int32_t kind, const EvaluationContext& context,
                const EvaluationWeights& w) {
  return Lowest(board, kind, [&](const SearchBoard& after, std::int32_t rows) {
    return Line{ExplainBoard(ComputeFeatures(after, rows, w), context, w), 0, {}};
  });
}

// The level's own part of a score: the rotation parity and the clear bonus of its piece.
ScoreTerms LevelTerms(std::int32_t parity, const BoardFeatures& features, const EvaluationWeights& w) {
  ScoreTerms terms{};
  terms.Add(ScoreTerm::RotationParity, -parity);
  terms.Add(ScoreTerm::ClearBonus, -w.ClearBonus * features.ClearBonus);
  if (terms.Total < kFourRowThreshold) terms.Add(ScoreTerm::FourRowStop, -1);
  return terms;
}

// Look-ahead 2's next level: each placement of the next piece is its level's part plus the lowest
// line of the piece after it, unless it cleared four rows.
Line LowestNext(const SearchBoard& board, std::int32_t kind, std::int32_t afterNextKind, std::int32_t parity,
                const EvaluationContext& context, const EvaluationWeights& w) {
  return Lowest(board, kind, [&](const SearchBoard& after, std::int32_t rows) {
    Line line{LevelTerms(parity, ComputeFeatures(after, rows, w), w), 0, {}};
    if (line.Terms[ScoreTerm::FourRowStop] != 0) return line;
    const Line rest = LowestLast(after, afterNextKind, context, w);
    line.Terms.Add(rest.Terms);
    line.Length = rest.Length;
    line.Pieces[0] = rest.Pieces[0];
    return line;
  });
}

bool InTable(const PlacementList& placements, std::int32_t rotation, std::int32_t column) {
  for (std::int32_t i = 1; i <= placements.Count; ++i) {
    if (placements.Items[i].Rotation == rotation && placements.Items[i].Column == column) return true;
  }
  return false;
}

}  // namespace

PlacementExplanation ExplainPlacement(const Game& game, std::int32_t rotation, std::int32_t column,
                                      const SearchWeights& weights) {
  const EvaluationWeights& w = weights.Weights;
  const std::int32_t kind = game.Piece.Kind;
  PlacementExplanation out{};
  SearchBoard board = LoadSearchBoard(game.Field);
  TrialPiece first{kind, rotation, column, StartRow(kind, rotation)};
  std::int32_t rows = 0;
  EvaluationContext context{ComputeFeatures(board, 0, w).HoleRuns, 0, 0};
  if (!InTable(PlacementTable(kind), rotation, column) || !Drop(board, first, rows)) {
    out.Terms = OnlyTerm(ScoreTerm::Collision, CollisionScore);
    out.Score = out.Terms.Total;
    return out;
  }
  out.Line[out.LineLength++] = first;
  context.FirstLandingRow = first.Row;
  context.FirstRowsRemoved = rows;
  const std::int32_t parity = RotationParity(rotation);
  out.Terms = LevelTerms(parity, ComputeFeatures(board, rows, w), w);
  if (out.Terms[ScoreTerm::FourRowStop] == 0) {
    const std::int32_t nextKind = game.Queue.Slots[1];
    const Line rest = game.InForce.LookAhead == 2
                          ? LowestNext(board, nextKind, KindAfterNext(game.Queue), parity, context, w)
                          : LowestLast(board, nextKind, context, w);
    out.Terms.Add(rest.Terms);
    for (std::int32_t i = 0; i < rest.Length; ++i) out.Line[out.LineLength++] = rest.Pieces[i];
  }
  out.Score = out.Terms.Total;
  return out;
}

DecisionExplanation ExplainDecision(const Game& game, const DecisionReport& report,
                                    const SearchWeights& weights) {
  DecisionExplanation out{};
  if (report.Piece == 0) return out;
  out.Piece = report.Piece;
  out.Chosen = ExplainPlacement(game, report.Chosen.Rotation, report.Chosen.Column, weights);
  out.HasAlternative = report.AlternativeCount > 0;
  if (out.HasAlternative) {
    out.Alternative =
        ExplainPlacement(game, report.Alternatives[0].Rotation, report.Alternatives[0].Column, weights);
  }
  return out;
}

bool StartPlacementTrial(PlacementTrial& trial, const Game& game, std::int32_t placement,
                         const SearchWeights& weights) {
  trial.Decision = DecidePlacement(game, weights);
  if (trial.Decision.Count == 0) return false;
  const Placement& chosen = PlacementTable(game.Piece.Kind).Items[trial.Decision.Chosen];
  trial.Chosen = ExplainPlacement(game, chosen.Rotation, chosen.Column, weights);
  TryPlacement(trial, game, placement, weights);
  return true;
}

void TryPlacement(PlacementTrial& trial, const Game& game, std::int32_t placement,
                  const SearchWeights& weights) {
  ZORVEL_ASSERT(placement >= 1 && placement <= trial.Decision.Count);
  const Placement& p = PlacementTable(game.Piece.Kind).Items[placement];
  trial.Tried = placement;
  trial.Why = ExplainPlacement(game, p.Rotation, p.Column, weights);
  trial.Rank = PlacementRank(trial.Decision, placement);
}

}  // namespace zorvel
