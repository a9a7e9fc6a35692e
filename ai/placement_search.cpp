// The placement search: every placement of the current piece with one or two pieces of look-ahead,
// exact, skipping the trials whose lower bound shows they cannot give the lowest score.
#include "ai/placement_search.h"

#include <algorithm>
#include <limits>

#include "ai/search_bounds.h"
#include "ai/search_moves.h"
#include "base/assert.h"
#include "field/piece_queue.h"
#include "flow/game.h"

namespace zorvel {

namespace {

struct SearchInput {
  std::int32_t HoleRunsBefore;
  const MoveList* Next;
  const MoveList* AfterNext;
  std::int32_t LookAhead;
  const SearchWeights* Weights;
};

// Lowest of the scores below a cutoff: the exact lowest when it is below the cutoff, else the cutoff.
// A level with no placement at all counts as one where nothing fits.
struct Lowest {
  std::int32_t Value = std::numeric_limits<std::int32_t>::max();
  void Add(std::int32_t score) { Value = std::min(Value, score); }
  std::int32_t Get() const { return Value; }
};

BoardFeatures FeaturesOf(const Trial& trial, const EvaluationWeights& weights) {
  return FeaturesFromScan(trial.Scan, trial.Board, trial.Removed, weights);
}

// Without removed rows the clear bonus is only ever DeepWellClear for a board without holes, so a
// board with holes needs no measuring for it.
std::int32_t ClearBonusOf(const Trial& trial, const EvaluationWeights& weights) {
  if (trial.Removed == 0 && trial.Scan.HoleCount > 0) return 0;
  return FeaturesOf(trial, weights).ClearBonus;
}

// Inserts `j` with `k` into the first `count` entries of order/key, kept ascending by key.
void InsertByKey(std::int32_t* order, std::int64_t* key, std::int32_t& count, std::int32_t j,
                 std::int64_t k) {
  std::int32_t i = count++;
  for (; i > 0 && key[i - 1] > k; --i) {
    key[i] = key[i - 1];
    order[i] = order[i - 1];
  }
  key[i] = k;
  order[i] = j;
}

// The lowest score over the next and after-next pieces, below `cutoff`. Every next-piece board is
// first sketched from its parent and ordered by its bound; the line that was lowest under the last
// placement runs first. A board is built only where it may beat the lowest so far, or where an
// after-next trial may remove rows on it: a board that cannot beat the lowest needs only those
// trials. Any other board gets a bound for each trial and runs the lowest-bound one; then the rest
// of those boards, by their lowest trial bound. A trial whose bound cannot beat the lowest is not
// run: only the lowest counts.
class LowestTwoAhead {
 public:
  LowestTwoAhead(const Trial& slot1, std::int32_t parity, const SearchInput& in,
                 const EvaluationContext& context, std::int32_t cutoff)
      : slot1_(slot1),
        parity_(parity),
        next_(*in.Next),
        after_(*in.AfterNext),
        search_(*in.Weights),
        weights_(in.Weights->Weights),
        context_(context),
        lowest_{cutoff} {}

  // The lowest score; leaves its line in `hint` when one was found below the cutoff.
  std::int32_t Run(SearchHint& hint) {
    if (next_.Count == 0) lowest_.Add(CollisionScore);
    for (std::int32_t j = 0; j < next_.Count; ++j) {
      sketches_[j].Bound = kNoBound;
      state_[j] = Board::Sketched;
    }
    TryHint(hint);
    SketchBoards();
    StartBoards();
    FinishBoards();
    if (best_.Next >= 0) hint = best_;
    return lowest_.Get();
  }

 private:
  enum class Board : std::int8_t { Sketched, Built, Done };

  void Add(std::int32_t score, std::int32_t j, std::int32_t t) {
    if (score < lowest_.Value) {
      lowest_.Value = score;
      best_ = SearchHint{j, t};
    }
  }

  // Builds board j; false when the line ends at the next piece (it collides, clears four rows, or
  // nothing follows it).
  bool Build(std::int32_t j) {
    if (state_[j] != Board::Sketched) return state_[j] == Board::Built;
    state_[j] = Board::Done;
    const Move& m = next_.Items[j];
    if (Collides(slot1_.Board, m)) {
      Add(CollisionScore, j, -1);
      return false;
    }
    RunTrial(slot1_.Board, slot1_.Scan, m, slot2_[j]);
    w_[j] = -parity_ - weights_.ClearBonus * ClearBonusOf(slot2_[j], weights_);
    if (w_[j] < kFourRowThreshold) {
      Add(w_[j] - 1, j, -1);
      return false;
    }
    if (after_.Count == 0) {
      Add(w_[j] + CollisionScore, j, -1);
      return false;
    }
    PrepareBounds(slot2_[j], bounds_[j]);
#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
    ownBound_[j] = QuietLeavesBound(slot2_[j], bounds_[j], context_, search_);
#endif
    state_[j] = Board::Built;
    return true;
  }

  // Runs after-next trial t on built board j.
  std::int32_t Leaf(std::int32_t j, std::int32_t t, bool bounded) {
    RunTrial(slot2_[j].Board, slot2_[j].Scan, after_.Items[t], trial_);
    const std::int32_t score = EvaluateScan(trial_.Scan, trial_.Board, trial_.Removed, context_, weights_);
#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
    Check(j, t, score, bounded);
#else
    static_cast<void>(bounded);
#endif
    Add(w_[j] + score, j, t);
    return score;
  }

  bool Fits(std::int32_t j, std::int32_t t) const {
    return !Collides(slot2_[j].Board, after_.Items[t]);
  }

  // Runs trial t on board j unless its bound, then its bound with the hole-run terms, cannot beat
  // the lowest.
  void RunBounded(std::int32_t j, std::int32_t t) {
    const std::int32_t own = bound_[j][t];
    if (own != kNoBound) {
      if (w_[j] + own >= lowest_.Value) return;
      if (w_[j] + WithHoleRuns(own, slot2_[j], bounds_[j], after_.Items[t], context_, search_) >=
          lowest_.Value) {
        return;
      }
    }
    Leaf(j, t, own != kNoBound);
  }

  // Only a trial that removes rows can beat the bound of a board that cannot beat the lowest (with
  // `least` its level value at its least); those whose own bound cannot beat the lowest either are
  // not run. The board is built for the first one that runs. Nothing collides on such a board.
  void RemovingTrials(std::int32_t j, const BoardView& view, std::int32_t least) {
    RowFill fill;
    FindFillableRows(view, fill);
#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
    CheckRowsCompleted(slot1_, next_.Items[j], view, fill, after_);
#endif
    if (fill.Candidates == 0) return;
    for (std::int32_t t = 0; t < after_.Count; ++t) {
      const std::uint32_t full = RowsCompleted(view, fill, after_.Items[t]);
      if (full == 0) continue;
      const std::int32_t own = RemovalLowerBound(view, after_.Items[t], full, context_, search_);
      if (own != kNoBound && least + own >= lowest_.Value) continue;
      if (!Build(j)) return;
      const std::int32_t score = Leaf(j, t, false);
#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
      if (own != kNoBound) CheckAdmitted(w_[j] + score, least + own, "removal");
#else
      static_cast<void>(score);
#endif
    }
  }

  // Step 1: the line that was lowest under the last placement scored.
  void TryHint(const SearchHint& hint) {
    if (hint.Next >= 0 && hint.Next < next_.Count && Build(hint.Next) && hint.AfterNext >= 0 &&
        hint.AfterNext < after_.Count && Fits(hint.Next, hint.AfterNext)) {
      Leaf(hint.Next, hint.AfterNext, false);
    }
  }

  // Step 2: every next-piece board sketched from its parent, kept in order of its bound; one whose
  // bound cannot beat the lowest gets only its trials that remove rows.
  void SketchBoards() {
    if (after_.Count > 0) PrepareBounds(slot1_, parent_);
    for (std::int32_t j = 0; j < next_.Count; ++j) {
      if (after_.Count > 0 && state_[j] == Board::Sketched) {
        SketchNext(slot1_, parent_, next_.Items[j], parity_, context_, search_, sketches_[j]);
      }
      const std::int32_t own = sketches_[j].Bound;
      if (own != kNoBound && own >= lowest_.Value) {
        RemovingTrials(j, sketches_[j].View, sketches_[j].Least);
        continue;
      }
      InsertByKey(boards_, boardKey_, boardCount_, j,
                  own == kNoBound ? std::numeric_limits<std::int64_t>::min() : own);
    }
  }

  // Step 3: by their sketch's bound, the boards that may beat the lowest are built and bounded as a
  // whole, then trial by trial; each runs its lowest-bound trial and waits, ordered by that bound.
  void StartBoards() {
    for (std::int32_t b = 0; b < boardCount_; ++b) {
      const std::int32_t j = boards_[b];
      if (state_[j] == Board::Sketched && boardKey_[b] >= lowest_.Value) {
        RemovingTrials(j, sketches_[j].View, sketches_[j].Least);
        continue;
      }
      if (!Build(j)) continue;
      const LeafBounds& lb = bounds_[j];
      const std::int32_t own = QuietLeavesBound(slot2_[j], lb, context_, search_);
      if (own != kNoBound && std::int64_t{w_[j]} + own >= lowest_.Value) {
        RemovingTrials(j, ViewOf(slot2_[j], lb), w_[j]);
        continue;
      }
      std::int32_t low = kCollides;
      lowestBound_[j] = -1;
      LeafLowerBounds(slot2_[j], lb, after_, context_, search_, bound_[j]);
      for (std::int32_t t = 0; t < after_.Count; ++t) {
        // A piece that collides at its start meets a cell at or above its start rows, which the
        // bound already declines; so only unbounded trials need the collision test.
        if (bound_[j][t] == kNoBound && !Fits(j, t)) {
          Add(w_[j] + CollisionScore, j, t);
          bound_[j][t] = kCollides;
          continue;
        }
        if (bound_[j][t] < low) {
          low = bound_[j][t];
          lowestBound_[j] = t;
        }
      }
      if (lowestBound_[j] < 0) continue;  // every after-next placement collides
      RunBounded(j, lowestBound_[j]);
      InsertByKey(order_, key_, ordered_, j, std::int64_t{w_[j]} + low);
    }
  }

  // Step 4: the rest of the started boards' trials, board by board in that order, until no board
  // left can be lower.
  void FinishBoards() {
    for (std::int32_t i = 0; i < ordered_; ++i) {
      const std::int32_t j = order_[i];
      if (key_[i] >= lowest_.Value) break;
      for (std::int32_t t = 0; t < after_.Count; ++t) {
        if (t != lowestBound_[j] && bound_[j][t] != kCollides) RunBounded(j, t);
      }
    }
  }

#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
  void Check(std::int32_t j, std::int32_t t, std::int32_t score, bool bounded) {
    if (bounded) {
      CheckAdmitted(score,
                    WithHoleRuns(bound_[j][t], slot2_[j], bounds_[j], after_.Items[t], context_, search_),
                    "trial");
    }
    if (trial_.Removed == 0) CheckAdmitted(score, ownBound_[j], "board");
    if (trial_.Removed == 0 && sketches_[j].Bound != kNoBound)
      CheckAdmitted(w_[j] + score, sketches_[j].Bound, "sketch");
  }
  std::int32_t ownBound_[kMaxPlacements];
#endif

  const Trial& slot1_;
  const std::int32_t parity_;
  const MoveList& next_;
  const MoveList& after_;
  const SearchWeights& search_;
  const EvaluationWeights& weights_;
  const EvaluationContext& context_;
  Lowest lowest_;
  SearchHint best_;
  // Per next-piece placement j: its state, sketch, board, bounds and level value w.
  Board state_[kMaxPlacements];
  // The sketches' views point into it, and step 3 still reads them.
  LeafBounds parent_;
  Sketch sketches_[kMaxPlacements];
  Trial slot2_[kMaxPlacements];
  LeafBounds bounds_[kMaxPlacements];
  std::int32_t w_[kMaxPlacements];
  std::int32_t bound_[kMaxPlacements][kMaxPlacements];  // [j][t]: the bound of after-next trial t
  Trial trial_;
  std::int32_t boards_[kMaxPlacements];  // next-piece boards by their sketch's bound
  std::int64_t boardKey_[kMaxPlacements];
  std::int32_t boardCount_ = 0;
  std::int32_t lowestBound_[kMaxPlacements];  // the after-next trial with the lowest bound, run first
  std::int32_t order_[kMaxPlacements];        // started boards, by their lowest trial bound
  std::int64_t key_[kMaxPlacements];
  std::int32_t ordered_ = 0;
};

// The lowest score over the next piece's trials, bounded as the after-next trials are.
std::int32_t LowestOneAhead(const Trial& slot1, const SearchInput& in, const EvaluationContext& context,
                            std::int32_t cutoff) {
  const MoveList& next = *in.Next;
  const SearchWeights& search = *in.Weights;
  const EvaluationWeights& weights = search.Weights;
  Lowest lowest{cutoff};
  if (next.Count == 0) lowest.Add(CollisionScore);
  LeafBounds bounds;
  PrepareBounds(slot1, bounds);
  std::int32_t bound[kMaxPlacements];
  std::int32_t first = -1;
  for (std::int32_t j = 0; j < next.Count; ++j) {
    const Move& m = next.Items[j];
    bound[j] = LeafLowerBound(slot1, bounds, m, context, search);
    if (bound[j] == kNoBound && Collides(slot1.Board, m)) {
      lowest.Add(CollisionScore);
      bound[j] = kCollides;
      continue;
    }
    if (first < 0 || bound[j] < bound[first]) first = j;
  }
  if (first < 0) return lowest.Get();
  Trial trial;
  for (std::int32_t n = -1; n < next.Count; ++n) {
    const std::int32_t j = n < 0 ? first : n;
    if (n == first || bound[j] == kCollides) continue;
    if (bound[j] != kNoBound) {
      if (bound[j] >= lowest.Value) continue;
      if (WithHoleRuns(bound[j], slot1, bounds, next.Items[j], context, search) >= lowest.Value) continue;
    }
    RunTrial(slot1.Board, slot1.Scan, next.Items[j], trial);
    const std::int32_t score = EvaluateScan(trial.Scan, trial.Board, trial.Removed, context, weights);
#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
    if (bound[j] != kNoBound) {
      CheckAdmitted(score, WithHoleRuns(bound[j], slot1, bounds, next.Items[j], context, search), "trial");
    }
#endif
    lowest.Add(score);
  }
  return lowest.Get();
}

// The score of the first placement when it is below `cutoff`, else a value at least the cutoff.
std::int32_t Score(const SearchBoard& root, const ColumnScan& rootScan, const SearchInput& in,
                   const Move& first, std::int32_t cutoff, SearchHint& hint) {
  if (Collides(root, first)) return CollisionScore;
  Trial slot1;
  RunTrial(root, rootScan, first, slot1);
  const EvaluationContext context{in.HoleRunsBefore, slot1.Row, slot1.Removed};
  const EvaluationWeights& weights = in.Weights->Weights;
  const std::int32_t v = -first.Parity - weights.ClearBonus * FeaturesOf(slot1, weights).ClearBonus;
  if (v < kFourRowThreshold) return v - 1;

  // The levels below need only beat cutoff - v; the subtraction may leave the 32 bits.
  const std::int64_t below = std::int64_t{cutoff} - v;
  const std::int32_t rest =
      static_cast<std::int32_t>(std::min<std::int64_t>(below, std::numeric_limits<std::int32_t>::max()));
  if (in.LookAhead == 2) {
    LowestTwoAhead search(slot1, first.Parity, in, context, rest);
    return v + search.Run(hint);
  }

  return v + LowestOneAhead(slot1, in, context, rest);
}

}  // namespace

std::int32_t ScorePlacementOn(const SearchBoard& root, const ColumnScan& rootScan, std::int32_t kind,
                              std::int32_t nextKind, std::int32_t afterNextKind, std::int32_t lookAhead,
                              std::int32_t rotation, std::int32_t column, const SearchWeights& weights) {
  SearchHint hint;
  return ScorePlacementBelow(root, rootScan, kind, nextKind, afterNextKind, lookAhead, rotation, column,
                             std::numeric_limits<std::int32_t>::max(), hint, weights);
}

std::int32_t ScorePlacementBelow(const SearchBoard& root, const ColumnScan& rootScan, std::int32_t kind,
                                 std::int32_t nextKind, std::int32_t afterNextKind, std::int32_t lookAhead,
                                 std::int32_t rotation, std::int32_t column, std::int32_t cutoff,
                                 SearchHint& hint, const SearchWeights& weights) {
  // A placement outside the kind's table has no start position inside the board: it scores as one
  // that cannot be placed instead of reading and writing past the board's edges.
  if (!InPlacementTable(kind, rotation, column)) return CollisionScore;
  const SearchInput in{rootScan.HoleRuns, &MovesOf(nextKind), &MovesOf(afterNextKind), lookAhead, &weights};
  return Score(root, rootScan, in, PlacementMove(kind, rotation, column), cutoff, hint);
}

std::int32_t ScorePlacement(const Game& game, std::int32_t rotation, std::int32_t column,
                            const SearchWeights& weights) {
  const SearchBoard root = LoadSearchBoard(game.Field);
  return ScorePlacementOn(root, ScanColumns(root), game.Piece.Kind, game.Queue.Slots[1],
                          KindAfterNext(game.Queue), game.InForce.LookAhead, rotation, column, weights);
}

RankedPlacements RankLowest(const SearchBoard& root, const ColumnScan& rootScan, std::int32_t kind,
                            std::int32_t nextKind, std::int32_t afterNextKind, std::int32_t lookAhead,
                            std::int32_t wanted, const SearchWeights& weights) {
  ZORVEL_ASSERT(wanted >= 1 && wanted <= kMaxRanked);
  const MoveList& moves = MovesOf(kind);
  const SearchInput in{rootScan.HoleRuns, &MovesOf(nextKind), &MovesOf(afterNextKind), lookAhead, &weights};
  // The placements that fit, by the score of their own board: the lowest scores turn up early and
  // the rest need only show that they cannot beat the last of those kept.
  std::int32_t order[kMaxPlacements];
  std::int64_t estimate[kMaxPlacements];
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < moves.Count; ++i) {
    const Move& m = moves.Items[i];
    if (Collides(root, m)) continue;
    Trial slot;
    RunTrial(root, rootScan, m, slot);
    const EvaluationContext context{in.HoleRunsBefore, slot.Row, slot.Removed};
    InsertByKey(order, estimate, count, i,
                std::int64_t{-m.Parity} +
                    EvaluateScan(slot.Scan, slot.Board, slot.Removed, context, weights.Weights));
  }
  RankedPlacements ranked{};
  SearchHint hint;
  for (std::int32_t k = 0; k < count; ++k) {
    const std::int32_t i = order[k];
    // Until `wanted` are kept every score is needed exactly; then a placement must beat the last
    // kept, and an earlier placement wins a tie.
    std::int32_t cutoff = std::numeric_limits<std::int32_t>::max();
    if (ranked.Count == wanted) {
      const std::int32_t last = ranked.Scores[wanted - 1];
      cutoff = i + 1 < ranked.Numbers[wanted - 1] ? last + 1 : last;
    }
    const std::int32_t score = Score(root, rootScan, in, moves.Items[i], cutoff, hint);
    if (score >= cutoff) continue;
    std::int32_t at = std::min(ranked.Count, wanted - 1);
    while (at > 0 && (score < ranked.Scores[at - 1] ||
                      (score == ranked.Scores[at - 1] && i + 1 < ranked.Numbers[at - 1]))) {
      ranked.Scores[at] = ranked.Scores[at - 1];
      ranked.Numbers[at] = ranked.Numbers[at - 1];
      --at;
    }
    ranked.Scores[at] = score;
    ranked.Numbers[at] = i + 1;
    ranked.Count = std::min(ranked.Count + 1, wanted);
  }
  return ranked;
}

std::int32_t ChooseLowest(const SearchBoard& root, const ColumnScan& rootScan, std::int32_t kind,
                          std::int32_t nextKind, std::int32_t afterNextKind, std::int32_t lookAhead,
                          const SearchWeights& weights) {
  const RankedPlacements ranked =
      RankLowest(root, rootScan, kind, nextKind, afterNextKind, lookAhead, 1, weights);
  return ranked.Count == 0 ? 0 : ranked.Numbers[0];
}

}  // namespace zorvel
