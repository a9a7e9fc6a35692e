/*
 * Computes lower bounds on the scores of search trials from facts gathered once per board.
 * PrepareBounds must run first: it fills LeafBounds with running ORs and ANDs of the columns' bit
 * rows, the extreme heights left and right of each column and per-row hole weights.
 * LeafLowerBounds, HoleRunTerms, SketchNext and RemovalLowerBound then read that table, the last
 * through the view's Base. With SSE2 the column extremes and leaf bounds are computed a rotation
 * at a time across byte lanes; with ZORVEL_CHECK_SEARCH_BOUNDS defined, any difference from the
 * scalar forms aborts. The last three functions answer single queries from a bare SearchBoard,
 * returning nullopt where no bound applies.
 */
#include "ai/search_bounds.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
#include <cstdio>
#include <cstdlib>
#endif

#include "ai/bound_probes.h"
#include "ai/search_bits.h"
#include "base/assert.h"

namespace zorvel {

namespace {

// Scalar form: MaxBefore[c] and MinBefore[c] hold the highest column and the lowest inner column
// (2..kColumns - 1) among columns 1..c - 1, and MaxAfter[c] and MinAfter[c] hold the same among c
// + 1..kColumns. An empty range gives 0 for maxima and kNoInnerColumn for minima. Example: heights
// 3, 5, 2 in columns 1..3 give MaxBefore[3] = 5 and MinBefore[3] = 5, since column 1 is not inner.
[[maybe_unused]] void ColumnExtremesByColumn(const ColumnScan& scan, LeafBounds& b) {
  const std::int32_t* const h = scan.Heights;
  std::fill(std::begin(b.MaxBefore), std::end(b.MaxBefore), 0);
  std::fill(std::begin(b.MaxAfter), std::end(b.MaxAfter), 0);
  std::fill(std::begin(b.MinBefore), std::end(b.MinBefore), kNoInnerColumn);
  std::fill(std::begin(b.MinAfter), std::end(b.MinAfter), kNoInnerColumn);
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    const bool inner = c != 1 && c != kColumns;
    // One pass fills both directions: c walks left to right for the Before arrays while r =
    // kColumns + 1 - c walks right to left for the After arrays.
    b.MaxBefore[c + 1] = static_cast<std::uint8_t>(std::max<std::int32_t>(b.MaxBefore[c], h[c]));
    b.MinBefore[c + 1] =
        static_cast<std::uint8_t>(inner ? std::min<std::int32_t>(b.MinBefore[c], h[c]) : b.MinBefore[c]);
    const std::int32_t r = kColumns + 1 - c;
    const bool innerR = r != 1 && r != kColumns;
    b.MaxAfter[r - 1] = static_cast<std::uint8_t>(std::max<std::int32_t>(b.MaxAfter[r], h[r]));
    b.MinAfter[r - 1] =
        static_cast<std::uint8_t>(innerR ? std::min<std::int32_t>(b.MinAfter[r], h[r]) : b.MinAfter[r]);
  }
  // The Before arrays are carried on to index 15 with their whole-board values, which is what the
  // vector form produces in those lanes, so the two forms can be compared over all 16 lanes.
  for (std::int32_t c = kColumns + 2; c < 16; ++c) b.MaxBefore[c] = b.MaxBefore[kColumns + 1];
  for (std::int32_t c = kColumns + 2; c < 16; ++c) b.MinBefore[c] = b.MinBefore[kColumns + 1];
}

#if defined(__SSE2__)
// The same in the byte lanes of SSE2 registers: running maxima over shifted copies. The lowest
// columns are the highest of 127 less the heights.
void ColumnExtremesSse2(const ColumnScan& scan, LeafBounds& b) {
  const __m128i heights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scan.SmallHeights));
  // Lane c stands for column c: `columns` keeps the heights of columns 1..10 and zeroes lane 0 and
  // lanes 11..15, and `inner` keeps only columns 2..9.
  const __m128i columns = _mm_setr_epi8(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0);
  const __m128i inner = _mm_setr_epi8(0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0);
  const __m128i none = _mm_set1_epi8(kNoInnerColumn);
  const __m128i h = _mm_and_si128(heights, columns);
  // Taking unsigned byte maxima of none minus a height yields none less the minimum height. Lanes
  // outside the inner columns hold 0, so they end as none.
  const __m128i low = _mm_and_si128(_mm_sub_epi8(none, heights), inner);
  // Shifting by one lane first leaves column c itself out: lane c of `before` starts from column c
  // - 1, and lane c of `after` starts from column c + 1.
  __m128i before = _mm_slli_si128(h, 1);
  __m128i after = _mm_srli_si128(h, 1);
  __m128i lowBefore = _mm_slli_si128(low, 1);
  __m128i lowAfter = _mm_srli_si128(low, 1);
  // Four doubling steps (shifts of 1, 2, 4 and 8 lanes) spread each running maximum across all 16
  // lanes. Shifted-in lanes are zero, so they never raise a maximum.
  before = _mm_max_epu8(before, _mm_slli_si128(before, 1));
  after = _mm_max_epu8(after, _mm_srli_si128(after, 1));
  lowBefore = _mm_max_epu8(lowBefore, _mm_slli_si128(lowBefore, 1));
  lowAfter = _mm_max_epu8(lowAfter, _mm_srli_si128(lowAfter, 1));
  before = _mm_max_epu8(before, _mm_slli_si128(before, 2));
  after = _mm_max_epu8(after, _mm_srli_si128(after, 2));
  lowBefore = _mm_max_epu8(lowBefore, _mm_slli_si128(lowBefore, 2));
  lowAfter = _mm_max_epu8(lowAfter, _mm_srli_si128(lowAfter, 2));
  before = _mm_max_epu8(before, _mm_slli_si128(before, 4));
  after = _mm_max_epu8(after, _mm_srli_si128(after, 4));
  lowBefore = _mm_max_epu8(lowBefore, _mm_slli_si128(lowBefore, 4));
  lowAfter = _mm_max_epu8(lowAfter, _mm_srli_si128(lowAfter, 4));
  before = _mm_max_epu8(before, _mm_slli_si128(before, 8));
  after = _mm_max_epu8(after, _mm_srli_si128(after, 8));
  lowBefore = _mm_max_epu8(lowBefore, _mm_slli_si128(lowBefore, 8));
  lowAfter = _mm_max_epu8(lowAfter, _mm_srli_si128(lowAfter, 8));
  // Aligned stores: each LeafBounds extreme array must be 16-byte aligned and 16 bytes long.
  _mm_store_si128(reinterpret_cast<__m128i*>(b.MaxBefore), before);
  _mm_store_si128(reinterpret_cast<__m128i*>(b.MaxAfter), after);
  _mm_store_si128(reinterpret_cast<__m128i*>(b.MinBefore), _mm_sub_epi8(none, lowBefore));
  _mm_store_si128(reinterpret_cast<__m128i*>(b.MinAfter), _mm_sub_epi8(none, lowAfter));
}
#endif

void ColumnExtremes(const ColumnScan& scan, LeafBounds& b) {
#if defined(__SSE2__)
  ColumnExtremesSse2(scan, b);
#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
  LeafBounds byColumn;
  ColumnExtremesByColumn(scan, byColumn);
  // Only indices 0..kColumns + 1 of the After arrays are compared.
  if (!std::equal(std::begin(b.MaxBefore), std::end(b.MaxBefore), std::begin(byColumn.MaxBefore)) ||
      !std::equal(std::begin(b.MaxAfter), std::begin(b.MaxAfter) + kColumns + 2,
                  std::begin(byColumn.MaxAfter)) ||
      !std::equal(std::begin(b.MinBefore), std::end(b.MinBefore), std::begin(byColumn.MinBefore)) ||
      !std::equal(std::begin(b.MinAfter), std::begin(b.MinAfter) + kColumns + 2,
                  std::begin(byColumn.MinAfter))) {
    std::fprintf(stderr, "zorvel: the column extremes differ between the two forms\n");
    std::abort();
  }
#endif
#else
  ColumnExtremesByColumn(scan, b);
#endif
}

// LeafLowerBound of every move of a kind on one board, into bounds[0..moves.Count - 1].
void LeafLowerBoundsByMove(const Trial& slot2, const LeafBounds& b, const MoveList& moves,
                           const EvaluationContext& context, const SearchWeights& w, std::int32_t* bounds) {
  // Each move is bounded on its own through LeafLowerBound, so bounds needs room for moves.Count
  // entries.
  for (std::int32_t t = 0; t < moves.Count; ++t)
    bounds[t] = LeafLowerBound(slot2, b, moves.Items[t], context, w);
}

}  // namespace

// Fills the parts of LeafBounds that depend on the board alone, so slot2 must already hold its
// Scan. StartsBefore[c] ORs the run starts of columns 1..c - 1, and StartsAfter[c] ORs those of c
// + 1..kColumns. AndBefore and AndAfter do the same with AND over Occupied, so AndBefore[first] &
// AndAfter[last] marks the play rows already full outside a move's columns.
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
  b.AndAfter[kColumns] = kPlayRowsMask;
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    b.AndBefore[c + 1] = b.AndBefore[c] & slot2.Board.Occupied[c];
    b.AndAfter[kColumns - c] = b.AndAfter[kColumns - c + 1] & slot2.Board.Occupied[kColumns - c + 1];
  }
  ColumnExtremes(slot2.Scan, b);
  // HoleWeights[m] adds (row - m) for every hole above row m; built from the holes per row. A
  // trial without removed rows only raises columns, so m is never below the lowest inner column.
  const std::int32_t low = b.MinBefore[kColumns + 1];
  std::uint32_t high = 0;
  std::uint32_t odd = 0;  // cells above the heights that hold a code other than 0
  b.Fillable = kPlayRowsMask;
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    // HighCells is set by any occupied bit outside kPlayRowsMask in any column.
    high |= slot2.Board.Occupied[c] & ~kPlayRowsMask;
    odd |= ~slot2.Board.Empty[c] & kPlayRowsMask & ~LowBits(h[c]);
    // A play row stays Fillable only while every column has it either occupied or above its
    // height. A row with an empty cell under some column's height cannot be filled by cells placed
    // on top.
    b.Fillable &= slot2.Board.Occupied[c] | ~LowBits(h[c]);
  }
  b.HighCells = high != 0;
  b.Clean = odd == 0;
  std::fill(std::begin(b.HoleRows), std::end(b.HoleRows), 0);
  // Bit c of HoleColumns picks Holes[c], and bit i of that mask is row i + 1, hence the + 1 index.
  for (std::uint32_t columns = slot2.Scan.HoleColumns; columns != 0; columns &= columns - 1) {
    const std::uint32_t holes = slot2.Scan.Holes[std::countr_zero(columns)];
    for (std::uint32_t rows = holes; rows != 0; rows &= rows - 1) ++b.HoleRows[std::countr_zero(rows) + 1];
  }
  std::int32_t above = 0;
  std::int32_t weights = 0;
  b.HoleWeights[kRows] = 0;
  // Built from the top down: `above` counts the holes in rows above m, and each step down adds one
  // row of height to each of them. Example: one hole in row 5 and two in row 3 give HoleWeights[4]
  // = 1, HoleWeights[3] = 2 and HoleWeights[2] = 2 + 3 = 5. Entries below `low` stay unset.
  for (std::int32_t m = kRows - 1; m >= low; --m) {
    above += b.HoleRows[m + 1];
    weights += above;
    b.HoleWeights[m] = weights;
  }
}

#if defined(__SSE2__)
// The same, the moves of one rotation at a time in the byte lanes of SSE2 registers, lane c for the
// move whose leftmost column is c: the resting row, the new holes, the highest and the lowest inner
// column of every move at once. A hole needs the cell under the piece to be empty, which on a
// clean board (nothing but empty cells above the heights) every open cell is; other boards, and
// moves that may complete rows, take LeafLowerBound itself.
void LeafLowerBoundsSse2(const Trial& slot2, const LeafBounds& b, const MoveList& moves,
                         const EvaluationContext& context, const SearchWeights& w, std::int32_t* bounds) {
  if (!b.Clean) {
    LeafLowerBoundsByMove(slot2, b, moves, context, w, bounds);
    return;
  }
  const auto bytes = [](const std::uint8_t* v) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(v));
  };
  const __m128i heights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(slot2.Scan.SmallHeights));
  const __m128i maxBefore = bytes(b.MaxBefore);
  const __m128i minBefore = bytes(b.MinBefore);
  const __m128i maxAfter0 = bytes(b.MaxAfter);
  const __m128i minAfter0 = bytes(b.MinAfter);
  // [e]: lane c holds the value of column c + e.
  const __m128i outer = _mm_setr_epi8(127, 127, 0, 0, 0, 0, 0, 0, 0, 0, 127, 127, 127, 127, 127, 127);
  // h[e], maxAfter[e], minAfter[e] and notInner[e] are the same registers shifted down e lanes, so
  // lane c reads column c + e. Here e runs from 0 to 3, the column offsets a piece can span.
  const __m128i h[4] = {heights, _mm_srli_si128(heights, 1), _mm_srli_si128(heights, 2),
                        _mm_srli_si128(heights, 3)};
  const __m128i maxAfter[4] = {maxAfter0, _mm_srli_si128(maxAfter0, 1), _mm_srli_si128(maxAfter0, 2),
                               _mm_srli_si128(maxAfter0, 3)};
  const __m128i minAfter[4] = {minAfter0, _mm_srli_si128(minAfter0, 1), _mm_srli_si128(minAfter0, 2),
                               _mm_srli_si128(minAfter0, 3)};
  const __m128i notInner[4] = {outer, _mm_srli_si128(outer, 1), _mm_srli_si128(outer, 2),
                               _mm_srli_si128(outer, 3)};
  const __m128i one = _mm_set1_epi8(1);
  const __m128i rows = _mm_set1_epi8(static_cast<char>(kRows));
  alignas(16) std::uint8_t rest[16], high[16], low[16], holes[16];
  // The lanes are computed from the group's first move m0 alone and then read at each member's
  // First, so every move of a group is taken to share m0's columns and offsets.
  for (std::int32_t g = 0; g < moves.GroupCount; ++g) {
    const MoveGroup& group = moves.Groups[g];
    const Move& m0 = moves.Items[group.First];
    std::int32_t e[4] = {};
    std::int32_t lowest = 0;  // the lowest and the highest row offset of the piece's cells
    std::int32_t highest = -kRows;
    // e[i] is the column's offset from the leftmost column. lowest and highest are the smallest
    // Bottom and largest Top offsets among the piece's columns; once the piece rests, they give
    // the rows it spans.
    for (std::int32_t i = 0; i < m0.Count; ++i) {
      e[i] = m0.Columns[i].Column - m0.First;
      lowest = std::min(lowest, m0.Columns[i].Bottom);
      highest = std::max(highest, m0.Columns[i].Top);
    }
    __m128i r = _mm_setzero_si128();
    // Resting row per lane: r = max over the piece's columns of (height - Bottom), plus 1.
    // Example: heights 4 and 6 under columns with Bottom 0 and Bottom 1 give max(4, 5) + 1 = 6.
    for (std::int32_t i = 0; i < m0.Count; ++i) {
      r = _mm_max_epu8(r, _mm_add_epi8(h[e[i]], _mm_set1_epi8(static_cast<char>(-m0.Columns[i].Bottom))));
    }
    r = _mm_add_epi8(r, one);
    // The highest column outside the piece's span combines the Before maximum at column c with the
    // After maximum past its last offset. The piece's own new column tops are added below, and the
    // lowest inner column is built the same way.
    __m128i top = _mm_max_epu8(maxBefore, maxAfter[e[m0.Count - 1]]);
    __m128i inner = _mm_min_epu8(minBefore, minAfter[e[m0.Count - 1]]);
    __m128i fresh = _mm_setzero_si128();
    for (std::int32_t i = 0; i < m0.Count; ++i) {
      const MoveColumn& sc = m0.Columns[i];
      // A column's new height is the resting row plus its Top offset, capped at kRows.
      const __m128i columnTop = _mm_min_epu8(_mm_add_epi8(r, _mm_set1_epi8(static_cast<char>(sc.Top))), rows);
      top = _mm_max_epu8(top, columnTop);
      // OR-ing notInner lifts lanes for columns 0, 1 and 10 upward to at least 127, so those
      // columns never become the lowest inner column.
      inner = _mm_min_epu8(inner, _mm_or_si128(columnTop, notInner[e[i]]));
      // `under` is the row just below the piece's cell in this column; when it lies above the
      // column's height, that cell becomes a new hole. cmpgt yields -1 for each such lane, so
      // subtracting it counts the new holes per lane.
      const __m128i under = _mm_add_epi8(r, _mm_set1_epi8(static_cast<char>(sc.Bottom - 1)));
      fresh = _mm_sub_epi8(fresh, _mm_cmpgt_epi8(under, h[e[i]]));
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), r);
    _mm_store_si128(reinterpret_cast<__m128i*>(high), top);
    _mm_store_si128(reinterpret_cast<__m128i*>(low), inner);
    _mm_store_si128(reinterpret_cast<__m128i*>(holes), fresh);
    for (std::int32_t k = 0; k < group.Count; ++k) {
      const std::int32_t t = group.First + k;
      const Move& m = moves.Items[t];
      const std::int32_t c = m.First;
      // A piece resting above its start row gets no bound. Otherwise, if a row it spans (rest +
      // lowest through rest + highest) is Fillable and full outside its columns, the piece may
      // complete that row and is bounded through LeafLowerBound. All other moves take the lane
      // results.
      if (rest[c] > m.StartRow) {
        bounds[t] = kNoBound;
      } else if ((b.AndBefore[m.First] & b.AndAfter[m.Last] & b.Fillable & LowBits(rest[c] + highest) &
                  ~LowBits(rest[c] + lowest - 1)) != 0) {
        // The piece may complete a row it lies in.
        bounds[t] = LeafLowerBound(slot2, b, m, context, w);
      } else {
        // With no row removed, the total is the old holes plus the new ones. The hole weights are
        // read at the lowest inner column after the move, an entry PrepareBounds filled because
        // that column can only have risen.
        bounds[t] = BoundTerms(slot2.Scan.HoleCount + holes[c], holes[c], b.HoleWeights[low[c]], high[c],
                               low[c], context, w);
      }
    }
  }
}
#endif

void LeafLowerBounds(const Trial& slot2, const LeafBounds& b, const MoveList& moves,
                     const EvaluationContext& context, const SearchWeights& w, std::int32_t* bounds) {
#if defined(__SSE2__)
  LeafLowerBoundsSse2(slot2, b, moves, context, w, bounds);
#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
  std::int32_t byMove[kMaxPlacements];
  LeafLowerBoundsByMove(slot2, b, moves, context, w, byMove);
  for (std::int32_t t = 0; t < moves.Count; ++t) {
    if (byMove[t] == bounds[t]) continue;
    std::fprintf(stderr, "zorvel: the bound of move %d is %d at once and %d alone\n", t, bounds[t],
                 byMove[t]);
    std::abort();
  }
#endif
#else
  LeafLowerBoundsByMove(slot2, b, moves, context, w, bounds);
#endif
}

// Hole-run penalty of a move on slot2. Runs are counted at the column where they start, so only
// the starts of the piece's columns and of the column right after it change. Example: runs
// starting twice in row 3 and once in row 5 give runs = 3, rowsWithRuns has 2 bits set, and extra
// = 1.
ZORVEL_BIT_COUNTING std::int32_t HoleRunTerms(const Trial& slot2, const LeafBounds& b, const Move& m,
                                              const EvaluationContext& context, const EvaluationWeights& w) {
  const std::int32_t* const h = slot2.Scan.Heights;
  const std::int32_t rest = RestOnHeights(h, m);
  const std::int32_t first = m.First;
  const std::int32_t last = m.Last;
  const std::int32_t end = std::min(last + 1, kColumns);  // the last column whose starts change
  std::int32_t runs = slot2.Scan.HoleRuns;
  // The old starts of those columns are taken off; the loop below counts their new starts.
  // rowsWithRuns begins with the rows of runs that start outside first..end.
  for (std::int32_t c = first; c <= end; ++c) runs -= std::popcount(slot2.Scan.Starts[c]);
  std::uint32_t rowsWithRuns = b.StartsBefore[first] | b.StartsAfter[end];
  // `left` is the covered mask of the column to the left: a covered cell starts a run only where
  // the left column has no covered cell in the same row.
  std::uint32_t left = slot2.Scan.Covered[first - 1];
  for (std::int32_t i = 0; i < m.Count; ++i) {  // the columns first..last in order
    const MoveColumn& sc = m.Columns[i];
    const std::int32_t c = sc.Column;
    const std::int32_t bottom = rest + sc.Bottom;
    const std::int32_t height = TopRow(sc, bottom);
    // Covered cells of a column after the move are those that are empty, not part of the piece,
    // below its new top row (LowBits(height) >> 1 keeps rows 1..height - 1) and within
    // kHoleRowsMask.
    const std::uint32_t covered =
        slot2.Board.Empty[c] & ~(sc.Mask << (bottom - 1)) & (LowBits(height) >> 1) & kHoleRowsMask;
    const std::uint32_t starts = covered & ~left;
    runs += std::popcount(starts);
    rowsWithRuns |= starts;
    left = covered;
  }
  // The column after the piece keeps its own covered cells, but its starts depend on the new
  // covered mask to its left.
  if (last < kColumns) {
    const std::uint32_t starts = slot2.Scan.Covered[last + 1] & ~left;
    runs += std::popcount(starts);
    rowsWithRuns |= starts;
  }
  // `extra` counts every run beyond the first in its row.
  const std::int32_t extra = runs - std::popcount(rowsWithRuns);
  std::int32_t s = 0;
  // HoleRun is charged only when the run count exceeds context.HoleRunsBefore.
  if (context.HoleRunsBefore < runs) s += w.HoleRun * runs;
  if (extra > 0) s += w.ExtraHoleRun * extra;
  return s;
}

#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
// A bound above the trial's real score aborts, while kNoBound always passes.
void CheckAdmitted(std::int32_t score, std::int32_t bound, const char* which) {
  if (bound == kNoBound || score >= bound) return;
  std::fprintf(stderr, "zorvel: the %s bound %d is above the trial's score %d\n", which, bound, score);
  std::abort();
}
#endif

// Projects the board after the next piece `m` on slot1 into sketch.View, with no rows removed, and
// sets sketch.Bound from that projection. Bound stays kNoBound in four cases: the piece rests
// above its start row, it completes a row, Least falls below kFourRowThreshold, or a column
// reaches kLowestStartRow.
void SketchNext(const Trial& slot1, const LeafBounds& b, const Move& m, std::int32_t parity,
                const EvaluationContext& context, const SearchWeights& w, Sketch& sketch) {
  sketch.Bound = kNoBound;
  const std::int32_t* const h = slot1.Scan.Heights;
  const std::int32_t rest = RestOnHeights(h, m);
  if (rest > m.StartRow) return;
  const std::int32_t first = m.First;
  const std::int32_t last = m.Last;
  std::uint32_t full = b.AndBefore[first] & b.AndAfter[last];
  BoardView& v = sketch.View;
  v.HoleCount = slot1.Scan.HoleCount;
  // Each piece adds four cells.
  v.OccupiedCount = slot1.Scan.OccupiedCount + 4;
  v.NewHoles = 0;
  v.Base = &b;
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    v.Heights[c] = h[c];
    v.Occupied[c] = slot1.Board.Occupied[c];
    v.Empty[c] = slot1.Board.Empty[c];
  }
  for (std::int32_t i = 0; i < m.Count; ++i) {
    const MoveColumn& sc = m.Columns[i];
    const std::int32_t c = sc.Column;
    const std::int32_t bottom = rest + sc.Bottom;
    const std::uint32_t cells = sc.Mask << (bottom - 1);
    full &= slot1.Board.Occupied[c] | cells;
    // Bit bottom - 2 is row bottom - 1, the cell under the piece's lowest cell in this column.
    // When that cell is empty and above the old height it is a new hole, and its row is kept in
    // NewHoleRows for the hole weights.
    if (bottom - 1 > h[c] && ((slot1.Board.Empty[c] >> (bottom - 2)) & 1u) != 0) {
      ++v.HoleCount;
      v.NewHoleRows[v.NewHoles++] = bottom - 1;
    }
    v.Heights[c] = TopRow(sc, bottom);
    v.Occupied[c] |= cells;
    v.Empty[c] &= ~cells;
  }
  // `full` keeps only rows occupied in every column after the move. Any such row would be removed,
  // which the view does not model.
  if (full != 0) return;
  // Without holes the next piece's own clear bonus may take off as much as the leaf's; a level
  // value that could fall below the four-row threshold would end the line there instead.
  sketch.Least = -parity - (v.HoleCount == 0 ? w.MostQuietClearBonus : 0);
  // Example: parity 3 on a board with holes gives Least = -3; on a board without holes,
  // MostQuietClearBonus is taken off as well.
  if (sketch.Least < kFourRowThreshold) return;
  constexpr std::int32_t kLowestStartRow = 17;
  std::int32_t maxHeight = 0;
  for (std::int32_t c = 1; c <= kColumns; ++c) maxHeight = std::max(maxHeight, v.Heights[c]);
  if (maxHeight >= kLowestStartRow) return;
  // The lowest inner column after any after-next piece is no higher than the lowest outside some
  // four neighbouring columns.
  std::int32_t minBefore[kColumns + 2];  // [c]: lowest inner column among 2..c - 1
  std::int32_t minAfter[kColumns + 2];   // [c]: lowest inner column among c + 1..9
  minBefore[1] = minAfter[kColumns] = kNoInnerColumn;
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    const bool inner = c != 1 && c != kColumns;
    minBefore[c + 1] = inner ? std::min(minBefore[c], v.Heights[c]) : minBefore[c];
    const std::int32_t r = kColumns + 1 - c;
    minAfter[r - 1] = inner ? std::min(minAfter[r], v.Heights[r]) : minAfter[r];
  }
  // minInner is the largest, over each four-column window c..c + 3, of the lowest inner column
  // outside that window. Example: inner heights all 5 except column 4 at 2 and column 8 at 3; no
  // window covers both columns, so minInner = 3.
  std::int32_t minInner = 0;
  for (std::int32_t c = 1; c + 3 <= kColumns; ++c) {
    minInner = std::max(minInner, std::min(minBefore[c], minAfter[c + 3]));
  }
  // low is the lowest inner column of the projected board; HoleWeightsAbove is taken both there
  // and at minInner.
  const std::int32_t low = minBefore[kColumns + 1];
  sketch.Bound =
      sketch.Least + QuietBoardTerms(v.HoleCount, HoleWeightsAbove(v, minInner), HoleWeightsAbove(v, low),
                                     low, maxHeight, minInner, context, w);
}

// Candidates gets the rows a piece within four neighbouring columns could complete: rows that are
// Fillable on the view and already occupied in every column outside some four-column window.
// Example: a row empty only in columns 3 and 4 is a candidate, while one empty in columns 2 and 7
// is not. AndBefore and AndAfter stay in f for the later row tests.
void FindFillableRows(const BoardView& v, RowFill& f) {
  f.AndBefore[1] = kPlayRowsMask;
  f.AndAfter[kColumns] = kPlayRowsMask;
  std::uint32_t fillable = kPlayRowsMask;
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    f.AndBefore[c + 1] = f.AndBefore[c] & v.Occupied[c];
    f.AndAfter[kColumns - c] = f.AndAfter[kColumns - c + 1] & v.Occupied[kColumns - c + 1];
    fillable &= v.Occupied[c] | ~LowBits(v.Heights[c]);
  }
  std::uint32_t outside = 0;
  for (std::int32_t a = 1; a + 3 <= kColumns; ++a) outside |= f.AndBefore[a] & f.AndAfter[a + 3];
  f.Candidates = fillable & outside;
}

namespace {

// The clear bonus of `n` removed rows (1 to 3) with `before` cells occupied before the removal,
// where the board surely keeps a hole or may keep none, and whatever its wells: at its most, and
// at its least.
std::int32_t MostClearBonus(const EvaluationWeights& w, std::int32_t n, std::int32_t before, bool holes,
                            std::int32_t maxHeight) {
  // withHole is the bonus the weights give when a hole remains.
  std::int32_t withHole = w.HoleClear * n;
  if (before > w.HoleClearBusyFrom) withHole += w.HoleClearBusy * n;
  if (before > w.HoleClearFullFrom && n > 1) withHole += w.HoleClearFull * n * (before - w.HoleClearFullBase);
  // When no hole is sure to stay, each term that may or may not apply is counted at its most:
  // withHole and DeepWellClear are added only where positive.
  std::int32_t bonus = holes ? withHole : std::max(withHole, 0) + std::max(w.DeepWellClear, 0);
  if (before > w.FullClearFrom) bonus += (before - w.FullClearBase) * (n + w.FullClearRows);
  // The inner-well terms use the larger of maxHeight and InnerWellClearHeight, and here count only
  // when they raise the bonus.
  const std::int32_t height = std::max(maxHeight, w.InnerWellClearHeight);
  if (n == 2) bonus += std::max(w.InnerWellClear2 * height, 0);
  if (n == 3) bonus += std::max(w.InnerWellClear3 * height, 0);
  return bonus;
}

std::int32_t LeastClearBonus(const EvaluationWeights& w, std::int32_t n, std::int32_t before, bool holes,
                             std::int32_t maxHeight) {
  std::int32_t withHole = w.HoleClear * n;
  if (before > w.HoleClearBusyFrom) withHole += w.HoleClearBusy * n;
  if (before > w.HoleClearFullFrom && n > 1) withHole += w.HoleClearFull * n * (before - w.HoleClearFullBase);
  // The mirror of MostClearBonus: each uncertain term is counted at its least, and the inner-well
  // terms only when they lower the bonus.
  std::int32_t bonus = holes ? withHole : std::min({withHole, 0, w.DeepWellClear});
  if (before > w.FullClearFrom) bonus += (before - w.FullClearBase) * (n + w.FullClearRows);
  const std::int32_t height = std::max(maxHeight, w.InnerWellClearHeight);
  if (n == 2) bonus += std::min(w.InnerWellClear2 * height, 0);
  if (n == 3) bonus += std::min(w.InnerWellClear3 * height, 0);
  return bonus;
}

// The most the holes of a board after a removal add to HoleScore: every hole of the view and the
// new ones in `newRows` stay, each at most its row before the removal above `m`, the lowest inner
// column less the rows removed.
std::int32_t MostHoleHeights(const BoardView& v, const std::int32_t* newRows, std::int32_t newHoles,
                             std::int32_t m) {
  // HoleWeights below the base's lowest inner column were never filled. A lower m is therefore
  // reached from HoleWeights[low] by adding (low - m) for each of the base's holes (the view's
  // holes less its new ones), plus each new hole's own rows above m.
  const std::int32_t low = v.Base->MinBefore[kColumns + 1];  // the base's weights start there
  std::int32_t weights = 0;
  if (m >= low) {
    weights = HoleWeightsAbove(v, m);
  } else {
    weights = v.Base->HoleWeights[low] + (low - m) * (v.HoleCount - v.NewHoles);
    for (std::int32_t i = 0; i < v.NewHoles; ++i) weights += std::max(v.NewHoleRows[i] - m, 0);
  }
  // The holes in newRows are added by their rows above m.
  for (std::int32_t i = 0; i < newHoles; ++i) weights += std::max(newRows[i] - m, 0);
  return weights;
}

}  // namespace

// Lower bound for a move completing the rows in `full` on view v. Four or more rows, or any cell
// above the play rows, give kNoBound. Otherwise it recomputes heights and new holes, drops the
// holes in the row under each removed row, and adds the weighted terms with the top lowered by n.
std::int32_t RemovalLowerBound(const BoardView& v, const Move& m, std::uint32_t full,
                               const EvaluationContext& context, const SearchWeights& sw) {
  const EvaluationWeights& w = sw.Weights;
  std::int32_t n = 0;
  for (std::uint32_t rows = full; rows != 0; rows &= rows - 1) ++n;
  if (n >= 4 || v.Base->HighCells) return kNoBound;
  const std::int32_t rest = RestOnHeights(v.Heights, m);
  std::int32_t h[kColumns + 2];
  for (std::int32_t c = 1; c <= kColumns; ++c) h[c] = v.Heights[c];
  std::int32_t holes = v.HoleCount;
  std::int32_t newRows[4];  // the new holes that stay covered, then those whose cover goes
  std::int32_t newHoles = 0;
  std::int32_t allNew = 0;
  std::int32_t allRows[4];
  for (std::int32_t i = 0; i < m.Count; ++i) {
    const MoveColumn& sc = m.Columns[i];
    const std::int32_t c = sc.Column;
    const std::int32_t bottom = rest + sc.Bottom;
    // Same new-hole test as SketchNext. Every new hole goes to allRows, but to newRows only while
    // row `bottom` (bit bottom - 1), which holds the piece cell above it, is not removed.
    if (bottom - 1 > v.Heights[c] && ((v.Empty[c] >> (bottom - 2)) & 1u) != 0) {
      allRows[allNew++] = bottom - 1;
      if (((full >> (bottom - 1)) & 1u) == 0) newRows[newHoles++] = bottom - 1;
    }
    h[c] = TopRow(sc, bottom);
  }
  std::int32_t maxHeight = 0;
  std::int32_t minInner = kNoInnerColumn;
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    maxHeight = std::max(maxHeight, h[c]);
    if (c != 1 && c != kColumns) minInner = std::min(minInner, h[c]);
  }
  // Hole heights are measured from the lowest inner column before the removal.
  std::int32_t holeHeights = HoleWeightsAbove(v, minInner);
  // `below` is a removed row's bit index, which is the row just under it; row 1 has no row
  // beneath. Each hole in that row leaves both the count and its height term.
  for (std::uint32_t rows = full; rows != 0; rows &= rows - 1) {
    const std::int32_t below = std::countr_zero(rows);  // the row under removed row below + 1
    if (below == 0) continue;
    const std::int32_t gone = HolesInRow(v, below);
    holes -= gone;
    holeHeights -= gone * std::max(below - minInner, 0);
  }
  holes += newHoles;
  for (std::int32_t i = 0; i < newHoles; ++i) holeHeights += std::max(newRows[i] - minInner, 0);
  // Cells before the removal: the view's count plus this piece's four.
  const std::int32_t before = v.OccupiedCount + 4;
  std::int32_t s = w.LandingRow * context.FirstLandingRow;
  const std::int32_t spread = maxHeight - minInner;
  if (spread > w.SpreadFrom) s += w.Spread * spread - w.SpreadOffset;
  if (spread > w.SteepSpreadFrom) s += w.SteepSpread * (spread - w.SteepSpreadFrom);
  const std::int32_t top = maxHeight - n;
  if (top > w.HighFrom) s += w.High * (top - w.HighFrom) * (top - w.HighFrom);
  // Without Slack the bound uses the counts as found and the largest clear bonus.
  if (!sw.Slack) {
    return s + w.Hole * (holes + holeHeights) - w.ClearBonus * MostClearBonus(w, n, before, holes > 0, top);
  }
  // Holes that may go stay at their most, and every hole rises by at most the rows removed above
  // the lowest inner column.
  const std::int32_t mostHoles = v.HoleCount + allNew;
  // With Slack, the sign of each weight picks the end of the range that lowers the sum. A
  // non-negative Hole weight multiplies the fewest holes and heights; a negative one multiplies
  // every possible hole, with heights taken from minInner - n.
  s += w.Hole >= 0 ? w.Hole * (holes + holeHeights)
                   : w.Hole * (mostHoles + MostHoleHeights(v, allRows, allNew, minInner - n));
  // kept tells whether holes surely stay, surely do not, or may go either way. It picks the
  // LeftOut row, and FirstClearLeast is added unless holes surely stay.
  const std::int32_t kept = holes > 0 ? kWithHoles : mostHoles == 0 ? kWithoutHoles : kEitherHoles;
  s += sw.LeftOut[kept][top] + sw.HoleRunsLeast[top];
  if (kept != kWithHoles) s += FirstClearLeast(context, w);
  // The subtracted bonus follows the same rule: a non-negative ClearBonus takes the most bonus, a
  // negative one the least.
  const std::int32_t bonus = w.ClearBonus >= 0 ? MostClearBonus(w, n, before, holes > 0, top)
                                               : LeastClearBonus(w, n, before, holes > 0, top);
  return s - w.ClearBonus * bonus;
}

#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
// Every after-next trial on the board the next piece `m` leaves completes the rows RowsCompleted
// finds there, and no others.
void CheckRowsCompleted(const Trial& slot1, const Move& m, const BoardView& view, const RowFill& fill,
                        const MoveList& after) {
  Trial board;
  RunTrial(slot1.Board, slot1.Scan, m, board);
  if (board.Removed != 0) return;  // a built board the view was taken from, not this one
  for (std::int32_t t = 0; t < after.Count; ++t) {
    if (Collides(board.Board, after.Items[t])) continue;
    Trial trial;
    RunTrial(board.Board, board.Scan, after.Items[t], trial);
    std::int32_t found = 0;
    // The rows RowsCompleted reports for the view must match, in count, the rows the real trial
    // removed.
    for (std::uint32_t rows = RowsCompleted(view, fill, after.Items[t]); rows != 0; rows &= rows - 1) ++found;
    if (trial.Removed == found) continue;
    std::fprintf(stderr, "zorvel: a trial removes %d rows where %d were found\n", trial.Removed, found);
    std::abort();
  }
}
#endif

// Bounds one placement on a bare board, scanning it and preparing LeafBounds itself. A leaf bound
// gets the hole-run terms added. Otherwise, a move that rests within its start row and completes
// rows takes the removal bound; every other case gives nullopt.
std::optional<std::int32_t> TrialLowerBound(const SearchBoard& board, std::int32_t kind,
                                            std::int32_t rotation, std::int32_t column,
                                            const EvaluationContext& context, const SearchWeights& weights) {
  Trial parent{board, ScanColumns(board), 0, 0};
  LeafBounds bounds;
  PrepareBounds(parent, bounds);
  const Move m = PlacementMove(kind, rotation, column);
  const std::int32_t bound = LeafLowerBound(parent, bounds, m, context, weights);
  if (bound != kNoBound) return WithHoleRuns(bound, parent, bounds, m, context, weights);
  // A trial that completes rows, resting on top of its columns, has the removal's bound.
  if (RestOnHeights(parent.Scan.Heights, m) > m.StartRow) return std::nullopt;
  const BoardView view = ViewOf(parent, bounds);
  RowFill fill;
  FindFillableRows(view, fill);
  // A move that completes no row leaves full at 0, which ends in nullopt.
  const std::uint32_t full = RowsCompleted(view, fill, m);
  const std::int32_t removal = full != 0 ? RemovalLowerBound(view, m, full, context, weights) : kNoBound;
  if (removal == kNoBound) return std::nullopt;
  return removal;
}

// Wraps SketchNext for one move on a bare board, giving nullopt wherever the sketch leaves
// kNoBound.
std::optional<std::int32_t> NextBoardLowerBound(const SearchBoard& board, std::int32_t kind,
                                                std::int32_t rotation, std::int32_t column,
                                                std::int32_t parity, const EvaluationContext& context,
                                                const SearchWeights& weights) {
  Trial parent{board, ScanColumns(board), 0, 0};
  LeafBounds bounds;
  PrepareBounds(parent, bounds);
  const Move m = PlacementMove(kind, rotation, column);
  Sketch sketch;
  SketchNext(parent, bounds, m, parity, context, weights, sketch);
  if (sketch.Bound == kNoBound) return std::nullopt;
  return sketch.Bound;
}

// Wraps QuietLeavesBound in the same way for the whole board.
std::optional<std::int32_t> QuietLeavesLowerBound(const SearchBoard& board, const EvaluationContext& context,
                                                  const SearchWeights& weights) {
  Trial parent{board, ScanColumns(board), 0, 0};
  LeafBounds bounds;
  PrepareBounds(parent, bounds);
  const std::int32_t bound = QuietLeavesBound(parent, bounds, context, weights);
  if (bound == kNoBound) return std::nullopt;
  return bound;
}

}  // namespace zorvel
