#include "ai/board_evaluation.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "ai/board_surface.h"
#include "ai/search_bits.h"

namespace zorvel {

namespace {

constexpr std::int32_t kEdgeWallHeight = 3 * kRows;  // beyond each edge, higher than any column

std::int32_t Count(std::uint32_t mask) {
  return std::popcount(mask);
}

std::int32_t Width(std::uint32_t mask) {
  return static_cast<std::int32_t>(std::bit_width(mask));
}

// Depth of column c; the variants differ only between two neighbours of unequal height.
std::int32_t DepthLow(const std::int32_t* h, std::int32_t c) {
  if (c == 1) return h[2] - h[1];
  if (c == kColumns) return h[kColumns - 1] - h[kColumns];
  return std::min(h[c - 1], h[c + 1]) - h[c];
}
std::int32_t DepthHigh(const std::int32_t* h, std::int32_t c) {
  if (c == 1) return h[2] - h[1];
  if (c == kColumns) return h[kColumns - 1] - h[kColumns];
  return std::max(h[c - 1], h[c + 1]) - h[c];
}

// Covered empty cells of a column: code 0 below its height, rows 1..19.
std::uint32_t CoveredEmpty(const SearchBoard& board, std::int32_t c, std::int32_t height) {
  return board.Empty[c] & (LowBits(height) >> 1) & kHoleRowsMask;
}

}  // namespace

SearchBoard LoadSearchBoard(const Playfield& field) {
  SearchBoard board{};
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    std::uint32_t occupied = 0;
    std::uint32_t empty = 0;
    for (std::int32_t r = kSearchRows; r >= 1; --r) {
      const std::int32_t code = field.Cells[c][r];
      occupied = (occupied << 1) | (IsOccupied(code) ? 1u : 0u);
      empty = (empty << 1) | (code == kEmptyCell ? 1u : 0u);
    }
    board.Occupied[c] = occupied;
    board.Empty[c] = empty;
  }
  return board;
}

namespace {

// Once per trial of the search. A call of its own keeps the evaluation's copies in the shape the
// search's timings were taken with.
[[gnu::noinline]] BoardSurface ReadSurface(const ColumnScan& scan) {
#if defined(__SSE2__)
  return ReadSurfaceSse2(scan);
#else
  return ReadSurfaceByColumn(scan);
#endif
}

}  // namespace

ColumnScan ScanColumns(const SearchBoard& board) {
  ColumnScan scan{};
  scan.Heights[0] = scan.Heights[kColumns + 1] = kEdgeWallHeight;
  for (std::int8_t& wall : scan.SmallHeights) wall = static_cast<std::int8_t>(kEdgeWallHeight);
  RescanColumns(scan, board, 1, kColumns);
  return scan;
}

ZORVEL_BIT_COUNTING void RescanColumns(ColumnScan& scan, const SearchBoard& board, std::int32_t first,
                                       std::int32_t last) {
  for (std::int32_t c = first; c <= last; ++c) {
    const std::uint32_t occupied = board.Occupied[c] & kPlayRowsMask;
    const std::int32_t count = Count(occupied);
    scan.OccupiedCount += count - scan.Counts[c];
    scan.Counts[c] = count;
    scan.Heights[c] = Width(occupied);
    scan.SmallHeights[c] = static_cast<std::int8_t>(scan.Heights[c]);
    const std::uint32_t holes = (occupied >> 1) & board.Empty[c] & kHoleRowsMask;
    if (holes != scan.Holes[c]) {
      scan.HoleCount += Count(holes) - Count(scan.Holes[c]);
      scan.HoleColumns = holes != 0 ? scan.HoleColumns | (1u << c) : scan.HoleColumns & ~(1u << c);
      scan.Holes[c] = holes;
    }
    scan.Covered[c] = CoveredEmpty(board, c, scan.Heights[c]);
  }
  // A column's run starts depend on its left neighbour too.
  for (std::int32_t c = first; c <= std::min(last + 1, kColumns); ++c) {
    const std::uint32_t starts = scan.Covered[c] & ~scan.Covered[c - 1];
    if (starts == scan.Starts[c]) continue;
    scan.HoleRuns += Count(starts) - Count(scan.Starts[c]);
    scan.Starts[c] = starts;
  }
}

BoardFeatures ComputeFeatures(const SearchBoard& board, std::int32_t rowsRemoved,
                              const EvaluationWeights& weights) {
  return FeaturesFromScan(ScanColumns(board), board, rowsRemoved, weights);
}

namespace {

[[gnu::always_inline]] inline BoardFeatures Measure(const ColumnScan& scan, const SearchBoard& board,
                                                    std::int32_t rowsRemoved,
                                                    const EvaluationWeights& weights) {
  // Every field is set below; zeroing the whole record first costs more than the rest of a trial.
  BoardFeatures f;
  f.Heights[0] = f.WellBottom[0] = 0;
  f.LowestWellBottom = f.SecondWellBottom = f.SecondWellDepth = 0;
  f.HoleScore = f.TopHoleCover = f.MaxBuriedEmpty = 0;
  f.ClearBonus = 0;
  // Heights and occupied count. The scan's heights carry a high wall beyond each edge,
  // so the edge columns need only their one real neighbour to be a well.
  const std::int32_t* const h = scan.Heights;
  f.OccupiedCount = scan.OccupiedCount;

  // Wells and surface read the heights as bit sets: the search runs them for every trial.
  const BoardSurface surface = ReadSurface(scan);

  // Wells.
  const std::uint32_t wells = surface.Wells;
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    f.Heights[c] = h[c];
    f.WellBottom[c] = (wells >> c) & 1u ? h[c] + 1 : 0;
  }
  f.WellCount = Count(wells);
  f.InnerWell = (wells & 0x3FCu) != 0 ? 1 : 0;  // columns 2..9
  std::int32_t lowestColumn = 1;
  f.LowestWellBottom = f.WellBottom[1];
  if (f.LowestWellBottom != 0) {
    for (std::uint32_t rest = wells & ~3u; rest != 0; rest &= rest - 1) {
      const std::int32_t c = std::countr_zero(rest);
      if (f.WellBottom[c] < f.LowestWellBottom) {
        f.LowestWellBottom = f.WellBottom[c];
        lowestColumn = c;
      }
    }
  }
  f.LowestWellDepth = DepthLow(h, lowestColumn);
  if (f.WellCount >= 2) {
    std::int32_t secondColumn = 0;
    for (std::uint32_t rest = wells; rest != 0; rest &= rest - 1) {
      const std::int32_t c = std::countr_zero(rest);
      const std::int32_t bottom = f.WellBottom[c];
      if (bottom > f.LowestWellBottom && (secondColumn == 0 || bottom < f.SecondWellBottom)) {
        f.SecondWellBottom = bottom;
        secondColumn = c;
      }
    }
    if (secondColumn != 0) f.SecondWellDepth = DepthHigh(h, secondColumn);
  }

  // Height extremes.
  f.MaxHeight = surface.MaxHeight;
  f.MinInnerHeight = surface.MinInnerHeight;
  f.HeightSpread = f.MaxHeight - f.MinInnerHeight;

  // Holes. Bit k of a hole mask is an empty cell in row k + 1 under an occupied one.
  std::int32_t topHoleRow = 0;
  f.HoleScore = scan.HoleCount;
  for (std::uint32_t columns = scan.HoleColumns; columns != 0; columns &= columns - 1) {
    const std::int32_t c = std::countr_zero(columns);
    const std::uint32_t holes = scan.Holes[c];
    for (std::uint32_t high = holes >> f.MinInnerHeight; high != 0; high &= high - 1) {
      f.HoleScore += std::countr_zero(high) + 1;
    }
    const std::uint32_t occupied = board.Occupied[c] & kPlayRowsMask;
    const std::int32_t top = Width(holes);
    std::int32_t cover = h[c] - top;
    for (std::uint32_t lower = holes & LowBits(top - 1); lower != 0; lower &= lower - 1) {
      cover += Count(occupied >> (std::countr_zero(lower) + 2));
    }
    if (top > topHoleRow) {
      topHoleRow = top;
      f.TopHoleCover = cover;
    }
    if (c != 1 && c != kColumns) {
      f.MaxBuriedEmpty = std::max(f.MaxBuriedEmpty, Count(board.Empty[c] & LowBits(top)));
    }
  }

  // Hole runs; a run starts where the left neighbour is no covered empty cell.
  std::uint32_t rowsWithRuns = 0;
  for (std::int32_t c = 1; c <= kColumns; ++c) rowsWithRuns |= scan.Starts[c];
  f.HoleRuns = scan.HoleRuns;
  f.ExtraHoleRuns = f.HoleRuns - Count(rowsWithRuns);

  // Surface. Five rising steps in a row need no bound on the column: no step lies right of column 10.
  f.SurfaceRoughness =
      surface.Rises + Count(surface.Steep & (surface.Steep >> 1)) +
      Count(surface.Fall & (surface.Climb >> 1)) +
      Count(surface.Up & (surface.Up >> 1) & (surface.Up >> 2) & (surface.Up >> 3) & (surface.Up >> 4));

  // Clear bonus.
  const EvaluationWeights& w = weights;
  const std::int32_t n = rowsRemoved;
  if (n == 4) {
    f.ClearBonus = w.FourRowClear;
  } else {
    const std::int32_t before = f.OccupiedCount + kColumns * n;
    if (f.HoleScore > 0) {
      f.ClearBonus = w.HoleClear * n;
      if (before > w.HoleClearBusyFrom && n > 0) f.ClearBonus += w.HoleClearBusy * n;
      if (before > w.HoleClearFullFrom && n > 1)
        f.ClearBonus += w.HoleClearFull * n * (before - w.HoleClearFullBase);
    }
    if (before > w.FullClearFrom && n > 0) f.ClearBonus += (before - w.FullClearBase) * (n + w.FullClearRows);
    if (f.HoleScore == 0 && f.LowestWellDepth > w.DeepWellFrom && f.MinInnerHeight > w.DeepWellFrom) {
      f.ClearBonus += w.DeepWellClear;
    }
    if (f.InnerWell == 1) {
      if (n == 2) f.ClearBonus += w.InnerWellClear2 * std::max(f.MaxHeight, w.InnerWellClearHeight);
      if (n == 3) f.ClearBonus += w.InnerWellClear3 * std::max(f.MaxHeight, w.InnerWellClearHeight);
    }
  }
  return f;
}

// The score's terms in their order, each handed to `terms` (ScoreOnly sums them, ScoreTerms keeps
// each); the one formula for both the search and the explanation.
template <class Terms>
[[gnu::always_inline]] inline void AddTerms(const BoardFeatures& f, const EvaluationContext& context,
                                            const EvaluationWeights& w, Terms& terms) {
  using T = ScoreTerm;
  terms.Add(T::Hole, w.Hole * f.HoleScore);
  if (f.TopHoleCover > 0 && f.OccupiedCount < w.CrowdedOccupied) {
    terms.Add(T::TopHoleCover, w.TopHoleCover * (std::min(f.TopHoleCover, w.TopHoleCoverCap) - 1));
  }
  if (f.TopHoleCover > 0 && f.MaxBuriedEmpty > w.BuriedEmptyFree)
    terms.Add(T::BuriedEmpty, w.BuriedEmpty * (f.MaxBuriedEmpty - w.BuriedEmptyFree));
  if (context.HoleRunsBefore < f.HoleRuns) terms.Add(T::HoleRun, w.HoleRun * f.HoleRuns);
  if (context.HoleRunsBefore == f.HoleRuns && f.HoleScore > 0) terms.Add(T::SameHoleRuns, w.SameHoleRuns);
  if (f.ExtraHoleRuns > 0) terms.Add(T::ExtraHoleRun, w.ExtraHoleRun * f.ExtraHoleRuns);
  if (f.SecondWellBottom != 0) terms.Add(T::SecondWellDepth, w.SecondWellDepth * f.SecondWellDepth);
  if (f.WellCount > w.FreeWells) terms.Add(T::ExtraWell, w.ExtraWell * (f.WellCount - w.FreeWells));
  if (f.OccupiedCount > w.CrowdedOccupied && f.WellCount > 0) terms.Add(T::CrowdedWell, w.CrowdedWell);
  if (f.InnerWell == 1) terms.Add(T::InnerWell, w.InnerWell);
  if (f.HeightSpread > w.SpreadFrom) terms.Add(T::Spread, w.Spread * f.HeightSpread - w.SpreadOffset);
  if (f.HeightSpread > w.SteepSpreadFrom)
    terms.Add(T::SteepSpread, w.SteepSpread * (f.HeightSpread - w.SteepSpreadFrom));
  terms.Add(T::Roughness, w.Roughness * f.SurfaceRoughness);
  terms.Add(T::LandingRow, w.LandingRow * context.FirstLandingRow);
  if (f.MaxHeight > w.HighFrom) {
    terms.Add(T::High, w.High * static_cast<std::int32_t>(
                                    std::pow(static_cast<double>(f.MaxHeight - w.HighFrom), 2.0)));
  }
  terms.Add(T::ClearBonus, -w.ClearBonus * f.ClearBonus);
  if (f.HoleScore != 0) return;

  const std::int32_t left = f.Heights[1];
  const std::int32_t right = f.Heights[kColumns];
  if (left > 0 && right > 0) terms.Add(T::EdgeHeight, w.EdgeHeight * std::min(left, right));
  if (left + right == 0) terms.Add(T::BareEdges, w.BareEdges);
  if (terms.Total < w.QuietScore && context.FirstRowsRemoved > 0 && f.InnerWell == 0) {
    terms.Add(T::FirstClear, w.FirstClear * (context.FirstRowsRemoved + 1));
  }
}

struct ScoreOnly {
  std::int32_t Total = 0;
  [[gnu::always_inline]] void Add(ScoreTerm, std::int32_t value) { Total += value; }
};

[[gnu::always_inline]] inline std::int32_t Evaluate(const BoardFeatures& f, const EvaluationContext& context,
                                                    const EvaluationWeights& w) {
  ScoreOnly score;
  AddTerms(f, context, w, score);
  return score.Total;
}

}  // namespace

ZORVEL_BIT_COUNTING BoardFeatures FeaturesFromScan(const ColumnScan& scan, const SearchBoard& board,
                                                   std::int32_t rowsRemoved,
                                                   const EvaluationWeights& weights) {
  return Measure(scan, board, rowsRemoved, weights);
}

// Measuring and scoring in one piece lets the compiler keep the measurements out of memory.
ZORVEL_BIT_COUNTING std::int32_t EvaluateScan(const ColumnScan& scan, const SearchBoard& board,
                                              std::int32_t rowsRemoved, const EvaluationContext& context,
                                              const EvaluationWeights& weights) {
  return Evaluate(Measure(scan, board, rowsRemoved, weights), context, weights);
}

std::int32_t EvaluateBoard(const BoardFeatures& features, const EvaluationContext& context,
                           const EvaluationWeights& weights) {
  return Evaluate(features, context, weights);
}

namespace {

constexpr bool SameText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

// A weights file and an explanation call a board's terms by the same names.
constexpr bool BoardTermsNamedAsWeights() {
  for (std::int32_t i = 0; i < kBoardTermCount; ++i) {
    bool found = false;
    for (const WeightField& field : kWeightFields) found = found || SameText(field.Name, kScoreTermNames[i]);
    if (!found) return false;
  }
  return true;
}
static_assert(BoardTermsNamedAsWeights());

}  // namespace

ScoreTerms ExplainBoard(const BoardFeatures& features, const EvaluationContext& context,
                        const EvaluationWeights& weights) {
  ScoreTerms terms{};
  AddTerms(features, context, weights, terms);
  return terms;
}

}  // namespace zorvel
