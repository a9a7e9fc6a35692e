// The evaluation's weights and thresholds: one list gives the record's fields, the game's values,
// the names that weight files use and the values each may take.
#pragma once

#include <cstdint>

namespace zorvel {

// Ranges. Thresholds stay within what they are compared with (rows 0..kMaxRows, cells
// 0..kMaxCells, wells 0..10). The weights are bounded so that no sum overflows: a measurement is at most 3800
// (HoleScore) and at most 400 for any other weighted one, so the terms but the clear bonus stay
// below 6e7; the clear bonus (at most 4.7e6 with up to 20 rows removed, before = C + 10n at most
// 400) times ClearBonus stays below 4.7e8. An evaluation is then within 5.3e8 and a placement's
// score, an evaluation plus two clear bonuses and at most CollisionScore, within 1.5e9.
inline constexpr std::int32_t kMaxWeight = 10000;
inline constexpr std::int32_t kMaxRows = 20;
inline constexpr std::int32_t kMaxCells = 400;
inline constexpr std::int32_t kMaxScore = 1000000000;  // QuietScore compares with a whole score

// X(Name, game's value, least, most), in the order weight files list them; the comment after
// each says what it counts.
#define ZORVEL_EVALUATION_WEIGHTS(X)                                                                         \
  /* Holes. */                                                                                               \
  X(Hole, 900, -kMaxWeight, kMaxWeight)         /* per unit of HoleScore */                                  \
  X(TopHoleCover, 200, -kMaxWeight, kMaxWeight) /* per cell of TopHoleCover after the first, to the cap */   \
  X(TopHoleCoverCap, 5, 1, kMaxCells)           /* cells */                                                  \
  X(CrowdedOccupied, 126, 0, kMaxCells)         /* the cover term needs fewer cells, CrowdedWell more */     \
  X(BuriedEmpty, 300, -kMaxWeight, kMaxWeight)  /* per cell of MaxBuriedEmpty above BuriedEmptyFree */       \
  X(BuriedEmptyFree, 3, 0, kMaxCells)           /* cells */                                                  \
  X(HoleRun, 500, -kMaxWeight, kMaxWeight)      /* per hole run, when the runs grew */                       \
  X(SameHoleRuns, 100, -kMaxWeight, kMaxWeight) /* once, when the runs stayed and there is a hole */         \
  X(ExtraHoleRun, 600, -kMaxWeight, kMaxWeight) /* per ExtraHoleRuns */                                      \
  /* Wells. */                                                                                               \
  X(SecondWellDepth, 800, -kMaxWeight, kMaxWeight) /* per row of SecondWellDepth */                          \
  X(ExtraWell, 500, -kMaxWeight, kMaxWeight)       /* per well beyond FreeWells */                           \
  X(FreeWells, 2, 0, 10)                           /* wells */                                               \
  X(CrowdedWell, 900, -kMaxWeight, kMaxWeight) /* once, with a well and more than CrowdedOccupied cells */   \
  X(InnerWell, 500, -kMaxWeight, kMaxWeight)   /* once */                                                    \
  /* Height and surface. */                                                                                  \
  X(SpreadFrom, 4, 0, kMaxRows)          /* a greater HeightSpread costs Spread a row less SpreadOffset */   \
  X(Spread, 10, -kMaxWeight, kMaxWeight) /* per row of HeightSpread */                                       \
  X(SpreadOffset, 20, -kMaxWeight, kMaxWeight) /* subtracted once */                                         \
  X(SteepSpreadFrom, 5, 0, kMaxRows)           /* rows */                                                    \
  X(SteepSpread, 200, -kMaxWeight, kMaxWeight) /* per row of HeightSpread above SteepSpreadFrom */           \
  X(Roughness, 10, -kMaxWeight, kMaxWeight)    /* per point of SurfaceRoughness */                           \
  X(LandingRow, 80, -kMaxWeight, kMaxWeight)   /* per row of FirstLandingRow */                              \
  X(HighFrom, 13, 0, kMaxRows)                 /* rows */                                                    \
  X(High, 100, -kMaxWeight, kMaxWeight)        /* per square of the rows of MaxHeight above HighFrom */      \
  X(ClearBonus, 10, -100, 100)                 /* per point of ClearBonus, subtracted */                     \
  /* Boards without holes. */                                                                                \
  X(EdgeHeight, 400, -kMaxWeight, kMaxWeight) /* per row of the lower edge column, when both are built on */ \
  X(BareEdges, 300, -kMaxWeight, kMaxWeight)  /* once, when both edge columns are empty */                   \
  X(QuietScore, 1000, -kMaxScore, kMaxScore)  /* a score below it makes a clear by the current piece cost */ \
  X(FirstClear, 100, -kMaxWeight, kMaxWeight) /* per row the current piece removed, plus one more */         \
  /* The clear bonus, n rows removed with C cells occupied before the removal. */                            \
  X(FourRowClear, 50000, -1000000, 1000000)    /* the whole bonus for n = 4 */                               \
  X(HoleClear, 20, -kMaxWeight, kMaxWeight)    /* per row, with a hole */                                    \
  X(HoleClearBusy, 3, -kMaxWeight, kMaxWeight) /* per row, with a hole and C above HoleClearBusyFrom */      \
  X(HoleClearBusyFrom, 63, 0, kMaxCells)       /* cells */                                                   \
  X(HoleClearFull, 2, -500, 500)         /* per row and cell of C above HoleClearFullBase, with a hole, */   \
  X(HoleClearFullFrom, 81, 0, kMaxCells) /*   C above HoleClearFullFrom and n above 1 */                     \
  X(HoleClearFullBase, 61, 0, kMaxCells) /* cells */                                                         \
  X(FullClearFrom, 100, 0, kMaxCells)    /* above it, (C - FullClearBase) x (n + FullClearRows) */           \
  X(FullClearBase, 50, 0, kMaxCells)     /* cells */                                                         \
  X(FullClearRows, 2, 0, kMaxRows)       /* rows */                                                          \
  X(DeepWellClear, 30, -kMaxWeight, kMaxWeight)  /* once: no hole, a deep lowest well, high inner columns */ \
  X(DeepWellFrom, 3, 0, kMaxRows)                /* LowestWellDepth and MinInnerHeight above it */           \
  X(InnerWellClear2, 5, -kMaxWeight, kMaxWeight) /* n = 2: per row of max(MaxHeight, the height) */          \
  X(InnerWellClear3, 15, -kMaxWeight, kMaxWeight) /* the same for n = 3 */                                   \
  X(InnerWellClearHeight, 6, 0, kMaxRows)         /* rows: the least height the two count */

// The weights and thresholds of the score and of the clear bonus, each stated once. The
// evaluation reads them, and so do the search's lower bounds; the search uses a bound only for
// weights that keep its assumptions (see SearchWeights).
struct EvaluationWeights {
#define ZORVEL_WEIGHT_MEMBER(name, value, least, most) std::int32_t name;
  ZORVEL_EVALUATION_WEIGHTS(ZORVEL_WEIGHT_MEMBER)
#undef ZORVEL_WEIGHT_MEMBER

  friend bool operator==(const EvaluationWeights&, const EvaluationWeights&) = default;
};

// The game's own weights.
inline constexpr EvaluationWeights kBuiltInWeights{
#define ZORVEL_WEIGHT_VALUE(name, value, least, most) .name = value,
    ZORVEL_EVALUATION_WEIGHTS(ZORVEL_WEIGHT_VALUE)
#undef ZORVEL_WEIGHT_VALUE
};

// A weight as weight files name it, and the values it may take.
struct WeightField {
  const char* Name;
  std::int32_t EvaluationWeights::*Member;
  std::int32_t Min;
  std::int32_t Max;
};

inline constexpr WeightField kWeightFields[] = {
#define ZORVEL_WEIGHT_FIELD(name, value, least, most) {#name, &EvaluationWeights::name, least, most},
    ZORVEL_EVALUATION_WEIGHTS(ZORVEL_WEIGHT_FIELD)
#undef ZORVEL_WEIGHT_FIELD
};

#undef ZORVEL_EVALUATION_WEIGHTS

}  // namespace zorvel
