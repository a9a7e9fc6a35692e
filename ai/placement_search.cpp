#include "ai/placement_search.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <limits>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdio>

#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
#include <cstdio>
#include <cstdlib>
#endif

#include "ai/search_bits.h"
#include "base/assert.h"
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

// A start position of the kind's placement table.
constexpr bool InPlacementTable(std::int32_t kind, std::int32_t rotation, std::int32_t column) {
  return kind >= 1 && kind <= 7 && rotation >= 1 && rotation <= 4 &&
         column >= kRanges[kind][rotation].First && column <= kRanges[kind][rotation].Last;
}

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

// One column of a placement.
struct MoveColumn {
  std::int32_t Column;  // 1..10
  std::int32_t Bottom;  // lowest row offset of the piece's cells in this column
  std::int32_t Top;     // highest row offset
  std::uint32_t Mask;   // the cells of this column, bit 0 at Bottom
  std::uint32_t Start;  // the cells of this column at the start row
};

// One placement ready for the search: the piece's columns left to right, at their board columns.
struct Move {
  std::int32_t Count;
  MoveColumn Columns[4];
  std::int32_t StartRow;
  std::int32_t Parity;
  std::int32_t First;  // the leftmost and the rightmost column of the piece
  std::int32_t Last;
};

Move MakeMove(const ShapeProfile& shape, std::int32_t column, std::int32_t startRow, std::int32_t parity) {
  Move m{};
  m.Count = shape.Count;
  for (std::int32_t i = 0; i < shape.Count; ++i) {
    const ShapeColumn& sc = shape.Columns[i];
    m.Columns[i] = MoveColumn{column + sc.Dc, sc.Bottom,
                              sc.Bottom + static_cast<std::int32_t>(std::bit_width(sc.Mask)) - 1, sc.Mask,
                              sc.Mask << (startRow + sc.Bottom - 1)};
  }
  m.StartRow = startRow;
  m.Parity = parity;
  m.First = m.Columns[0].Column;
  m.Last = m.Columns[shape.Count - 1].Column;
  return m;
}

// The placements of one rotation: the same piece at neighbouring columns, Items[First..First +
// Count - 1] left to right.
struct MoveGroup {
  std::int32_t First;
  std::int32_t Count;
};

struct MoveList {
  std::int32_t Count;
  Move Items[kMaxPlacements];
  std::int32_t GroupCount;
  MoveGroup Groups[4];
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
      moves.Items[i] = MakeMove(tables.Profiles[kind][p.Rotation], p.Column, StartRow(kind, p.Rotation),
                                RotationParity(p.Rotation));
      if (i == 0 || p.Rotation != placements.Items[i].Rotation) moves.Groups[moves.GroupCount++].First = i;
      ++moves.Groups[moves.GroupCount - 1].Count;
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

bool Collides(const SearchBoard& board, const Move& m) {
  for (std::int32_t i = 0; i < m.Count; ++i) {
    if (board.Occupied[m.Columns[i].Column] & m.Columns[i].Start) return true;
  }
  return false;
}

// Drops a piece that fits at its start row and writes it; returns its resting reference row.
std::int32_t Drop(SearchBoard& board, const Move& m) {
  std::int32_t rest = std::numeric_limits<std::int32_t>::min();
  for (std::int32_t i = 0; i < m.Count; ++i) {
    const MoveColumn& sc = m.Columns[i];
    const std::uint32_t below = board.Occupied[sc.Column] & LowBits(m.StartRow + sc.Bottom - 1);
    rest = std::max(rest, static_cast<std::int32_t>(std::bit_width(below)) + 1 - sc.Bottom);
  }
  for (std::int32_t i = 0; i < m.Count; ++i) {
    const MoveColumn& sc = m.Columns[i];
    const std::uint32_t cells = sc.Mask << (rest + sc.Bottom - 1);
    board.Occupied[sc.Column] |= cells;
    board.Empty[sc.Column] &= ~cells;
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

// Lowest of the scores below a cutoff: the exact lowest when it is below the cutoff, else the cutoff.
// A level with no placement at all counts as one where nothing fits.
struct Lowest {
  std::int32_t Value = std::numeric_limits<std::int32_t>::max();
  void Add(std::int32_t score) { Value = std::min(Value, score); }
  std::int32_t Get() const { return Value; }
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
  trial.Row = Drop(trial.Board, m);
  trial.Removed = TrialRemoveRows(trial.Board);
  if (trial.Removed != 0) {
    trial.Scan = ScanColumns(trial.Board);
    return;
  }
  trial.Scan = parentScan;
  RescanColumns(trial.Scan, trial.Board, m.First, m.Last);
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

constexpr std::int32_t kNoInnerColumn = 127;

[[maybe_unused]] void ColumnExtremesByColumn(const ColumnScan& scan, LeafBounds& b) {
  const std::int32_t* const h = scan.Heights;
  std::fill(std::begin(b.MaxBefore), std::end(b.MaxBefore), 0);
  std::fill(std::begin(b.MaxAfter), std::end(b.MaxAfter), 0);
  std::fill(std::begin(b.MinBefore), std::end(b.MinBefore), kNoInnerColumn);
  std::fill(std::begin(b.MinAfter), std::end(b.MinAfter), kNoInnerColumn);
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    const bool inner = c != 1 && c != kColumns;
    b.MaxBefore[c + 1] = static_cast<std::uint8_t>(std::max<std::int32_t>(b.MaxBefore[c], h[c]));
    b.MinBefore[c + 1] =
        static_cast<std::uint8_t>(inner ? std::min<std::int32_t>(b.MinBefore[c], h[c]) : b.MinBefore[c]);
    const std::int32_t r = kColumns + 1 - c;
    const bool innerR = r != 1 && r != kColumns;
    b.MaxAfter[r - 1] = static_cast<std::uint8_t>(std::max<std::int32_t>(b.MaxAfter[r], h[r]));
    b.MinAfter[r - 1] =
        static_cast<std::uint8_t>(innerR ? std::min<std::int32_t>(b.MinAfter[r], h[r]) : b.MinAfter[r]);
  }
  for (std::int32_t c = kColumns + 2; c < 16; ++c) b.MaxBefore[c] = b.MaxBefore[kColumns + 1];
  for (std::int32_t c = kColumns + 2; c < 16; ++c) b.MinBefore[c] = b.MinBefore[kColumns + 1];
}

#if defined(__SSE2__)
// The same in the byte lanes of SSE2 registers: running maxima over shifted copies. The lowest
// columns are the highest of 127 less the heights.
void ColumnExtremesSse2(const ColumnScan& scan, LeafBounds& b) {
  const __m128i heights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scan.SmallHeights));
  const __m128i columns = _mm_setr_epi8(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0);
  const __m128i inner = _mm_setr_epi8(0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0);
  const __m128i none = _mm_set1_epi8(kNoInnerColumn);
  const __m128i h = _mm_and_si128(heights, columns);
  const __m128i low = _mm_and_si128(_mm_sub_epi8(none, heights), inner);
  __m128i before = _mm_slli_si128(h, 1);
  __m128i after = _mm_srli_si128(h, 1);
  __m128i lowBefore = _mm_slli_si128(low, 1);
  __m128i lowAfter = _mm_srli_si128(low, 1);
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
    high |= slot2.Board.Occupied[c] & ~kPlayRowsMask;
    odd |= ~slot2.Board.Empty[c] & kPlayRowsMask & ~LowBits(h[c]);
    b.Fillable &= slot2.Board.Occupied[c] | ~LowBits(h[c]);
  }
  b.HighCells = high != 0;
  b.Clean = odd == 0;
  std::fill(std::begin(b.HoleRows), std::end(b.HoleRows), 0);
  for (std::uint32_t columns = slot2.Scan.HoleColumns; columns != 0; columns &= columns - 1) {
    const std::uint32_t holes = slot2.Scan.Holes[std::countr_zero(columns)];
    for (std::uint32_t rows = holes; rows != 0; rows &= rows - 1) ++b.HoleRows[std::countr_zero(rows) + 1];
  }
  std::int32_t above = 0;
  std::int32_t weights = 0;
  b.HoleWeights[kRows] = 0;
  for (std::int32_t m = kRows - 1; m >= low; --m) {
    above += b.HoleRows[m + 1];
    weights += above;
    b.HoleWeights[m] = weights;
  }
}

// The reference row where a piece comes to rest when it lands on top of its columns' heights.
[[gnu::always_inline]] inline std::int32_t RestOnHeights(const std::int32_t* h, const Move& m) {
  std::int32_t rest = std::numeric_limits<std::int32_t>::min();
  for (std::int32_t i = 0; i < m.Count; ++i) {
    const MoveColumn& sc = m.Columns[i];
    rest = std::max(rest, h[sc.Column] + 1 - sc.Bottom);
  }
  return rest;
}

// The column's new height with the piece's cells from row `bottom` up.
[[gnu::always_inline]] inline std::int32_t TopRow(const MoveColumn& sc, std::int32_t bottom) {
  return std::min(bottom + sc.Top - sc.Bottom, kRows);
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
  return BoundTerms(holes, b.HoleWeights[minInner], maxHeight, minInner, context, w);
}

// LeafLowerBound of every move of a kind on one board, into bounds[0..moves.Count - 1].
void LeafLowerBoundsByMove(const Trial& slot2, const LeafBounds& b, const MoveList& moves,
                           const EvaluationContext& context, const SearchWeights& w, std::int32_t* bounds) {
  for (std::int32_t t = 0; t < moves.Count; ++t)
    bounds[t] = LeafLowerBound(slot2, b, moves.Items[t], context, w);
}

#if defined(__SSE2__)
// The same, the moves of one rotation at a time in the byte lanes of SSE2 registers, lane c for the
// move whose leftmost column is c: the resting row, the new holes, the highest and the lowest inner
// column of every move at once. A hole needs the cell under the piece to be empty, which on a
// clean board (nothing but empty cells above the heights) every open cell is; other boards, and
// moves that may complete rows, take LeafLowerBound itself.
void LeafLowerBoundsSse2(const Trial& slot2, const LeafBounds& b, const MoveList& moves,
                         const EvaluationContext& context, const SearchWeights& w, std::int32_t* bounds) {
  if (!w.TrialBounds || !b.Clean) {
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
  for (std::int32_t g = 0; g < moves.GroupCount; ++g) {
    const MoveGroup& group = moves.Groups[g];
    const Move& m0 = moves.Items[group.First];
    std::int32_t e[4] = {};
    std::int32_t lowest = 0;  // the lowest and the highest row offset of the piece's cells
    std::int32_t highest = -kRows;
    for (std::int32_t i = 0; i < m0.Count; ++i) {
      e[i] = m0.Columns[i].Column - m0.First;
      lowest = std::min(lowest, m0.Columns[i].Bottom);
      highest = std::max(highest, m0.Columns[i].Top);
    }
    __m128i r = _mm_setzero_si128();
    for (std::int32_t i = 0; i < m0.Count; ++i) {
      r = _mm_max_epu8(r, _mm_add_epi8(h[e[i]], _mm_set1_epi8(static_cast<char>(-m0.Columns[i].Bottom))));
    }
    r = _mm_add_epi8(r, one);
    __m128i top = _mm_max_epu8(maxBefore, maxAfter[e[m0.Count - 1]]);
    __m128i inner = _mm_min_epu8(minBefore, minAfter[e[m0.Count - 1]]);
    __m128i fresh = _mm_setzero_si128();
    for (std::int32_t i = 0; i < m0.Count; ++i) {
      const MoveColumn& sc = m0.Columns[i];
      const __m128i columnTop = _mm_min_epu8(_mm_add_epi8(r, _mm_set1_epi8(static_cast<char>(sc.Top))), rows);
      top = _mm_max_epu8(top, columnTop);
      inner = _mm_min_epu8(inner, _mm_or_si128(columnTop, notInner[e[i]]));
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
      if (rest[c] > m.StartRow) {
        bounds[t] = kNoBound;
      } else if ((b.AndBefore[m.First] & b.AndAfter[m.Last] & b.Fillable & LowBits(rest[c] + highest) &
                  ~LowBits(rest[c] + lowest - 1)) != 0) {
        // The piece may complete a row it lies in.
        bounds[t] = LeafLowerBound(slot2, b, m, context, w);
      } else {
        bounds[t] =
            BoundTerms(slot2.Scan.HoleCount + holes[c], b.HoleWeights[low[c]], high[c], low[c], context, w);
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

// The hole-run terms of the score of a trial that LeafLowerBound bounded, less SameHoleRuns for
// equal runs: only the piece's columns and the one to their right change their run starts. Dearer
// than the bound, so asked only for the trials the bound does not skip.
ZORVEL_BIT_COUNTING std::int32_t HoleRunTerms(const Trial& slot2, const LeafBounds& b, const Move& m,
                                              const EvaluationContext& context, const EvaluationWeights& w) {
  const std::int32_t* const h = slot2.Scan.Heights;
  const std::int32_t rest = RestOnHeights(h, m);
  const std::int32_t first = m.First;
  const std::int32_t last = m.Last;
  const std::int32_t end = std::min(last + 1, kColumns);  // the last column whose starts change
  std::int32_t runs = slot2.Scan.HoleRuns;
  for (std::int32_t c = first; c <= end; ++c) runs -= std::popcount(slot2.Scan.Starts[c]);
  std::uint32_t rowsWithRuns = b.StartsBefore[first] | b.StartsAfter[end];
  std::uint32_t left = slot2.Scan.Covered[first - 1];
  for (std::int32_t i = 0; i < m.Count; ++i) {  // the columns first..last in order
    const MoveColumn& sc = m.Columns[i];
    const std::int32_t c = sc.Column;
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
    minInner = std::max<std::int32_t>(minInner, std::min(b.MinBefore[c], b.MinAfter[c + 3]));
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

std::int32_t HoleWeightsAbove(const BoardView& v, std::int32_t m) {
  std::int32_t weights = v.Base->HoleWeights[m];
  for (std::int32_t i = 0; i < v.NewHoles; ++i) weights += std::max(v.NewHoleRows[i] - m, 0);
  return weights;
}

std::int32_t HolesInRow(const BoardView& v, std::int32_t row) {
  std::int32_t holes = v.Base->HoleRows[row];
  for (std::int32_t i = 0; i < v.NewHoles; ++i) holes += v.NewHoleRows[i] == row ? 1 : 0;
  return holes;
}

BoardView ViewOf(const Trial& board, const LeafBounds& bounds) {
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
// every after-next trial on it that removes no rows. That bound is BoardLowerBound's, its holes and
// heights taken from the parent and the piece, and the level value at its least: the parity, less
// the most a clear bonus takes off without removed rows. Bound is kNoBound where the trial does
// not qualify or the board bound would not hold.
struct Sketch {
  BoardView View;
  std::int32_t Least;  // the level value at its least
  std::int32_t Bound;
};

void SketchNext(const Trial& slot1, const LeafBounds& b, const Move& m, std::int32_t parity,
                const EvaluationContext& context, const SearchWeights& w, Sketch& sketch) {
  sketch.Bound = kNoBound;
  if (!w.BoardBounds) return;
  const std::int32_t* const h = slot1.Scan.Heights;
  const std::int32_t rest = RestOnHeights(h, m);
  if (rest > m.StartRow) return;
  const std::int32_t first = m.First;
  const std::int32_t last = m.Last;
  std::uint32_t full = b.AndBefore[first] & b.AndAfter[last];
  BoardView& v = sketch.View;
  v.HoleCount = slot1.Scan.HoleCount;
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
    if (bottom - 1 > h[c] && ((slot1.Board.Empty[c] >> (bottom - 2)) & 1u) != 0) {
      ++v.HoleCount;
      v.NewHoleRows[v.NewHoles++] = bottom - 1;
    }
    v.Heights[c] = TopRow(sc, bottom);
    v.Occupied[c] |= cells;
    v.Empty[c] &= ~cells;
  }
  if (full != 0) return;
  // Without holes the next piece's own clear bonus may take off as much as the leaf's; a level
  // value that could fall below the four-row threshold would end the line there instead.
  sketch.Least = -parity - (v.HoleCount == 0 ? w.MostQuietClearBonus : 0);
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
  std::int32_t minInner = 0;
  for (std::int32_t c = 1; c + 3 <= kColumns; ++c) {
    minInner = std::max(minInner, std::min(minBefore[c], minAfter[c + 3]));
  }
  sketch.Bound =
      sketch.Least + BoundTerms(v.HoleCount, HoleWeightsAbove(v, minInner), maxHeight, minInner, context, w);
}

// Rows of a board that one after-next piece might complete: every cell of the row is occupied or
// open from above, and the row is occupied outside some four neighbouring columns. None means no
// after-next trial on the board removes rows.
struct RowFill {
  std::uint32_t AndBefore[kColumns + 2];  // [c]: rows occupied in every column 1..c - 1
  std::uint32_t AndAfter[kColumns + 2];   // [c]: rows occupied in every column c + 1..10
  std::uint32_t Candidates;
};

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

// The rows an after-next trial completes on the board, resting on top of its columns there.
std::uint32_t RowsCompleted(const BoardView& v, const RowFill& f, const Move& m) {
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

// The most the clear bonus of `n` removed rows (1 to 3) with `before` cells occupied before the
// removal can be, where the board surely keeps a hole or may keep none, and whatever its wells.
std::int32_t MostClearBonus(const EvaluationWeights& w, std::int32_t n, std::int32_t before, bool holes,
                            std::int32_t maxHeight) {
  std::int32_t withHole = w.HoleClear * n;
  if (before > w.HoleClearBusyFrom) withHole += w.HoleClearBusy * n;
  if (before > w.HoleClearFullFrom && n > 1) withHole += w.HoleClearFull * n * (before - w.HoleClearFullBase);
  std::int32_t bonus = holes ? withHole : std::max(withHole, 0) + std::max(w.DeepWellClear, 0);
  if (before > w.FullClearFrom) bonus += (before - w.FullClearBase) * (n + w.FullClearRows);
  const std::int32_t height = std::max(maxHeight, w.InnerWellClearHeight);
  if (n == 2) bonus += std::max(w.InnerWellClear2 * height, 0);
  if (n == 3) bonus += std::max(w.InnerWellClear3 * height, 0);
  return bonus;
}

// A lower bound of the score of an after-next trial that completes the rows `full` (fewer than
// four) on the board, or kNoBound. Every removed row is full in every column, so every column
// loses exactly the removed rows: heights, spread and the height term are known before the
// removal. A hole keeps at least its height above the lowest inner column unless the cell covering
// it goes with a removed row, and then it may go; the clear bonus is taken at its most, which
// needs a clear bonus weight of at least zero. Nothing is bounded on a board with cells above row
// 20, which the removal would bring down into the heights.
std::int32_t RemovalLowerBound(const BoardView& v, const Move& m, std::uint32_t full,
                               const EvaluationContext& context, const SearchWeights& sw) {
  const EvaluationWeights& w = sw.Weights;
  std::int32_t n = 0;
  for (std::uint32_t rows = full; rows != 0; rows &= rows - 1) ++n;
  if (!sw.TrialBounds || w.ClearBonus < 0 || n >= 4 || v.Base->HighCells) return kNoBound;
  const std::int32_t rest = RestOnHeights(v.Heights, m);
  std::int32_t h[kColumns + 2];
  for (std::int32_t c = 1; c <= kColumns; ++c) h[c] = v.Heights[c];
  std::int32_t holes = v.HoleCount;
  std::int32_t newRows[4];
  std::int32_t newHoles = 0;
  for (std::int32_t i = 0; i < m.Count; ++i) {
    const MoveColumn& sc = m.Columns[i];
    const std::int32_t c = sc.Column;
    const std::int32_t bottom = rest + sc.Bottom;
    if (bottom - 1 > v.Heights[c] && ((v.Empty[c] >> (bottom - 2)) & 1u) != 0 &&
        ((full >> (bottom - 1)) & 1u) == 0) {
      newRows[newHoles++] = bottom - 1;
    }
    h[c] = TopRow(sc, bottom);
  }
  std::int32_t maxHeight = 0;
  std::int32_t minInner = kNoInnerColumn;
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    maxHeight = std::max(maxHeight, h[c]);
    if (c != 1 && c != kColumns) minInner = std::min(minInner, h[c]);
  }
  std::int32_t holeHeights = HoleWeightsAbove(v, minInner);
  for (std::uint32_t rows = full; rows != 0; rows &= rows - 1) {
    const std::int32_t below = std::countr_zero(rows);  // the row under removed row below + 1
    if (below == 0) continue;
    const std::int32_t gone = HolesInRow(v, below);
    holes -= gone;
    holeHeights -= gone * std::max(below - minInner, 0);
  }
  holes += newHoles;
  for (std::int32_t i = 0; i < newHoles; ++i) holeHeights += std::max(newRows[i] - minInner, 0);
  const std::int32_t before = v.OccupiedCount + 4;
  std::int32_t s = w.Hole * (holes + holeHeights) + w.LandingRow * context.FirstLandingRow;
  const std::int32_t spread = maxHeight - minInner;
  if (spread > w.SpreadFrom) s += w.Spread * spread - w.SpreadOffset;
  if (spread > w.SteepSpreadFrom) s += w.SteepSpread * (spread - w.SteepSpreadFrom);
  const std::int32_t top = maxHeight - n;
  if (top > w.HighFrom) s += w.High * (top - w.HighFrom) * (top - w.HighFrom);
  return s - w.ClearBonus * MostClearBonus(w, n, before, holes > 0, top);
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
    for (std::uint32_t rows = RowsCompleted(view, fill, after.Items[t]); rows != 0; rows &= rows - 1) ++found;
    if (trial.Removed == found) continue;
    std::fprintf(stderr, "zorvel: a trial removes %d rows where %d were found\n", trial.Removed, found);
    std::abort();
  }
}
#endif

// The lowest score over the next and after-next pieces, below `cutoff`. Every next-piece board is
// first sketched from its parent and ordered by its bound; the line that was lowest under the last
// placement runs first. A board is built only where it may beat the lowest so far, or where an
// after-next trial may remove rows on it: a board that cannot beat the lowest needs only those
// trials. Any other board gets a bound for each trial and runs the lowest-bound one; then the rest
// of those boards, by their lowest trial bound. A trial whose bound cannot beat the lowest is not
// run: only the lowest counts.
std::int32_t LowestTwoAhead(const Trial& slot1, std::int32_t parity, const SearchInput& in,
                            const EvaluationContext& context, std::int32_t cutoff, SearchHint& hint) {
  const MoveList& next = *in.Next;
  const MoveList& after = *in.AfterNext;
  const SearchWeights& search = *in.Weights;
  const EvaluationWeights& weights = search.Weights;
  Lowest lowest{cutoff};
  if (next.Count == 0) lowest.Add(CollisionScore);
  SearchHint best;
  auto add = [&](std::int32_t score, std::int32_t j, std::int32_t t) {
    if (score < lowest.Value) {
      lowest.Value = score;
      best = SearchHint{j, t};
    }
  };
  Trial slot2[kMaxPlacements];
  LeafBounds bounds[kMaxPlacements];
  Sketch sketches[kMaxPlacements];
  Trial trial;
  std::int32_t bound[kMaxPlacements][kMaxPlacements];
  std::int32_t w[kMaxPlacements];
  enum class Board : std::int8_t { Sketched, Built, Done };
  Board state[kMaxPlacements];
  std::int32_t boards[kMaxPlacements];  // next-piece boards by their bound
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
    if (trial.Removed == 0 && sketches[j].Bound != kNoBound)
      CheckAdmitted(w[j] + score, sketches[j].Bound, "sketch");
  };
#endif

  for (std::int32_t j = 0; j < next.Count; ++j) {
    sketches[j].Bound = kNoBound;
    state[j] = Board::Sketched;
  }

  // Builds board j; false when the line ends at the next piece (it collides, clears four rows, or
  // nothing follows it).
  auto build = [&](std::int32_t j) {
    if (state[j] != Board::Sketched) return state[j] == Board::Built;
    state[j] = Board::Done;
    const Move& m = next.Items[j];
    if (Collides(slot1.Board, m)) {
      add(CollisionScore, j, -1);
      return false;
    }
    RunTrial(slot1.Board, slot1.Scan, m, slot2[j]);
    w[j] = -parity - weights.ClearBonus * ClearBonusOf(slot2[j], weights);
    if (w[j] < kFourRowThreshold) {
      add(w[j] - 1, j, -1);
      return false;
    }
    if (after.Count == 0) {
      add(w[j] + CollisionScore, j, -1);
      return false;
    }
    PrepareBounds(slot2[j], bounds[j]);
#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
    ownBound[j] = BoardLowerBound(slot2[j], bounds[j], context, search);
#endif
    state[j] = Board::Built;
    return true;
  };
  auto leaf = [&](std::int32_t j, std::int32_t t, bool bounded) {
    RunTrial(slot2[j].Board, slot2[j].Scan, after.Items[t], trial);
    const std::int32_t score = EvaluateScan(trial.Scan, trial.Board, trial.Removed, context, weights);
#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
    check(j, t, score, bounded);
#else
    static_cast<void>(bounded);
#endif
    add(w[j] + score, j, t);
    return score;
  };
  auto fits = [&](std::int32_t j, std::int32_t t) {
    const Move& mt = after.Items[t];
    return !Collides(slot2[j].Board, mt);
  };

  auto run = [&](std::int32_t j, std::int32_t t) {
    if (bound[j][t] != kNoBound) {
      if (w[j] + bound[j][t] >= lowest.Value) return;
      if (w[j] + bound[j][t] + HoleRunTerms(slot2[j], bounds[j], after.Items[t], context, weights) >=
          lowest.Value) {
        return;
      }
    }
    leaf(j, t, bound[j][t] != kNoBound);
  };
  // Only a trial that removes rows can beat the bound of a board that cannot beat the lowest (with
  // `least` its level value at its least); those whose own bound cannot beat the lowest either are
  // not run. The board is built for the first one that runs. Nothing collides on such a board.
  auto removingTrials = [&](std::int32_t j, const BoardView& view, std::int32_t least) {
    RowFill fill;
    FindFillableRows(view, fill);
#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
    CheckRowsCompleted(slot1, next.Items[j], view, fill, after);
#endif
    if (fill.Candidates == 0) return;
    for (std::int32_t t = 0; t < after.Count; ++t) {
      const std::uint32_t full = RowsCompleted(view, fill, after.Items[t]);
      if (full == 0) continue;
      const std::int32_t own = RemovalLowerBound(view, after.Items[t], full, context, search);
      if (own != kNoBound && least + own >= lowest.Value) continue;
      if (!build(j)) return;
      const std::int32_t score = leaf(j, t, false);
#if defined(ZORVEL_CHECK_SEARCH_BOUNDS)
      if (own != kNoBound) CheckAdmitted(w[j] + score, least + own, "removal");
#else
      static_cast<void>(score);
#endif
    }
  };
  if (hint.Next >= 0 && hint.Next < next.Count && build(hint.Next) && hint.AfterNext >= 0 &&
      hint.AfterNext < after.Count && fits(hint.Next, hint.AfterNext)) {
    leaf(hint.Next, hint.AfterNext, false);
  }

  LeafBounds parent;
  if (after.Count > 0) PrepareBounds(slot1, parent);
  for (std::int32_t j = 0; j < next.Count; ++j) {
    if (after.Count > 0 && state[j] == Board::Sketched) {
      SketchNext(slot1, parent, next.Items[j], parity, context, search, sketches[j]);
    }
    const std::int32_t own = sketches[j].Bound;
    if (own != kNoBound && own >= lowest.Value) {
      removingTrials(j, sketches[j].View, sketches[j].Least);
      continue;
    }
    InsertByKey(boards, boardKey, boardCount, j,
                own == kNoBound ? std::numeric_limits<std::int64_t>::min() : own);
  }

  std::int32_t lowestBound[kMaxPlacements];  // the after-next trial with the lowest bound, run first
  std::int32_t order[kMaxPlacements];        // boards to finish, by their lowest trial bound
  std::int64_t key[kMaxPlacements];
  std::int32_t ordered = 0;
  for (std::int32_t b = 0; b < boardCount; ++b) {
    const std::int32_t j = boards[b];
    if (state[j] == Board::Sketched && boardKey[b] >= lowest.Value) {
      removingTrials(j, sketches[j].View, sketches[j].Least);
      continue;
    }
    if (!build(j)) continue;
    const LeafBounds& lb = bounds[j];
    const std::int32_t own = BoardLowerBound(slot2[j], lb, context, search);
    if (own != kNoBound && std::int64_t{w[j]} + own >= lowest.Value) {
      removingTrials(j, ViewOf(slot2[j], lb), w[j]);
      continue;
    }
    std::int32_t low = kCollides;
    lowestBound[j] = -1;
    LeafLowerBounds(slot2[j], lb, after, context, search, bound[j]);
    for (std::int32_t t = 0; t < after.Count; ++t) {
      // A piece that collides at its start meets a cell at or above its start rows, which the
      // bound already declines; so only unbounded trials need the collision test.
      if (bound[j][t] == kNoBound && !fits(j, t)) {
        add(w[j] + CollisionScore, j, t);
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
    if (key[i] >= lowest.Value) break;  // no board from here on can be lower
    for (std::int32_t t = 0; t < after.Count; ++t) {
      if (t != lowestBound[j] && bound[j][t] != kCollides) run(j, t);
    }
  }
  if (best.Next >= 0) hint = best;
  return lowest.Get();
}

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
  if (in.LookAhead == 2) return v + LowestTwoAhead(slot1, first.Parity, in, context, rest, hint);

  return v + LowestOneAhead(slot1, in, context, rest);
}

}  // namespace

const PlacementList& PlacementTable(std::int32_t kind) {
  return kPlacementTables.Lists[kind >= 1 && kind <= 7 ? kind : 0];
}

bool TrialCollides(const SearchBoard& board, const TrialPiece& piece) {
  ZORVEL_ASSERT(InPlacementTable(piece.Kind, piece.Rotation, piece.Column));
  return Collides(board, MakeMove(Tables().Profiles[piece.Kind][piece.Rotation], piece.Column, piece.Row, 0));
}

void TrialDrop(SearchBoard& board, TrialPiece& piece) {
  ZORVEL_ASSERT(InPlacementTable(piece.Kind, piece.Rotation, piece.Column));
  piece.Row =
      Drop(board, MakeMove(Tables().Profiles[piece.Kind][piece.Rotation], piece.Column, piece.Row, 0));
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
  const ShapeProfile& shape = Tables().Profiles[kind][rotation];
  return Score(root, rootScan, in,
               MakeMove(shape, column, StartRow(kind, rotation), RotationParity(rotation)), cutoff, hint);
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

std::optional<std::int32_t> TrialLowerBound(const SearchBoard& board, std::int32_t kind,
                                            std::int32_t rotation, std::int32_t column,
                                            const EvaluationContext& context, const SearchWeights& weights) {
  ZORVEL_ASSERT(InPlacementTable(kind, rotation, column));
  Trial parent{board, ScanColumns(board), 0, 0};
  LeafBounds bounds;
  PrepareBounds(parent, bounds);
  const Move m =
      MakeMove(Tables().Profiles[kind][rotation], column, StartRow(kind, rotation), RotationParity(rotation));
  const std::int32_t bound = LeafLowerBound(parent, bounds, m, context, weights);
  if (bound != kNoBound) return bound + HoleRunTerms(parent, bounds, m, context, weights.Weights);
  // A trial that completes rows, resting on top of its columns, has the removal's bound.
  if (RestOnHeights(parent.Scan.Heights, m) > m.StartRow) return std::nullopt;
  const BoardView view = ViewOf(parent, bounds);
  RowFill fill;
  FindFillableRows(view, fill);
  const std::uint32_t full = RowsCompleted(view, fill, m);
  const std::int32_t removal = full != 0 ? RemovalLowerBound(view, m, full, context, weights) : kNoBound;
  if (removal == kNoBound) return std::nullopt;
  return removal;
}

std::optional<std::int32_t> NextBoardLowerBound(const SearchBoard& board, std::int32_t kind,
                                                std::int32_t rotation, std::int32_t column,
                                                std::int32_t parity, const EvaluationContext& context,
                                                const SearchWeights& weights) {
  ZORVEL_ASSERT(InPlacementTable(kind, rotation, column));
  Trial parent{board, ScanColumns(board), 0, 0};
  LeafBounds bounds;
  PrepareBounds(parent, bounds);
  const Move m =
      MakeMove(Tables().Profiles[kind][rotation], column, StartRow(kind, rotation), RotationParity(rotation));
  Sketch sketch;
  SketchNext(parent, bounds, m, parity, context, weights, sketch);
  if (sketch.Bound == kNoBound) return std::nullopt;
  return sketch.Bound;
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
