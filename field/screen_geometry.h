// Where things are on the 640 x 480 screen, in its own pixels: the one place that drawing, mouse
// hit-testing, the platform's windows and the tests read them from. Depends on nothing of the
// project; it sits in the lowest core layer so the editor and the platform may include it too.
#pragma once

#include <cstdint>

namespace zorvel {

inline constexpr std::int32_t kScreenWidth = 640;
inline constexpr std::int32_t kScreenHeight = 480;

// Playfield cells and the editor's grid cells are squares of this size.
inline constexpr std::int32_t kCellSize = 20;

// Top-left corner of Playfield cell (column, row), row 1 at the bottom; also the editor's grid.
constexpr std::int32_t CellX(std::int32_t column) {
  return kCellSize * column + 90;
}
constexpr std::int32_t CellY(std::int32_t row) {
  return kScreenHeight - kCellSize - kCellSize * row;
}

// The play-area column (1..10) under the pixel (x, y), or 0 where (x, y) is not on the cells of
// rows 1..20.
constexpr std::int32_t PlayColumnAt(std::int32_t x, std::int32_t y) {
  const bool inside =
      x >= CellX(1) && x < CellX(10) + kCellSize && y >= CellY(20) && y < CellY(1) + kCellSize;
  return inside ? (x - CellX(0)) / kCellSize : 0;
}

// Both screens' background image goes here, ten pixels left of and above the cell area.
inline constexpr std::int32_t kWallX = 100;
inline constexpr std::int32_t kWallY = 50;

// Top-left corner of queue slot 1..14's preview: slots 1..7 in one column, 8..14 in the next,
// 60 pixels apart.
constexpr std::int32_t PreviewX(std::int32_t slot) {
  return slot <= 7 ? 360 : 480;
}
constexpr std::int32_t PreviewY(std::int32_t slot) {
  return 60 * (slot <= 7 ? slot : slot - 7);
}

// A rectangle hit only strictly inside: Left < x < Right and Top < y < Bottom, so its own top
// pixel row and left pixel column never hit. Drawn with its top-left corner at (Left, Top).
struct OpenRect {
  std::int32_t Left;
  std::int32_t Top;
  std::int32_t Right;
  std::int32_t Bottom;
};

constexpr bool Hits(const OpenRect& rect, std::int32_t x, std::int32_t y) {
  return rect.Left < x && x < rect.Right && rect.Top < y && y < rect.Bottom;
}

// Hit rectangle of a cell of the editor's grid: the cell's own square.
constexpr OpenRect GridCellHit(std::int32_t column, std::int32_t row) {
  return OpenRect{CellX(column), CellY(row), CellX(column) + kCellSize, CellY(row) + kCellSize};
}

// The editor's palette: the tiles of brushes 1..8 in two rows of four, the eraser (brush 9) below
// the first, and the clear button beside it.
constexpr OpenRect PaletteBrushRect(std::int32_t brush) {
  const std::int32_t x = 330 + 30 * ((brush - 1) % 4);
  const std::int32_t y = 100 + 30 * ((brush - 1) / 4);
  return OpenRect{x, y, x + kCellSize, y + kCellSize};
}
inline constexpr OpenRect kClearButtonArea{360, 160, 400, 180};

// The selected brush is shown here; it has no hit rectangle.
inline constexpr std::int32_t kBrushDisplayX = 330;
inline constexpr std::int32_t kBrushDisplayY = 60;

}  // namespace zorvel
