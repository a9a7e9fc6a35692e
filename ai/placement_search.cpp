#include "ai/placement_search.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <optional>

#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
#include <cstdio>
#include <cstdlib>
#endif

#include "ai/search_bits.h"
#include "field/piece_queue.h"
#include "flow/game.h"

namespace zorvel {

namespace {

// Reference-column ranges per kind and rotation; an empty range (first > last) is not tried.
struct ColumnRange {
  std::int32_t First;
  std::int32_t Last;
};

constexpr ColumnRange kRanges[8][5] = {
    {},                                     // no kind
    {{}, {1, 8}, {0, 8}, {1, 0}, {1, 0}},   // Z
    {{}, {1, 8}, {0, 8}, {1, 8}, {1, 9}},   // J
    {{}, {1, 8}, {0, 8}, {1, 0}, {1, 0}},   // S
    {{}, {1, 8}, {0, 8}, {1, 8}, {1, 9}},   // T
    {{}, {0, 8}, {1, 0}, {1, 0}, {1, 0}},   // O
    {{}, {1, 7}, {-1, 8}, {1, 0}, {1, 0}},  // I
    {{}, {1, 8}, {0, 8}, {1, 8}, {1, 9}},   // L
};

struct PlacementTables {
  PlacementList Lists[8];  // [kind 1..7]; [0], empty, stands for any value that is no kind
};

constexpr PlacementTables BuildPlacementTables() {
  PlacementTables tables{};
  for (std::int32_t kind = 1; kind <= 7; ++kind) {
    PlacementList& list = tables.Lists[kind];
    for (std::int32_t rotation = 1; rotation <= 4; ++rotation) {
      for (std::int32_t column = kRanges[kind][rotation].First; column <= kRanges[kind][rotation].Last;
           ++column) {
        list.Items[++list.Count] = Placement{rotation, column};
      }
    }
  }
  return tables;
}

constexpr PlacementTables kPlacementTables = BuildPlacementTables();

// A shape seen column by column: every shape's cells in one column are contiguous, so a straight
// drop is stopped only by the cell under each column's bottom cell.
struct ShapeColumn {
  std::int32_t Dc;
  std::int32_t Bottom;  // lowest row offset of the shape's cells in this column
  std::uint32_t Mask;   // the cells of this column, bit 0 at Bottom
};

struct ShapeProfile {
  std::int32_t Count;
  ShapeColumn Columns[4];
};

// One placement ready for the search.
struct Move {
  const ShapeProfile* Shape;
  std::int32_t Column;
  std::int32_t StartRow;
  std::int32_t Parity;
};

struct MoveList {
  std::int32_t Count;
  Move Items[kMaxPlacements];
};

struct SearchTables {
  ShapeProfile Profiles[8][5];
  MoveList Moves[8];  // [kind 1..7]; [0], empty, stands for any value that is no kind
};

ShapeProfile BuildProfile(std::int32_t kind, std::int32_t rotation) {
  ShapeProfile profile{};
  const ShapeCellSet& cells = ShapeCells(kind, rotation);
  for (std::int32_t dc = 0; dc <= 3; ++dc) {
    std::int32_t bottom = 1;
    for (const CellOffset& cell : cells.Cells) {
      if (cell.Dc == dc) bottom = std::min(bottom, cell.Dr);
    }
    if (bottom == 1) continue;
    ShapeColumn& column = profile.Columns[profile.Count++];
    column.Dc = dc;
    column.Bottom = bottom;
    for (const CellOffset& cell : cells.Cells) {
      if (cell.Dc == dc) column.Mask |= 1u << (cell.Dr - bottom);
    }
  }
  return profile;
}

SearchTables BuildSearchTables() {
  SearchTables tables{};
  for (std::int32_t kind = 1; kind <= 7; ++kind) {
    for (std::int32_t rotation = 1; rotation <= 4; ++rotation) {
      tables.Profiles[kind][rotation] = BuildProfile(kind, rotation);
    }
    const PlacementList& placements = kPlacementTables.Lists[kind];
    MoveList& moves = tables.Moves[kind];
    moves.Count = placements.Count;
    for (std::int32_t i = 0; i < placements.Count; ++i) {
      const Placement& p = placements.Items[i + 1];
      moves.Items[i] = Move{&tables.Profiles[kind][p.Rotation], p.Column, StartRow(kind, p.Rotation),
                            RotationParity(p.Rotation)};
    }
  }
  return tables;
}

const SearchTables& Tables() {
  static const SearchTables tables = BuildSearchTables();
  return tables;
}

const MoveList& MovesOf(std::int32_t kind) {
  return Tables().Moves[kind >= 1 && kind <= 7 ? kind : 0];
}

bool Collides(const SearchBoard& board, const ShapeProfile& shape, std::int32_t column, std::int32_t row) {
  for (std::int32_t i = 0; i < shape.Count; ++i) {
    const ShapeColumn& sc = shape.Columns[i];
    if (board.Occupied[column + sc.Dc] & (sc.Mask << (row + sc.Bottom - 1))) return true;
  }
  return false;
}

// Drops a piece that fits at `row` and writes it; returns its resting reference row.
std::int32_t Drop(SearchBoard& board, const ShapeProfile& shape, std::int32_t column, std::int32_t row) {
  std::int32_t rest = std::numeric_limits<std::int32_t>::min();
  for (std::int32_t i = 0; i < shape.Count; ++i) {
    const ShapeColumn& sc = shape.Columns[i];
    const std::uint32_t below = board.Occupied[column + sc.Dc] & LowBits(row + sc.Bottom - 1);
    rest = std::max(rest, static_cast<std::int32_t>(std::bit_width(below)) + 1 - sc.Bottom);
  }
  for (std::int32_t i = 0; i < shape.Count; ++i) {
    const ShapeColumn& sc = shape.Columns[i];
    const std::uint32_t cells = sc.Mask << (rest + sc.Bottom - 1);
    board.Occupied[column + sc.Dc] |= cells;
    board.Empty[column + sc.Dc] &= ~cells;
  }
  return rest;
}

// Removes the rows in `full` (rows 1..20) from one column mask: the rows above close up, and
// the top rows that nothing moves into come in clear.
std::uint32_t CloseUp(std::uint32_t mask, std::uint32_t full) {
  for (std::uint32_t rows = full; rows != 0;) {
    const std::int32_t bit = static_cast<std::int32_t>(std::bit_width(rows)) - 1;  // highest first
    rows &= ~(1u << bit);
    const std::uint32_t keep = LowBits(bit);
    mask = (mask & keep) | ((mask >> 1) & ~keep);
  }
  return mask;
}

struct SearchInput {
  std::int32_t HoleRunsBefore;
  const MoveList* Next;
  const MoveList* AfterNext;
  std::int32_t LookAhead;
  const SearchWeights* Weights;
};

// Lowest of the scores; a level with no placement at all counts as one where nothing fits.
struct Lowest {
  std::int32_t Value = std::numeric_limits<std::int32_t>::max();
  bool Any = false;
  void Add(std::int32_t score) {
    Value = std::min(Value, score);
    Any = true;
  }
  std::int32_t Get() const { return Any ? Value : CollisionScore; }
};

// A board after one trial placement, with its column scan and what the trial did.
struct Trial {
  SearchBoard Board;
  ColumnScan Scan;
  std::int32_t Row;
  std::int32_t Removed;
};

// Drops a piece that fits onto a copy of the parent. Without removed rows only the piece's
// columns need a new scan.
void RunTrial(const SearchBoard& parent, const ColumnScan& parentScan, const Move& m, Trial& trial) {
  trial.Board = parent;
  trial.Row = Drop(trial.Board, *m.Shape, m.Column, m.StartRow);
  trial.Removed = TrialRemoveRows(trial.Board);
  if (trial.Removed != 0) {
    trial.Scan = ScanColumns(trial.Board);
    return;
  }
  trial.Scan = parentScan;
  const ShapeProfile& shape = *m.Shape;
  RescanColumns(trial.Scan, trial.Board, m.Column + shape.Columns[0].Dc,
                m.Column + shape.Columns[shape.Count - 1].Dc);
}

BoardFeatures FeaturesOf(const Trial& trial, const EvaluationWeights& weights) {
  return FeaturesFromScan(trial.Scan, trial.Board, trial.Removed, weights);
}

// Without removed rows the clear bonus is only ever DeepWellClear for a board without holes, so a
// board with holes needs no measuring for it.
std::int32_t ClearBonusOf(const Trial& trial, const EvaluationWeights& weights) {
  if (trial.Removed == 0 && trial.Scan.HoleCount > 0) return 0;
  return FeaturesOf(trial, weights).ClearBonus;
}

// The bounds below count the score's terms with the evaluation's own weights and lean on start rows
// of 17 and up; what each needs of the weights, SearchWeights decides once per weight set. Where
// the search checks its bounds, every trial it runs must score at least the bound that let it run.

// What the after-next trials on one board share, for a lower bound of their scores that needs no
// trial. Most trials of a look-ahead of two score far above the best one, mostly through holes
// above the lowest inner column, so the bound spares them the drop and the measuring.
struct LeafBounds {
  std::uint32_t AndBefore[kColumns + 2];     // [c]: rows occupied in every column 1..c - 1
  std::uint32_t AndAfter[kColumns + 2];      // [c]: rows occupied in every column c + 1..10
  std::int32_t MaxBefore[kColumns + 2];      // highest column among 1..c - 1
  std::int32_t MaxAfter[kColumns + 2];       // highest column among c + 1..10
  std::int32_t MinBefore[kColumns + 2];      // lowest inner column among 2..c - 1
  std::int32_t MinAfter[kColumns + 2];       // lowest inner column among c + 1..9
  std::uint32_t StartsBefore[kColumns + 2];  // [c]: run starts of columns 1..c - 1, or-ed
  std::uint32_t StartsAfter[kColumns + 2];   // [c]: run starts of columns c + 1..10, or-ed
  std::int32_t HoleWeights[kRows + 1];       // [m]: the HoleScore part above inner height m (set from
                                             // the board's lowest inner column up)
};

constexpr std::int32_t kNoInnerColumn = 127;

void PrepareBounds(const Trial& slot2, LeafBounds& b) {
  const std::int32_t* const h = slot2.Scan.Heights;
  const std::uint32_t* const starts = slot2.Scan.Starts;
  b.StartsBefore[1] = 0;
  b.StartsAfter[kColumns] = 0;
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    b.StartsBefore[c + 1] = b.StartsBefore[c] | starts[c];
    b.StartsAfter[kColumns - c] = b.StartsAfter[kColumns - c + 1] | starts[kColumns - c + 1];
  }
  b.AndBefore[1] = kPlayRowsMask;
  b.MaxBefore[1] = 0;
  b.MinBefore[1] = kNoInnerColumn;
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    const bool inner = c != 1 && c != kColumns;
    b.AndBefore[c + 1] = b.AndBefore[c] & slot2.Board.Occupied[c];
    b.MaxBefore[c + 1] = std::max(b.MaxBefore[c], h[c]);
    b.MinBefore[c + 1] = inner ? std::min(b.MinBefore[c], h[c]) : b.MinBefore[c];
  }
  b.AndAfter[kColumns] = kPlayRowsMask;
  b.MaxAfter[kColumns] = 0;
  b.MinAfter[kColumns] = kNoInnerColumn;
  for (std::int32_t c = kColumns; c >= 1; --c) {
    const bool inner = c != 1 && c != kColumns;
    b.AndAfter[c - 1] = b.AndAfter[c] & slot2.Board.Occupied[c];
    b.MaxAfter[c - 1] = std::max(b.MaxAfter[c], h[c]);
    b.MinAfter[c - 1] = inner ? std::min(b.MinAfter[c], h[c]) : b.MinAfter[c];
  }
  // HoleWeights[m] adds (row - m) for every hole above row m; built from the holes per row. A
  // trial without removed rows only raises columns, so m is never below the lowest inner column.
  const std::int32_t low = b.MinBefore[kColumns + 1];
  std::int32_t perRow[kRows + 1] = {};  // [row - low]
  for (std::uint32_t columns = slot2.Scan.HoleColumns; columns != 0; columns &= columns - 1) {
    const std::uint32_t holes = slot2.Scan.Holes[std::countr_zero(columns)] >> low;
    for (std::uint32_t high = holes; high != 0; high &= high - 1) ++perRow[std::countr_zero(high)];
  }
  std::int32_t above = 0;
  std::int32_t weights = 0;
  b.HoleWeights[kRows] = 0;
  for (std::int32_t m = kRows - 1; m >= low; --m) {
    above += perRow[m - low];
    weights += above;
    b.HoleWeights[m] = weights;
  }
}

// The reference row where a piece comes to rest when it lands on top of its columns' heights.
[[gnu::always_inline]] inline std::int32_t RestOnHeights(const std::int32_t* h, const Move& m) {
  const ShapeProfile& shape = *m.Shape;
  std::int32_t rest = std::numeric_limits<std::int32_t>::min();
  for (std::int32_t i = 0; i < shape.Count; ++i) {
    const ShapeColumn& sc = shape.Columns[i];
    rest = std::max(rest, h[m.Column + sc.Dc] + 1 - sc.Bottom);
  }
  return rest;
}

// The column's new height with the piece's cells from row `bottom` up.
[[gnu::always_inline]] inline std::int32_t TopRow(const ShapeColumn& sc, std::int32_t bottom) {
  return std::min(bottom + static_cast<std::int32_t>(std::bit_width(sc.Mask)) - 1, kRows);
}

// The terms that every bound counts: the holes with their height above the lowest inner column
// (no more than the score counts them: Hole is at least zero), the landing row, the spread and the
// height, less the most that a clear bonus takes off without removed rows (nothing with a hole).
[[gnu::always_inline]] inline std::int32_t BoundTerms(std::int32_t holes, std::int32_t holeHeights,
                                                      std::int32_t maxHeight, std::int32_t minInner,
                                                      const EvaluationContext& context,
                                                      const SearchWeights& sw) {
  const EvaluationWeights& w = sw.Weights;
  std::int32_t s = w.Hole * (holes + holeHeights) + w.LandingRow * context.FirstLandingRow;
  const std::int32_t spread = maxHeight - minInner;
  if (spread > w.SpreadFrom) s += w.Spread * spread - w.SpreadOffset;
  if (spread > w.SteepSpreadFrom) s += w.SteepSpread * (spread - w.SteepSpreadFrom);
  if (maxHeight > w.HighFrom) s += w.High * (maxHeight - w.HighFrom) * (maxHeight - w.HighFrom);
  return holes == 0 ? s - sw.MostQuietClearBonus : s;
}

constexpr std::int32_t kNoBound = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kCollides = std::numeric_limits<std::int32_t>::max();

// A lower bound of the trial's score, or kNoBound where the trial removes rows or the piece stops
// under an overhang (the bound assumes neither), or where the weights break what it assumes
// (SearchWeights::TrialBounds): the terms it leaves out are at least zero, and Hole too. The
// landing row, the spread and the height it counts exactly, whatever their weights; without
// removed rows the clear bonus is DeepWellClear or nothing, and nothing when there is a hole.
// Holes only grow: the piece lands on top of its columns, so the holes of the board stay and the
// cell under each of its columns may become one. Inlined: it runs for most trials of the search.
[[gnu::always_inline]] inline std::int32_t LeafLowerBound(const Trial& slot2, const LeafBounds& b,
                                                          const Move& m, const EvaluationContext& context,
                                                          const SearchWeights& w) {
  if (!w.TrialBounds) return kNoBound;
  const ShapeProfile& shape = *m.Shape;
  const std::int32_t* const h = slot2.Scan.Heights;
  const std::int32_t rest = RestOnHeights(h, m);
  // Resting above the start means some column is occupied at or above the piece's start cells.
  // Otherwise every cell lands in rows 1..20, as the start cells lie there.
  if (rest > m.StartRow) return kNoBound;
  const std::int32_t first = m.Column + shape.Columns[0].Dc;
  const std::int32_t last = m.Column + shape.Columns[shape.Count - 1].Dc;
  std::uint32_t full = b.AndBefore[first] & b.AndAfter[last];
  std::int32_t holes = slot2.Scan.HoleCount;
  std::int32_t maxHeight = std::max(b.MaxBefore[first], b.MaxAfter[last]);
  std::int32_t minInner = std::min(b.MinBefore[first], b.MinAfter[last]);
  for (std::int32_t i = 0; i < shape.Count; ++i) {
    const ShapeColumn& sc = shape.Columns[i];
    const std::int32_t c = m.Column + sc.Dc;
    const std::int32_t bottom = rest + sc.Bottom;  // lowest row of the piece in this column
    const std::int32_t height = TopRow(sc, bottom);
    full &= slot2.Board.Occupied[c] | (sc.Mask << (bottom - 1));
    if (bottom - 1 > h[c]) holes += static_cast<std::int32_t>((slot2.Board.Empty[c] >> (bottom - 2)) & 1u);
    maxHeight = std::max(maxHeight, height);
    if (c != 1 && c != kColumns) minInner = std::min(minInner, height);
  }
  if (full != 0) return kNoBound;
  return BoundTerms(holes, b.HoleWeights[minInner], maxHeight, minInner, context, w);
}

// The hole-run terms of the score of a trial that LeafLowerBound bounded, less SameHoleRuns for
// equal runs: only the piece's columns and the one to their right change their run starts. Dearer than
// the bound, so asked only for the trials the bound does not skip.
ZORVEL_BIT_COUNTING std::int32_t HoleRunTerms(const Trial& slot2, const LeafBounds& b, const Move& m,
                                              const EvaluationContext& context, const EvaluationWeights& w) {
  const ShapeProfile& shape = *m.Shape;
  const std::int32_t* const h = slot2.Scan.Heights;
  const std::int32_t rest = RestOnHeights(h, m);
  const std::int32_t first = m.Column + shape.Columns[0].Dc;
  const std::int32_t last = m.Column + shape.Columns[shape.Count - 1].Dc;
  const std::int32_t end = std::min(last + 1, kColumns);  // the last column whose starts change
  std::int32_t runs = slot2.Scan.HoleRuns;
  for (std::int32_t c = first; c <= end; ++c) runs -= std::popcount(slot2.Scan.Starts[c]);
  std::uint32_t rowsWithRuns = b.StartsBefore[first] | b.StartsAfter[end];
  std::uint32_t left = slot2.Scan.Covered[first - 1];
  for (std::int32_t i = 0; i < shape.Count; ++i) {  // the columns first..last in order
    const ShapeColumn& sc = shape.Columns[i];
    const std::int32_t c = m.Column + sc.Dc;
    const std::int32_t bottom = rest + sc.Bottom;
    const std::int32_t height = TopRow(sc, bottom);
    const std::uint32_t covered =
        slot2.Board.Empty[c] & ~(sc.Mask << (bottom - 1)) & (LowBits(height) >> 1) & kHoleRowsMask;
    const std::uint32_t starts = covered & ~left;
    runs += std::popcount(starts);
    rowsWithRuns |= starts;
    left = covered;
  }
  if (last < kColumns) {
    const std::uint32_t starts = slot2.Scan.Covered[last + 1] & ~left;
    runs += std::popcount(starts);
    rowsWithRuns |= starts;
  }
  const std::int32_t extra = runs - std::popcount(rowsWithRuns);
  std::int32_t s = 0;
  if (context.HoleRunsBefore < runs) s += w.HoleRun * runs;
  if (extra > 0) s += w.ExtraHoleRun * extra;
  return s;
}

// A lower bound of every after-next trial on the board that removes no rows, or kNoBound when a
// column reaches row 17, the lowest start row of a piece's column (a piece might collide or stop
// under an overhang). Each such trial's own bound is at least this: its holes include the board's,
// and as a piece covers at most four neighbouring columns, the lowest inner column after it is no
// higher than the lowest outside some four neighbouring columns. So the spread and the height
// counted here are at most the trial's, which holds only where their terms do not fall as they
// grow (SearchWeights::BoardBounds).
std::int32_t BoardLowerBound(const Trial& slot2, const LeafBounds& b, const EvaluationContext& context,
                             const SearchWeights& w) {
  if (!w.BoardBounds) return kNoBound;
  constexpr std::int32_t kLowestStartRow = 17;
  const std::int32_t maxHeight = b.MaxBefore[kColumns + 1];
  if (maxHeight >= kLowestStartRow) return kNoBound;
  std::int32_t minInner = 0;
  for (std::int32_t c = 1; c + 3 <= kColumns; ++c) {
    minInner = std::max(minInner, std::min(b.MinBefore[c], b.MinAfter[c + 3]));
  }
  const std::int32_t holes = slot2.Scan.HoleCount;
  return BoundTerms(holes, b.HoleWeights[minInner], maxHeight, minInner, context, w);
}

// Where the search checks its bounds, a trial that a bound let run must score at least that bound;
// one that scores less means the bound counts more than the evaluation does, and the search may
// have skipped its best trial somewhere else.
#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
void CheckAdmitted(std::int32_t score, std::int32_t bound, const char* which) {
  if (bound == kNoBound || score >= bound) return;
  std::fprintf(stderr, "zorvel: the %s bound %d is above the trial's score %d\n", which, bound, score);
  std::abort();
}
#endif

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

// The lowest score over the next and after-next pieces. Every next-piece board first, then the
// boards by their own bound: a board that cannot beat the lowest so far needs only its trials
// that may remove rows; any other gets a bound for each trial and runs the lowest-bound one. Then
// the rest of those boards, by their lowest trial bound. The lowest score turns up early, and a
// trial whose bound cannot beat it is not run: only the lowest counts.
std::int32_t LowestTwoAhead(const Trial& slot1, std::int32_t parity, const SearchInput& in,
                            const EvaluationContext& context) {
  const MoveList& next = *in.Next;
  const MoveList& after = *in.AfterNext;
  const SearchWeights& search = *in.Weights;
  const EvaluationWeights& weights = search.Weights;
  Lowest lowest;
  Trial slot2[kMaxPlacements];
  LeafBounds bounds[kMaxPlacements];
  Trial trial;
  std::int32_t bound[kMaxPlacements][kMaxPlacements];
  std::int32_t w[kMaxPlacements];
  std::int32_t boards[kMaxPlacements];  // next-piece boards by their own bound
  std::int64_t boardKey[kMaxPlacements];
  std::int32_t boardCount = 0;
#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
  std::int32_t ownBound[kMaxPlacements];
  auto check = [&](std::int32_t j, std::int32_t t, std::int32_t score, bool bounded) {
    if (bounded) {
      CheckAdmitted(score, bound[j][t] + HoleRunTerms(slot2[j], bounds[j], after.Items[t], context, weights),
                    "trial");
    }
    if (trial.Removed == 0) CheckAdmitted(score, ownBound[j], "board");
  };
#endif
  for (std::int32_t j = 0; j < next.Count; ++j) {
    const Move& m = next.Items[j];
    if (Collides(slot1.Board, *m.Shape, m.Column, m.StartRow)) {
      lowest.Add(CollisionScore);
      continue;
    }
    RunTrial(slot1.Board, slot1.Scan, m, slot2[j]);
    w[j] = -parity - weights.ClearBonus * ClearBonusOf(slot2[j], weights);
    if (w[j] < kFourRowThreshold) {
      lowest.Add(w[j] - 1);
      continue;
    }
    if (after.Count == 0) {
      lowest.Add(w[j] + CollisionScore);
      continue;
    }
    PrepareBounds(slot2[j], bounds[j]);
    const std::int32_t own = BoardLowerBound(slot2[j], bounds[j], context, search);
#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
    ownBound[j] = own;
#endif
    InsertByKey(boards, boardKey, boardCount, j,
                own == kNoBound ? std::numeric_limits<std::int64_t>::min() : std::int64_t{w[j]} + own);
  }

  auto run = [&](std::int32_t j, std::int32_t t) {
    if (bound[j][t] != kNoBound && lowest.Any) {
      if (w[j] + bound[j][t] >= lowest.Value) return;
      if (w[j] + bound[j][t] + HoleRunTerms(slot2[j], bounds[j], after.Items[t], context, weights) >=
          lowest.Value) {
        return;
      }
    }
    RunTrial(slot2[j].Board, slot2[j].Scan, after.Items[t], trial);
    const std::int32_t score = EvaluateScan(trial.Scan, trial.Board, trial.Removed, context, weights);
#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
    check(j, t, score, bound[j][t] != kNoBound);
#endif
    lowest.Add(w[j] + score);
  };
  std::int32_t lowestBound[kMaxPlacements];  // the after-next trial with the lowest bound, run first
  std::int32_t order[kMaxPlacements];        // boards to finish, by their lowest trial bound
  std::int64_t key[kMaxPlacements];
  std::int32_t ordered = 0;
  for (std::int32_t b = 0; b < boardCount; ++b) {
    const std::int32_t j = boards[b];
    const LeafBounds& lb = bounds[j];
    if (lowest.Any && boardKey[b] >= lowest.Value) {
      // Only a trial that removes rows can beat the board's bound; it needs the rows that every
      // column outside the piece fills. Nothing collides on such a board.
      for (std::int32_t t = 0; t < after.Count; ++t) {
        const Move& mt = after.Items[t];
        const ShapeProfile& shape = *mt.Shape;
        const std::int32_t first = mt.Column + shape.Columns[0].Dc;
        const std::int32_t last = mt.Column + shape.Columns[shape.Count - 1].Dc;
        if ((lb.AndBefore[first] & lb.AndAfter[last]) == 0) continue;
        if (LeafLowerBound(slot2[j], lb, mt, context, search) != kNoBound) continue;
        RunTrial(slot2[j].Board, slot2[j].Scan, mt, trial);
        const std::int32_t score = EvaluateScan(trial.Scan, trial.Board, trial.Removed, context, weights);
#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
        check(j, t, score, false);
#endif
        lowest.Add(w[j] + score);
      }
      continue;
    }
    std::int32_t low = kCollides;
    lowestBound[j] = -1;
    for (std::int32_t t = 0; t < after.Count; ++t) {
      // A piece that collides at its start meets a cell at or above its start rows, which the
      // bound already declines; so only unbounded trials need the collision test.
      const Move& mt = after.Items[t];
      bound[j][t] = LeafLowerBound(slot2[j], lb, mt, context, search);
      if (bound[j][t] == kNoBound && Collides(slot2[j].Board, *mt.Shape, mt.Column, mt.StartRow)) {
        lowest.Add(w[j] + CollisionScore);
        bound[j][t] = kCollides;
        continue;
      }
      if (bound[j][t] < low) {
        low = bound[j][t];
        lowestBound[j] = t;
      }
    }
    if (lowestBound[j] < 0) continue;  // every after-next placement collides
    run(j, lowestBound[j]);
    InsertByKey(order, key, ordered, j, std::int64_t{w[j]} + low);
  }
  for (std::int32_t i = 0; i < ordered; ++i) {
    const std::int32_t j = order[i];
    if (lowest.Any && key[i] >= lowest.Value) break;  // no board from here on can be lower
    for (std::int32_t t = 0; t < after.Count; ++t) {
      if (t != lowestBound[j] && bound[j][t] != kCollides) run(j, t);
    }
  }
  return lowest.Get();
}

// The lowest score over the next piece's trials, bounded as the after-next trials are.
std::int32_t LowestOneAhead(const Trial& slot1, const SearchInput& in, const EvaluationContext& context) {
  const MoveList& next = *in.Next;
  const SearchWeights& search = *in.Weights;
  const EvaluationWeights& weights = search.Weights;
  Lowest lowest;
  LeafBounds bounds;
  PrepareBounds(slot1, bounds);
  std::int32_t bound[kMaxPlacements];
  std::int32_t first = -1;
  for (std::int32_t j = 0; j < next.Count; ++j) {
    const Move& m = next.Items[j];
    bound[j] = LeafLowerBound(slot1, bounds, m, context, search);
    if (bound[j] == kNoBound && Collides(slot1.Board, *m.Shape, m.Column, m.StartRow)) {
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
    if (bound[j] != kNoBound && lowest.Any) {
      if (bound[j] >= lowest.Value) continue;
      if (bound[j] + HoleRunTerms(slot1, bounds, next.Items[j], context, weights) >= lowest.Value) continue;
    }
    RunTrial(slot1.Board, slot1.Scan, next.Items[j], trial);
    const std::int32_t score = EvaluateScan(trial.Scan, trial.Board, trial.Removed, context, weights);
#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
    if (bound[j] != kNoBound) {
      CheckAdmitted(score, bound[j] + HoleRunTerms(slot1, bounds, next.Items[j], context, weights), "trial");
    }
#endif
    lowest.Add(score);
  }
  return lowest.Get();
}

std::int32_t Score(const SearchBoard& root, const ColumnScan& rootScan, const SearchInput& in,
                   const Move& first) {
  if (Collides(root, *first.Shape, first.Column, first.StartRow)) return CollisionScore;
  Trial slot1;
  RunTrial(root, rootScan, first, slot1);
  const EvaluationContext context{in.HoleRunsBefore, slot1.Row, slot1.Removed};
  const EvaluationWeights& weights = in.Weights->Weights;
  const std::int32_t v = -first.Parity - weights.ClearBonus * FeaturesOf(slot1, weights).ClearBonus;
  if (v < kFourRowThreshold) return v - 1;

  if (in.LookAhead == 2) return v + LowestTwoAhead(slot1, first.Parity, in, context);

  return v + LowestOneAhead(slot1, in, context);
}

}  // namespace

const PlacementList& PlacementTable(std::int32_t kind) {
  return kPlacementTables.Lists[kind >= 1 && kind <= 7 ? kind : 0];
}

bool TrialCollides(const SearchBoard& board, const TrialPiece& piece) {
  return Collides(board, Tables().Profiles[piece.Kind][piece.Rotation], piece.Column, piece.Row);
}

void TrialDrop(SearchBoard& board, TrialPiece& piece) {
  piece.Row = Drop(board, Tables().Profiles[piece.Kind][piece.Rotation], piece.Column, piece.Row);
}

std::int32_t TrialRemoveRows(SearchBoard& board) {
  std::uint32_t full = kPlayRowsMask;
  for (std::int32_t c = 1; c <= kColumns; ++c) full &= board.Occupied[c];
  if (full == 0) return 0;
  const std::int32_t removed = std::popcount(full);
  // Every row above the survivors is empty, also when more than four rows go at once.
  const std::uint32_t top = kSearchRowsMask & ~LowBits(kSearchRows - removed);
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    board.Occupied[c] = CloseUp(board.Occupied[c] & ~full, full);
    board.Empty[c] = CloseUp(board.Empty[c] | full, full) | top;
  }
  return removed;
}

std::int32_t ScorePlacementOn(const SearchBoard& root, const ColumnScan& rootScan, std::int32_t kind,
                              std::int32_t nextKind, std::int32_t afterNextKind, std::int32_t lookAhead,
                              std::int32_t rotation, std::int32_t column, const SearchWeights& weights) {
  // A placement outside the kind's table has no start position inside the board: it scores as one
  // that cannot be placed instead of reading and writing past the board's edges.
  const bool inTable = kind >= 1 && kind <= 7 && rotation >= 1 && rotation <= 4 &&
                       column >= kRanges[kind][rotation].First && column <= kRanges[kind][rotation].Last;
  if (!inTable) return CollisionScore;
  const SearchInput in{rootScan.HoleRuns, &MovesOf(nextKind), &MovesOf(afterNextKind), lookAhead, &weights};
  const ShapeProfile& shape = Tables().Profiles[kind][rotation];
  return Score(root, rootScan, in, Move{&shape, column, StartRow(kind, rotation), RotationParity(rotation)});
}

std::int32_t ScorePlacement(const Game& game, std::int32_t rotation, std::int32_t column,
                            const SearchWeights& weights) {
  const SearchBoard root = LoadSearchBoard(game.Field);
  return ScorePlacementOn(root, ScanColumns(root), game.Piece.Kind, game.Queue.Slots[1],
                          KindAfterNext(game.Queue), game.InForce.LookAhead, rotation, column, weights);
}

std::optional<std::int32_t> TrialLowerBound(const SearchBoard& board, std::int32_t kind,
                                            std::int32_t rotation, std::int32_t column,
                                            const EvaluationContext& context, const SearchWeights& weights) {
  Trial parent{board, ScanColumns(board), 0, 0};
  LeafBounds bounds;
  PrepareBounds(parent, bounds);
  const Move m{&Tables().Profiles[kind][rotation], column, StartRow(kind, rotation),
               RotationParity(rotation)};
  const std::int32_t bound = LeafLowerBound(parent, bounds, m, context, weights);
  if (bound == kNoBound) return std::nullopt;
  return bound + HoleRunTerms(parent, bounds, m, context, weights.Weights);
}

std::optional<std::int32_t> BoardLowerBound(const SearchBoard& board, const EvaluationContext& context,
                                            const SearchWeights& weights) {
  Trial parent{board, ScanColumns(board), 0, 0};
  LeafBounds bounds;
  PrepareBounds(parent, bounds);
  const std::int32_t bound = BoardLowerBound(parent, bounds, context, weights);
  if (bound == kNoBound) return std::nullopt;
  return bound;
}

}  // namespace zorvel
