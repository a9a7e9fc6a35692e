/*
 * Builds seeded playfields, Fall-phase positions and weight sets for the AI tests and benchmark.
 * Every draw comes from one BoardRng passed through the helpers, so a seed (and look-ahead) always
 * yields the same result, and the order of draws is part of that: GeneratePosition draws the
 * family, then the board, then the active kind, then the queue, and reordering any of them changes
 * every case. GenerateBoard starts from a zeroed Playfield and writes columns 1..10, rows 1..24;
 * GenerateWeights perturbs a copy of kBuiltInWeights field by field through kWeightFields.
 */
#include "ai/reference/board_generator.h"

#include <algorithm>

namespace zorvel::testing {

namespace {

// Codes that are neither occupied nor empty.
constexpr std::int32_t kOddCodes[] = {9, 10, 12, 13, 15, 16, -1, -8, 17, 255, 2147483647, -2147483647 - 1};

// Rewrites rows 1..height from the bottom with codes 1..8, so anything cleared there before is
// filled again; a height of 0 leaves the column as it was.
void FillColumn(Playfield& field, BoardRng& rng, std::int32_t column, std::int32_t height) {
  for (std::int32_t r = 1; r <= height; ++r) field.Cells[column][r] = rng.Between(1, 8);
}

// Rows 1..19 only: row 20 is never punched, and cells above a column's top are already zero.
void PunchHoles(Playfield& field, BoardRng& rng, std::int32_t percent) {
  for (std::int32_t c = 1; c <= 10; ++c) {
    for (std::int32_t r = 1; r <= 19; ++r) {
      if (rng.Percent(percent)) field.Cells[c][r] = 0;
    }
  }
}

// Each column draws its own height, so the surface is as rough as the lo..hi range allows.
void Stack(Playfield& field, BoardRng& rng, std::int32_t lo, std::int32_t hi) {
  for (std::int32_t c = 1; c <= 10; ++c) FillColumn(field, rng, c, rng.Between(lo, hi));
}

}  // namespace

Playfield GenerateBoard(BoardRng& rng, BoardFamily family) {
  Playfield field{};
  switch (family) {
    case BoardFamily::Low:
      Stack(field, rng, 0, 4);
      break;
    case BoardFamily::Ragged:
      Stack(field, rng, 0, 13);
      break;
    case BoardFamily::Holes:
      Stack(field, rng, 2, 14);
      PunchHoles(field, rng, 15);
      break;
    case BoardFamily::Wells: {
      // Columns sit at base ±1; then one to three columns, possibly the same one twice, are
      // emptied from a row 3..9 below base up to row 20. With base 6 and a draw of 3, rows 4..20
      // are cleared; max(0, ...) keeps the first cleared row at least 1 when the draw exceeds
      // base.
      const std::int32_t base = rng.Between(4, 12);
      for (std::int32_t c = 1; c <= 10; ++c) FillColumn(field, rng, c, base + rng.Between(-1, 1));
      for (std::int32_t wells = rng.Between(1, 3); wells > 0; --wells) {
        const std::int32_t c = rng.Between(1, 10);
        for (std::int32_t r = std::max(0, base - rng.Between(3, 9)) + 1; r <= 20; ++r) field.Cells[c][r] = 0;
      }
      break;
    }
    case BoardFamily::High:
      Stack(field, rng, 11, 20);
      PunchHoles(field, rng, rng.Between(0, 20));
      break;
    case BoardFamily::FullRows: {
      // Rows that are full already (a loaded layout) or one cell short, under a ragged top.
      const std::int32_t rows = rng.Between(1, 8);
      // One gap column shared by all rows, so most short rows leave the same column open.
      const std::int32_t gap = rng.Between(1, 10);
      for (std::int32_t r = 1; r <= rows; ++r) {
        for (std::int32_t c = 1; c <= 10; ++c) field.Cells[c][r] = rng.Between(1, 8);
        // 20% of rows stay full; of the rest, 70% lose the cell in the gap column and 30% lose a
        // random one.
        if (rng.Percent(80)) field.Cells[rng.Percent(70) ? gap : rng.Between(1, 10)][r] = 0;
      }
      for (std::int32_t c = 1; c <= 10; ++c) {
        // FillColumn refills from row 1, so a column built here loses the cleared cells of the
        // rows below; the gap column is skipped 70% of the time and keeps its gaps.
        if (c != gap || rng.Percent(30)) FillColumn(field, rng, c, rows + rng.Between(0, 3));
      }
      break;
    }
    case BoardFamily::OddCodes:
      Stack(field, rng, 0, 16);
      PunchHoles(field, rng, 10);
      for (std::int32_t c = 1; c <= 10; ++c) {
        for (std::int32_t r = 1; r <= 24; ++r) {
          // Codes land after stacking and punching, 12% in rows 1..20 and 3% in rows 21..24,
          // picked from the twelve odd codes.
          if (rng.Percent(r <= 20 ? 12 : 3)) field.Cells[c][r] = kOddCodes[rng.Below(std::size(kOddCodes))];
        }
      }
      break;
    // Not a family: the board stays empty. GeneratePosition never draws it, since Below(Count)
    // gives 0..6.
    case BoardFamily::Count:
      break;
  }
  return field;
}

Game GeneratePosition(std::uint64_t seed, std::int32_t lookAhead) {
  BoardRng rng(seed);
  Game game{};
  game.InForce = ValuesInForce{10, 55, lookAhead, 1};
  const auto family = static_cast<BoardFamily>(rng.Below(static_cast<std::int32_t>(BoardFamily::Count)));
  game.Field = GenerateBoard(rng, family);
  // Kind 1..7 in rotation 1 at the spawn column, row 20.
  game.Piece = ActivePiece{rng.Between(1, 7), 1, kSpawnColumn, 20};
  for (std::int32_t slot = 1; slot <= 14; ++slot) game.Queue.Slots[slot] = rng.Between(1, 7);
  // A quarter of positions zero slots 2..7, so slot 1 is the only kind ahead of slot 8.
  if (rng.Percent(25)) {
    for (std::int32_t slot = 2; slot <= 7; ++slot) game.Queue.Slots[slot] = 0;
  }
  game.Phase = PlayPhase::Fall;
  return game;
}

EvaluationWeights GenerateWeights(std::uint64_t seed) {
  BoardRng rng(seed);
  EvaluationWeights weights = kBuiltInWeights;
  // Style 0 draws every weight over its whole range, style 1 puts each at one end; styles 2..7
  // change about 40% of the weights and keep the rest.
  const std::int32_t style = rng.Below(8);
  for (const WeightField& field : kWeightFields) {
    std::int32_t& value = weights.*field.Member;
    if (style == 0) {
      value = rng.Between(field.Min, field.Max);
    } else if (style == 1) {
      value = rng.Percent(50) ? field.Min : field.Max;
    } else if (rng.Percent(40)) {
      const bool negative = style >= 5;  // else every bound of the search stays in use
      // For a value of 100 under style 5: either 100 times -1..3, or a draw in -205..205; styles
      // 2..4 stay at or above zero for a weight that is.
      value = rng.Percent(50) ? value * rng.Between(negative ? -1 : 0, 3)
                              : rng.Between(negative ? -2 * value - 5 : 0, 2 * value + 5);
      // Scaling and drawing can leave the field's range; the clamp brings every value back inside
      // it.
      value = std::clamp(value, field.Min, field.Max);
    }
  }
  return weights;
}

EvaluationWeights TunedLikeWeights() {
  EvaluationWeights weights = kBuiltInWeights;
  weights.BareEdges = -50;
  weights.InnerWellClear2 = -20;
  return weights;
}

}  // namespace zorvel::testing
