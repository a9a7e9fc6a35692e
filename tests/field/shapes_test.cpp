#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "base/assert.h"
#include "field/playfield.h"

namespace zorvel {
namespace {

using Cells = std::set<std::pair<int, int>>;

Cells AbsoluteCells(std::int32_t kind, std::int32_t rotation, std::int32_t column, std::int32_t row) {
  Cells cells;
  for (const CellOffset& cell : ShapeCells(kind, rotation).Cells) {
    cells.insert({column + cell.Dc, row + cell.Dr});
  }
  return cells;
}

TEST(ShapeTable, EveryShapeHasFourDistinctCellsInsideItsBox) {
  for (std::int32_t kind = 1; kind <= 7; ++kind) {
    for (std::int32_t rotation = 1; rotation <= 4; ++rotation) {
      const Cells cells = AbsoluteCells(kind, rotation, 0, 0);
      EXPECT_EQ(cells.size(), 4u) << kind << "/" << rotation;
      for (const auto& [dc, dr] : cells) {
        EXPECT_TRUE(dc >= 0 && dc <= 3 && dr <= 0 && dr >= -3) << kind << "/" << rotation;
      }
    }
  }
}

TEST(ShapeTable, OIsTheSameInEveryRotation) {
  for (std::int32_t rotation = 2; rotation <= 4; ++rotation) {
    EXPECT_EQ(AbsoluteCells(kO, rotation, 0, 0), AbsoluteCells(kO, 1, 0, 0));
  }
}

// Each rotation is the previous one turned a quarter clockwise inside the box (up to a shift for
// the 3x3 pieces, whose boxes turn about their centre).
TEST(ShapeTable, NextRotationIsAQuarterTurnClockwise) {
  for (std::int32_t kind : {kZ, kJ, kS, kT, kL, kI}) {
    const int size = kind == kI ? 4 : 3;
    for (std::int32_t rotation = 1; rotation <= 4; ++rotation) {
      Cells turned;
      for (const auto& [dc, dr] : AbsoluteCells(kind, rotation, 0, 0)) {
        // Box coordinates x = dc, y = -dr (downward); clockwise: (x, y) -> (size - 1 - y, x).
        const int x = dc, y = -dr;
        turned.insert({size - 1 - y, -x});
      }
      EXPECT_EQ(turned, AbsoluteCells(kind, rotation % 4 + 1, 0, 0)) << int(kind) << "/" << rotation;
    }
  }
}

TEST(ShapeTable, SpawnCells) {
  const std::vector<std::pair<std::int32_t, Cells>> cases = {
      {kZ, {{4, 20}, {5, 20}, {5, 19}, {6, 19}}}, {kJ, {{4, 20}, {4, 19}, {5, 19}, {6, 19}}},
      {kS, {{5, 20}, {6, 20}, {4, 19}, {5, 19}}}, {kT, {{5, 20}, {4, 19}, {5, 19}, {6, 19}}},
      {kO, {{5, 20}, {6, 20}, {5, 19}, {6, 19}}}, {kI, {{4, 20}, {5, 20}, {6, 20}, {7, 20}}},
      {kL, {{6, 20}, {4, 19}, {5, 19}, {6, 19}}},
  };
  for (const auto& [kind, cells] : cases) {
    EXPECT_EQ(AbsoluteCells(kind, 1, kSpawnColumn, SpawnRow(kind)), cells) << PieceLetter(kind);
  }
}

// A checked build stops at a kind or rotation outside the table instead of reading past it.
TEST(ShapeTableDeathTest, KindOrRotationOutsideTheTableStopsACheckedBuild) {
#if ZORVEL_ASSERTIONS_ON && GTEST_HAS_DEATH_TEST
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::pair<std::int32_t, std::int32_t> cases[] = {{kNoKind, 1}, {8, 1}, {kT, 0}, {kT, 5}};
  for (const auto& [kind, rotation] : cases) {
    EXPECT_DEATH(ShapeCells(kind, rotation), "assertion failed: (kind|rotation)") << kind << "/" << rotation;
  }
#else
  GTEST_SKIP() << "assertions are off in this build";
#endif
}

TEST(PieceLetters, RoundTripAndRejectUnknown) {
  for (std::int32_t kind = 1; kind <= 7; ++kind) {
    EXPECT_EQ(PieceKindFromLetter(PieceLetter(kind)), kind);
  }
  EXPECT_EQ(PieceKindFromLetter('t'), kT);
  EXPECT_EQ(PieceKindFromLetter('X'), kNoKind);
  EXPECT_EQ(PieceLetter(0), '?');
}

}  // namespace
}  // namespace zorvel
