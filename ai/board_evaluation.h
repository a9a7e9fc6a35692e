// Board evaluation: the measurements of a search board and the weighted score built from them.
//
// The search board keeps each column as two bit masks, one for occupied cells (codes 1..8) and
// one for empty cells (code exactly 0). A cell in neither mask holds some other code (highlighted
// 9..16, or anything a map file brought); such a cell blocks nothing and is not "empty" either,
// which matters for holes and hole runs. Bit r - 1 of a mask stands for row r, rows 1..24.
#pragma once

#include <cstdint>
#include <iterator>

#include "ai/evaluation_weights.h"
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

// The named parts of a score. A board's terms carry the names of the weights that scale them
// (Spread includes SpreadOffset; ClearBonus is the clear bonus times its weight, subtracted). A
// placement's score adds the search's own: the rotation parity of each level, the collision score
// where a piece does not fit, and the one point a four-row clear takes off its level.
// clang-format off
#define ZORVEL_SCORE_TERMS(X)                                                                            \
  X(Hole) X(TopHoleCover) X(BuriedEmpty) X(HoleRun) X(SameHoleRuns) X(ExtraHoleRun) X(SecondWellDepth)  \
  X(ExtraWell) X(CrowdedWell) X(InnerWell) X(Spread) X(SteepSpread) X(Roughness) X(LandingRow) X(High) \
  X(ClearBonus) X(EdgeHeight) X(BareEdges) X(FirstClear) X(RotationParity) X(Collision) X(FourRowStop)
// clang-format on

enum class ScoreTerm : std::int32_t {
#define ZORVEL_SCORE_TERM_ENUM(name) name,
  ZORVEL_SCORE_TERMS(ZORVEL_SCORE_TERM_ENUM)
#undef ZORVEL_SCORE_TERM_ENUM
};

inline constexpr const char* kScoreTermNames[] = {
#define ZORVEL_SCORE_TERM_NAME(name) #name,
    ZORVEL_SCORE_TERMS(ZORVEL_SCORE_TERM_NAME)
#undef ZORVEL_SCORE_TERM_NAME
};
inline constexpr std::int32_t kScoreTermCount = static_cast<std::int32_t>(std::size(kScoreTermNames));
// The terms a board's score has; the rest belong to the search.
inline constexpr std::int32_t kBoardTermCount = static_cast<std::int32_t>(ScoreTerm::RotationParity);

// Each term's contribution to a score, and their sum.
struct ScoreTerms {
  std::int32_t Values[kScoreTermCount];  // by ScoreTerm
  std::int32_t Total;

  void Add(ScoreTerm term, std::int32_t value) {
    Values[static_cast<std::int32_t>(term)] += value;
    Total += value;
  }
  void Add(const ScoreTerms& other) {
    for (std::int32_t i = 0; i < kScoreTermCount; ++i) Values[i] += other.Values[i];
    Total += other.Total;
  }
  std::int32_t operator[](ScoreTerm term) const { return Values[static_cast<std::int32_t>(term)]; }
};

// EvaluateBoard term by term: Total is EvaluateBoard's score. For explaining a score, not for the
// search.
ScoreTerms ExplainBoard(const BoardFeatures& features, const EvaluationContext& context,
                        const EvaluationWeights& weights = kBuiltInWeights);

}  // namespace zorvel
