// Board evaluation: the measurements of a search board and the weighted score built from them.
//
// The search board keeps each column as two bit masks, one for occupied cells (codes 1..8) and
// one for empty cells (code exactly 0). A cell in neither mask holds some other code (highlighted
// 9..16, or anything a map file brought); such a cell blocks nothing and is not "empty" either,
// which matters for holes and hole runs. Bit r - 1 of a mask stands for row r, rows 1..24.
#pragma once

#include <cstdint>
#include <iterator>

#include "field/playfield.h"

namespace zorvel {

inline constexpr std::int32_t kSearchRows = 24;              // rows 1..24 are kept
inline constexpr std::uint32_t kPlayRowsMask = 0xFFFFFu;     // rows 1..20
inline constexpr std::uint32_t kSearchRowsMask = 0xFFFFFFu;  // rows 1..24

struct SearchBoard {
  std::uint32_t Occupied[kGridColumns];  // [column 1..10]; column 0 stays 0
  std::uint32_t Empty[kGridColumns];     // [column 1..10]; column 0 stays 0
};

// Columns 1..10, rows 1..24 of the Playfield.
SearchBoard LoadSearchBoard(const Playfield& field);

// The measurements of one board; per-column values are indexed by column 1..10.
struct BoardFeatures {
  std::int32_t Heights[kGridColumns];     // highest occupied row 1..20, 0 if none
  std::int32_t OccupiedCount;             // occupied cells, rows 1..20
  std::int32_t WellBottom[kGridColumns];  // Heights + 1 for a well column, else 0
  std::int32_t WellCount;
  std::int32_t InnerWell;         // 1 when one of columns 2..9 is a well
  std::int32_t LowestWellBottom;  // 0 when column 1 is not a well
  std::int32_t LowestWellDepth;   // low variant
  std::int32_t SecondWellBottom;  // 0 when there is none
  std::int32_t SecondWellDepth;   // high variant; meaningful only with SecondWellBottom
  std::int32_t MaxHeight;
  std::int32_t MinInnerHeight;  // over columns 2..9
  std::int32_t HeightSpread;
  std::int32_t HoleScore;  // overhangs, weighted by height above MinInnerHeight
  std::int32_t TopHoleCover;
  std::int32_t MaxBuriedEmpty;
  std::int32_t HoleRuns;  // runs of covered empty cells, rows 1..19
  std::int32_t ExtraHoleRuns;
  std::int32_t SurfaceRoughness;
  std::int32_t ClearBonus;  // 0..50000
};

// What the current piece's placement fixes for every evaluation in its look-ahead.
struct EvaluationContext {
  std::int32_t HoleRunsBefore;    // HoleRuns of the board before the current piece
  std::int32_t FirstLandingRow;   // reference row where the current piece came to rest
  std::int32_t FirstRowsRemoved;  // rows the current piece removed
};

// The weights and thresholds of the score and of the clear bonus, each stated once. The
// evaluation reads them, and so do the search's lower bounds; the search uses a bound only for
// weights that keep its assumptions (see SearchWeights).
struct EvaluationWeights {
  // Holes.
  std::int32_t Hole;             // per unit of HoleScore
  std::int32_t TopHoleCover;     // per cell of TopHoleCover after the first, up to TopHoleCoverCap
  std::int32_t TopHoleCoverCap;  // cells
  std::int32_t CrowdedOccupied;  // cells: the cover term needs fewer, CrowdedWell more
  std::int32_t BuriedEmpty;      // per cell of MaxBuriedEmpty above BuriedEmptyFree
  std::int32_t BuriedEmptyFree;  // cells
  std::int32_t HoleRun;          // per hole run, when the runs grew
  std::int32_t SameHoleRuns;     // once, when the runs stayed and there is a hole
  std::int32_t ExtraHoleRun;     // per ExtraHoleRuns
  // Wells.
  std::int32_t SecondWellDepth;  // per row of SecondWellDepth
  std::int32_t ExtraWell;        // per well beyond FreeWells
  std::int32_t FreeWells;        // wells
  std::int32_t CrowdedWell;      // once, with a well and more than CrowdedOccupied cells
  std::int32_t InnerWell;        // once
  // Height and surface.
  std::int32_t SpreadFrom;       // rows: a greater HeightSpread costs Spread per row less SpreadOffset
  std::int32_t Spread;           // per row of HeightSpread
  std::int32_t SpreadOffset;     // subtracted once
  std::int32_t SteepSpreadFrom;  // rows
  std::int32_t SteepSpread;      // per row of HeightSpread above SteepSpreadFrom
  std::int32_t Roughness;        // per point of SurfaceRoughness
  std::int32_t LandingRow;       // per row of FirstLandingRow
  std::int32_t HighFrom;         // rows
  std::int32_t High;             // per square of the rows of MaxHeight above HighFrom
  std::int32_t ClearBonus;       // per point of ClearBonus, subtracted
  // Boards without holes.
  std::int32_t EdgeHeight;  // per row of the lower edge column, when both are built on
  std::int32_t BareEdges;   // once, when both edge columns are empty
  std::int32_t QuietScore;  // a score below it makes a clear by the current piece cost
  std::int32_t FirstClear;  // per row the current piece removed, plus one more
  // The clear bonus, n rows removed with C cells occupied before the removal.
  std::int32_t FourRowClear;          // the whole bonus for n = 4
  std::int32_t HoleClear;             // per row, with a hole
  std::int32_t HoleClearBusy;         // per row, with a hole and C above HoleClearBusyFrom
  std::int32_t HoleClearBusyFrom;     // cells
  std::int32_t HoleClearFull;         // per row and cell of C above HoleClearFullBase, with a hole,
  std::int32_t HoleClearFullFrom;     //   C above HoleClearFullFrom and n above 1
  std::int32_t HoleClearFullBase;     // cells
  std::int32_t FullClearFrom;         // cells: above it, (C - FullClearBase) x (n + FullClearRows)
  std::int32_t FullClearBase;         // cells
  std::int32_t FullClearRows;         // rows
  std::int32_t DeepWellClear;         // once: no hole, the lowest well and the inner columns deep
  std::int32_t DeepWellFrom;          // rows: LowestWellDepth and MinInnerHeight above it
  std::int32_t InnerWellClear2;       // per row of max(MaxHeight, InnerWellClearHeight), n = 2
  std::int32_t InnerWellClear3;       // the same for n = 3
  std::int32_t InnerWellClearHeight;  // rows

  friend bool operator==(const EvaluationWeights&, const EvaluationWeights&) = default;
};

// The game's own weights.
inline constexpr EvaluationWeights kBuiltInWeights{
    .Hole = 900,
    .TopHoleCover = 200,
    .TopHoleCoverCap = 5,
    .CrowdedOccupied = 126,
    .BuriedEmpty = 300,
    .BuriedEmptyFree = 3,
    .HoleRun = 500,
    .SameHoleRuns = 100,
    .ExtraHoleRun = 600,
    .SecondWellDepth = 800,
    .ExtraWell = 500,
    .FreeWells = 2,
    .CrowdedWell = 900,
    .InnerWell = 500,
    .SpreadFrom = 4,
    .Spread = 10,
    .SpreadOffset = 20,
    .SteepSpreadFrom = 5,
    .SteepSpread = 200,
    .Roughness = 10,
    .LandingRow = 80,
    .HighFrom = 13,
    .High = 100,
    .ClearBonus = 10,
    .EdgeHeight = 400,
    .BareEdges = 300,
    .QuietScore = 1000,
    .FirstClear = 100,
    .FourRowClear = 50000,
    .HoleClear = 20,
    .HoleClearBusy = 3,
    .HoleClearBusyFrom = 63,
    .HoleClearFull = 2,
    .HoleClearFullFrom = 81,
    .HoleClearFullBase = 61,
    .FullClearFrom = 100,
    .FullClearBase = 50,
    .FullClearRows = 2,
    .DeepWellClear = 30,
    .DeepWellFrom = 3,
    .InnerWellClear2 = 5,
    .InnerWellClear3 = 15,
    .InnerWellClearHeight = 6,
};

// A weight as weight files name it, and the values it may take. Thresholds stay within what they
// are compared with (rows 0..20, cells 0..400, wells 0..10). The weights are bounded so that no
// sum overflows: a measurement is at most 3800 (HoleScore) and at most 400 for any other weighted
// one, so the terms but the clear bonus stay below 6e7; the clear bonus (at most 4.7e6 with up to
// 20 rows removed, before = C + 10n at most 400) times ClearBonus stays below 4.7e8. An evaluation
// is then within 5.3e8 and a placement's score, an evaluation plus two clear bonuses and at most
// CollisionScore, within 1.5e9.
struct WeightField {
  const char* Name;
  std::int32_t EvaluationWeights::*Member;
  std::int32_t Min;
  std::int32_t Max;
};

inline constexpr std::int32_t kMaxWeight = 10000;
inline constexpr WeightField kWeightFields[] = {
    {"Hole", &EvaluationWeights::Hole, -kMaxWeight, kMaxWeight},
    {"TopHoleCover", &EvaluationWeights::TopHoleCover, -kMaxWeight, kMaxWeight},
    {"TopHoleCoverCap", &EvaluationWeights::TopHoleCoverCap, 1, 400},
    {"CrowdedOccupied", &EvaluationWeights::CrowdedOccupied, 0, 400},
    {"BuriedEmpty", &EvaluationWeights::BuriedEmpty, -kMaxWeight, kMaxWeight},
    {"BuriedEmptyFree", &EvaluationWeights::BuriedEmptyFree, 0, 400},
    {"HoleRun", &EvaluationWeights::HoleRun, -kMaxWeight, kMaxWeight},
    {"SameHoleRuns", &EvaluationWeights::SameHoleRuns, -kMaxWeight, kMaxWeight},
    {"ExtraHoleRun", &EvaluationWeights::ExtraHoleRun, -kMaxWeight, kMaxWeight},
    {"SecondWellDepth", &EvaluationWeights::SecondWellDepth, -kMaxWeight, kMaxWeight},
    {"ExtraWell", &EvaluationWeights::ExtraWell, -kMaxWeight, kMaxWeight},
    {"FreeWells", &EvaluationWeights::FreeWells, 0, 10},
    {"CrowdedWell", &EvaluationWeights::CrowdedWell, -kMaxWeight, kMaxWeight},
    {"InnerWell", &EvaluationWeights::InnerWell, -kMaxWeight, kMaxWeight},
    {"SpreadFrom", &EvaluationWeights::SpreadFrom, 0, 20},
    {"Spread", &EvaluationWeights::Spread, -kMaxWeight, kMaxWeight},
    {"SpreadOffset", &EvaluationWeights::SpreadOffset, -kMaxWeight, kMaxWeight},
    {"SteepSpreadFrom", &EvaluationWeights::SteepSpreadFrom, 0, 20},
    {"SteepSpread", &EvaluationWeights::SteepSpread, -kMaxWeight, kMaxWeight},
    {"Roughness", &EvaluationWeights::Roughness, -kMaxWeight, kMaxWeight},
    {"LandingRow", &EvaluationWeights::LandingRow, -kMaxWeight, kMaxWeight},
    {"HighFrom", &EvaluationWeights::HighFrom, 0, 20},
    {"High", &EvaluationWeights::High, -kMaxWeight, kMaxWeight},
    {"ClearBonus", &EvaluationWeights::ClearBonus, -100, 100},
    {"EdgeHeight", &EvaluationWeights::EdgeHeight, -kMaxWeight, kMaxWeight},
    {"BareEdges", &EvaluationWeights::BareEdges, -kMaxWeight, kMaxWeight},
    {"QuietScore", &EvaluationWeights::QuietScore, -1000000000, 1000000000},
    {"FirstClear", &EvaluationWeights::FirstClear, -kMaxWeight, kMaxWeight},
    {"FourRowClear", &EvaluationWeights::FourRowClear, -1000000, 1000000},
    {"HoleClear", &EvaluationWeights::HoleClear, -kMaxWeight, kMaxWeight},
    {"HoleClearBusy", &EvaluationWeights::HoleClearBusy, -kMaxWeight, kMaxWeight},
    {"HoleClearBusyFrom", &EvaluationWeights::HoleClearBusyFrom, 0, 400},
    {"HoleClearFull", &EvaluationWeights::HoleClearFull, -500, 500},
    {"HoleClearFullFrom", &EvaluationWeights::HoleClearFullFrom, 0, 400},
    {"HoleClearFullBase", &EvaluationWeights::HoleClearFullBase, 0, 400},
    {"FullClearFrom", &EvaluationWeights::FullClearFrom, 0, 400},
    {"FullClearBase", &EvaluationWeights::FullClearBase, 0, 400},
    {"FullClearRows", &EvaluationWeights::FullClearRows, 0, 20},
    {"DeepWellClear", &EvaluationWeights::DeepWellClear, -kMaxWeight, kMaxWeight},
    {"DeepWellFrom", &EvaluationWeights::DeepWellFrom, 0, 20},
    {"InnerWellClear2", &EvaluationWeights::InnerWellClear2, -kMaxWeight, kMaxWeight},
    {"InnerWellClear3", &EvaluationWeights::InnerWellClear3, -kMaxWeight, kMaxWeight},
    {"InnerWellClearHeight", &EvaluationWeights::InnerWellClearHeight, 0, 20},
};
static_assert(std::size(kWeightFields) * sizeof(std::int32_t) == sizeof(EvaluationWeights),
              "every weight has its entry");

// Measures the board; `rowsRemoved` is the count of rows the last trial removed.
BoardFeatures ComputeFeatures(const SearchBoard& board, std::int32_t rowsRemoved,
                              const EvaluationWeights& weights = kBuiltInWeights);

// The per-column facts ComputeFeatures starts from. The search keeps them for each parent board,
// so that a trial which only adds a piece re-scans just the piece's columns.
struct ColumnScan {
  std::int32_t Heights[kGridColumns + 1];  // [1..10]; [0] and [11] hold a wall higher than any column
  std::int8_t SmallHeights[16];            // the same as bytes, the wall also in [12..15]
  std::int32_t Counts[kGridColumns];       // occupied cells, rows 1..20
  std::uint32_t Holes[kGridColumns];       // bit k: row k + 1 is empty under an occupied cell
  std::uint32_t Covered[kGridColumns];     // bit k: row k + 1 is empty below the top; [0] stays 0
  std::uint32_t Starts[kGridColumns];      // the covered cells that begin a hole run
  std::uint32_t HoleColumns;               // bit c: column c has a hole
  std::int32_t HoleCount;                  // holes of all columns, unweighted
  std::int32_t OccupiedCount;
  std::int32_t HoleRuns;
};

ColumnScan ScanColumns(const SearchBoard& board);

// Brings columns first..last (1..10) up to date after the board changed there.
void RescanColumns(ColumnScan& scan, const SearchBoard& board, std::int32_t first, std::int32_t last);

// ComputeFeatures from an up-to-date scan of the board.
BoardFeatures FeaturesFromScan(const ColumnScan& scan, const SearchBoard& board, std::int32_t rowsRemoved,
                               const EvaluationWeights& weights = kBuiltInWeights);

// EvaluateBoard of FeaturesFromScan, in one step.
std::int32_t EvaluateScan(const ColumnScan& scan, const SearchBoard& board, std::int32_t rowsRemoved,
                          const EvaluationContext& context,
                          const EvaluationWeights& weights = kBuiltInWeights);

// Score of a measured board; lower is better.
std::int32_t EvaluateBoard(const BoardFeatures& features, const EvaluationContext& context,
                           const EvaluationWeights& weights = kBuiltInWeights);

}  // namespace zorvel
