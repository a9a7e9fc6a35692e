// The search's lower bounds: what a board's after-next trials share, the bound of one trial, of
// every trial on a board, of a next-piece board sketched without building it and of a trial that
// removes rows. Internal to ai/.
#pragma once

#include <cstdint>
#include <limits>

#include "ai/board_evaluation.h"
#include "ai/placement_search.h"
#include "ai/search_moves.h"

namespace zorvel {

// The bounds below count the score's terms with the evaluation's own weights and lean on start rows
// of 17 and up; what each needs of the weights, SearchWeights decides once per weight set. Where
// the search checks its bounds, every trial it runs must score at least the bound that let it run.

// What the after-next trials on one board share, for a lower bound of their scores that needs no
// trial. Most trials of a look-ahead of two score far above the best one, mostly through holes
// above the lowest inner column, so the bound spares them the drop and the measuring.
struct LeafBounds {
  std::uint32_t AndBefore[kColumns + 2];  // [c]: rows occupied in every column 1..c - 1
  std::uint32_t AndAfter[kColumns + 2];   // [c]: rows occupied in every column c + 1..10
  // [c], bytes 0..15: the highest column among 1..c - 1 and c + 1..10, and the lowest inner
  // column among 2..c - 1 and c + 1..9 (kNoInnerColumn for none).
  alignas(16) std::uint8_t MaxBefore[16];
  alignas(16) std::uint8_t MaxAfter[16];
  alignas(16) std::uint8_t MinBefore[16];
  alignas(16) std::uint8_t MinAfter[16];
  std::uint32_t StartsBefore[kColumns + 2];  // [c]: run starts of columns 1..c - 1, or-ed
  std::uint32_t StartsAfter[kColumns + 2];   // [c]: run starts of columns c + 1..10, or-ed
  std::int32_t HoleWeights[kRows + 1];       // [m]: the HoleScore part above inner height m (set from
                                             // the board's lowest inner column up)
  std::int32_t HoleRows[kRows + 1];          // [r]: holes in row r
  bool HighCells;                            // a cell is occupied above row 20
  bool Clean;                                // every cell above its column's height is empty
  std::uint32_t Fillable;                    // rows whose every cell is occupied or open from above
};

inline constexpr std::int32_t kNoInnerColumn = 127;

// Fills the bounds of the board `slot2`.
void PrepareBounds(const Trial& slot2, LeafBounds& b);

// Which of a weight set's tables of left-out terms holds for a board: SearchWeights::LeftOut.
inline constexpr std::int32_t kWithHoles = 0;
inline constexpr std::int32_t kWithoutHoles = 1;
inline constexpr std::int32_t kEitherHoles = 2;

// FirstClear at its least on a board without holes: only a weight below zero takes anything off.
[[gnu::always_inline]] inline std::int32_t FirstClearLeast(const EvaluationContext& context,
                                                           const EvaluationWeights& w) {
  return w.FirstClear < 0 && context.FirstRowsRemoved > 0 ? w.FirstClear * (context.FirstRowsRemoved + 1) : 0;
}

// The terms that every bound counts, for a trial whose highest column, lowest inner column and
// holes are known: the holes with their height above the lowest inner column, the landing row,
// the spread and the height, less the most that a clear bonus takes off without removed rows
// (nothing with a hole). `holeHeights` leaves out the new holes' heights, which a Hole weight of
// at least zero may leave out; below zero they count at their most, each under the highest column.
// With a set that has slack, the terms the bound leaves out count at their least.
[[gnu::always_inline]] inline std::int32_t BoundTerms(std::int32_t holes, std::int32_t newHoles,
                                                      std::int32_t holeHeights, std::int32_t maxHeight,
                                                      std::int32_t minInner, const EvaluationContext& context,
                                                      const SearchWeights& sw) {
  const EvaluationWeights& w = sw.Weights;
  std::int32_t s = w.Hole * (holes + holeHeights) + w.LandingRow * context.FirstLandingRow;
  const std::int32_t spread = maxHeight - minInner;
  if (spread > w.SpreadFrom) s += w.Spread * spread - w.SpreadOffset;
  if (spread > w.SteepSpreadFrom) s += w.SteepSpread * (spread - w.SteepSpreadFrom);
  if (maxHeight > w.HighFrom) s += w.High * (maxHeight - w.HighFrom) * (maxHeight - w.HighFrom);
  if (sw.Slack) {
    if (w.Hole < 0) s += w.Hole * newHoles * std::max(maxHeight - 1 - minInner, 0);
    s += sw.LeftOut[holes > 0 ? kWithHoles : kWithoutHoles][maxHeight] + sw.HoleRunsLeast[kRows];
    if (holes == 0) s += FirstClearLeast(context, w);
  }
  return holes == 0 ? s - sw.MostQuietClearBonus : s;
}

// The same for every trial on a board that removes no rows, from what the board shows: the
// board's holes (a trial adds at most four), its highest column (a trial's is at most four rows
// higher) and a lowest inner column that no trial's is above. `holeHeights` is the board's holes'
// part above that column; `lowHeights` above the board's lowest inner column `low`, which no
// trial's is below.
inline std::int32_t QuietBoardTerms(std::int32_t holes, std::int32_t holeHeights, std::int32_t lowHeights,
                                    std::int32_t low, std::int32_t maxHeight, std::int32_t minInner,
                                    const EvaluationContext& context, const SearchWeights& sw) {
  if (!sw.Slack) return BoundTerms(holes, 0, holeHeights, maxHeight, minInner, context, sw);
  const EvaluationWeights& w = sw.Weights;
  const std::int32_t top = std::min(maxHeight + 4, kRows);
  // A trial's spread and highest column lie between the board's and what its columns allow.
  std::int32_t spread = sw.SpreadTerm[maxHeight - minInner];
  for (std::int32_t v = maxHeight - minInner + 1; v <= top - low; ++v)
    spread = std::min(spread, sw.SpreadTerm[v]);
  std::int32_t high = sw.HighTerm[maxHeight];
  for (std::int32_t v = maxHeight + 1; v <= top; ++v) high = std::min(high, sw.HighTerm[v]);
  std::int32_t s = w.LandingRow * context.FirstLandingRow + spread + high +
                   sw.LeftOut[holes > 0 ? kWithHoles : kEitherHoles][top] + sw.HoleRunsLeast[top];
  if (w.Hole >= 0) {
    s += w.Hole * (holes + holeHeights);
  } else {
    s += w.Hole * (holes + 4 + lowHeights + 4 * std::max(top - 1 - low, 0));
  }
  return holes == 0 ? s + FirstClearLeast(context, w) - sw.MostQuietClearBonus : s;
}

inline constexpr std::int32_t kNoBound = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t kCollides = std::numeric_limits<std::int32_t>::max();

// A lower bound of the trial's score, or kNoBound where the trial removes rows or the piece stops
// under an overhang (the bound assumes neither). The landing row, the spread and the height it
// counts exactly; without removed rows the clear bonus is DeepWellClear or nothing, and nothing
// when there is a hole. The hole-run terms it counts at their least: WithHoleRuns puts the
// trial's own in their place.
// Holes only grow: the piece lands on top of its columns, so the holes of the board stay and the
// cell under each of its columns may become one. Inlined: it runs for most trials of the search.
[[gnu::always_inline]] inline std::int32_t LeafLowerBound(const Trial& slot2, const LeafBounds& b,
                                                          const Move& m, const EvaluationContext& context,
                                                          const SearchWeights& w) {
  const std::int32_t* const h = slot2.Scan.Heights;
  const std::int32_t rest = RestOnHeights(h, m);
  // Resting above the start means some column is occupied at or above the piece's start cells.
  // Otherwise every cell lands in rows 1..20, as the start cells lie there.
  if (rest > m.StartRow) return kNoBound;
  const std::int32_t first = m.First;
  const std::int32_t last = m.Last;
  std::uint32_t full = b.AndBefore[first] & b.AndAfter[last];
  std::int32_t holes = slot2.Scan.HoleCount;
  std::int32_t maxHeight = std::max(b.MaxBefore[first], b.MaxAfter[last]);
  std::int32_t minInner = std::min(b.MinBefore[first], b.MinAfter[last]);
  for (std::int32_t i = 0; i < m.Count; ++i) {
    const MoveColumn& sc = m.Columns[i];
    const std::int32_t c = sc.Column;
    const std::int32_t bottom = rest + sc.Bottom;  // lowest row of the piece in this column
    const std::int32_t height = TopRow(sc, bottom);
    full &= slot2.Board.Occupied[c] | (sc.Mask << (bottom - 1));
    if (bottom - 1 > h[c]) holes += static_cast<std::int32_t>((slot2.Board.Empty[c] >> (bottom - 2)) & 1u);
    maxHeight = std::max(maxHeight, height);
    if (c != 1 && c != kColumns) minInner = std::min(minInner, height);
  }
  if (full != 0) return kNoBound;
  return BoundTerms(holes, holes - slot2.Scan.HoleCount, b.HoleWeights[minInner], maxHeight, minInner,
                    context, w);
}

// LeafLowerBound of every move of a kind on one board, into bounds[0..moves.Count - 1].
void LeafLowerBounds(const Trial& slot2, const LeafBounds& b, const MoveList& moves,
                     const EvaluationContext& context, const SearchWeights& w, std::int32_t* bounds);

// The hole-run terms of the score of a trial that LeafLowerBound bounded, less SameHoleRuns for
// equal runs: only the piece's columns and the one to their right change their run starts. Dearer
// than the bound, so asked only for the trials the bound does not skip.
std::int32_t HoleRunTerms(const Trial& slot2, const LeafBounds& b, const Move& m,
                          const EvaluationContext& context, const EvaluationWeights& w);

// A LeafLowerBound with the trial's own hole-run terms in place of their least.
inline std::int32_t WithHoleRuns(std::int32_t bound, const Trial& slot2, const LeafBounds& b, const Move& m,
                                 const EvaluationContext& context, const SearchWeights& sw) {
  return bound - sw.HoleRunsLeast[kRows] + HoleRunTerms(slot2, b, m, context, sw.Weights);
}

// A lower bound of every after-next trial on the board that removes no rows, or kNoBound when a
// column reaches row 17, the lowest start row of a piece's column (a piece might collide or stop
// under an overhang). Each such trial's own bound is at least this: its holes include the board's,
// and as a piece covers at most four neighbouring columns, the lowest inner column after it is no
// higher than the lowest outside some four neighbouring columns. So the spread and the height
// counted here are at most the trial's, and their terms count at their least from there up.
inline std::int32_t QuietLeavesBound(const Trial& slot2, const LeafBounds& b,
                                     const EvaluationContext& context, const SearchWeights& w) {
  constexpr std::int32_t kLowestStartRow = 17;
  const std::int32_t maxHeight = b.MaxBefore[kColumns + 1];
  if (maxHeight >= kLowestStartRow) return kNoBound;
  std::int32_t minInner = 0;
  for (std::int32_t c = 1; c + 3 <= kColumns; ++c) {
    minInner = std::max<std::int32_t>(minInner, std::min(b.MinBefore[c], b.MinAfter[c + 3]));
  }
  const std::int32_t low = b.MinBefore[kColumns + 1];
  return QuietBoardTerms(slot2.Scan.HoleCount, b.HoleWeights[minInner], b.HoleWeights[low], low, maxHeight,
                         minInner, context, w);
}

// Where the search checks its bounds, a trial that a bound let run must score at least that bound;
// one that scores less means the bound counts more than the evaluation does, and the search may
// have skipped its best trial somewhere else.
#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
void CheckAdmitted(std::int32_t score, std::int32_t bound, const char* which);
#endif

// A board that after-next trials land on, as the bounds of a board that cannot beat the lowest
// score see it: built, or sketched from its parent without building it. Its holes are those of a
// built board (Base) or of the parent plus those the next piece made.
struct BoardView {
  std::int32_t Heights[kColumns + 2];    // [1..10]
  std::uint32_t Occupied[kColumns + 2];  // [1..10]
  std::uint32_t Empty[kColumns + 2];     // [1..10]
  std::int32_t HoleCount;
  std::int32_t OccupiedCount;  // rows 1..20
  std::int32_t NewHoles;
  std::int32_t NewHoleRows[4];
  const LeafBounds* Base;
};

inline std::int32_t HoleWeightsAbove(const BoardView& v, std::int32_t m) {
  std::int32_t weights = v.Base->HoleWeights[m];
  for (std::int32_t i = 0; i < v.NewHoles; ++i) weights += std::max(v.NewHoleRows[i] - m, 0);
  return weights;
}

inline std::int32_t HolesInRow(const BoardView& v, std::int32_t row) {
  std::int32_t holes = v.Base->HoleRows[row];
  for (std::int32_t i = 0; i < v.NewHoles; ++i) holes += v.NewHoleRows[i] == row ? 1 : 0;
  return holes;
}

inline BoardView ViewOf(const Trial& board, const LeafBounds& bounds) {
  BoardView v;
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    v.Heights[c] = board.Scan.Heights[c];
    v.Occupied[c] = board.Board.Occupied[c];
    v.Empty[c] = board.Board.Empty[c];
  }
  v.HoleCount = board.Scan.HoleCount;
  v.OccupiedCount = board.Scan.OccupiedCount;
  v.NewHoles = 0;
  v.Base = &bounds;
  return v;
}

// A next-piece board worked out from its parent without building it, for a trial that rests on
// top of its columns and removes no rows, with a lower bound of the next piece's level value plus
// every after-next trial on it that removes no rows. That bound is QuietLeavesBound's, its holes and
// heights taken from the parent and the piece, and the level value at its least: the parity, less
// the most a clear bonus takes off without removed rows. Bound is kNoBound where the trial does
// not qualify or the board bound would not hold.
struct Sketch {
  BoardView View;
  std::int32_t Least;  // the level value at its least
  std::int32_t Bound;
};

void SketchNext(const Trial& slot1, const LeafBounds& b, const Move& m, std::int32_t parity,
                const EvaluationContext& context, const SearchWeights& w, Sketch& sketch);

// Rows of a board that one after-next piece might complete: every cell of the row is occupied or
// open from above, and the row is occupied outside some four neighbouring columns. None means no
// after-next trial on the board removes rows.
struct RowFill {
  std::uint32_t AndBefore[kColumns + 2];  // [c]: rows occupied in every column 1..c - 1
  std::uint32_t AndAfter[kColumns + 2];   // [c]: rows occupied in every column c + 1..10
  std::uint32_t Candidates;
};

void FindFillableRows(const BoardView& v, RowFill& f);

// The rows an after-next trial completes on the board, resting on top of its columns there.
inline std::uint32_t RowsCompleted(const BoardView& v, const RowFill& f, const Move& m) {
  const std::int32_t first = m.First;
  const std::int32_t last = m.Last;
  std::uint32_t full = f.AndBefore[first] & f.AndAfter[last] & f.Candidates;
  if (full == 0) return 0;
  const std::int32_t rest = RestOnHeights(v.Heights, m);
  for (std::int32_t i = 0; i < m.Count; ++i) {
    const MoveColumn& sc = m.Columns[i];
    const std::int32_t c = sc.Column;
    full &= v.Occupied[c] | (sc.Mask << (rest + sc.Bottom - 1));
  }
  return full;
}

// A lower bound of the score of an after-next trial that completes the rows `full` (fewer than
// four) on the board, or kNoBound. Every removed row is full in every column, so every column
// loses exactly the removed rows: heights, spread and the height term are known before the
// removal. A hole keeps at least its height above the lowest inner column unless the cell covering
// it goes with a removed row, and then it may go; the clear bonus is taken at its most, which
// needs a clear bonus weight of at least zero. Nothing is bounded on a board with cells above row
// 20, which the removal would bring down into the heights.
std::int32_t RemovalLowerBound(const BoardView& v, const Move& m, std::uint32_t full,
                               const EvaluationContext& context, const SearchWeights& sw);

#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
// Every after-next trial on the board the next piece `m` leaves completes the rows RowsCompleted
// finds there, and no others.
void CheckRowsCompleted(const Trial& slot1, const Move& m, const BoardView& view, const RowFill& fill,
                        const MoveList& after);
#endif

}  // namespace zorvel
