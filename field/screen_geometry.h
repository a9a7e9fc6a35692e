// Where things are on the 640 x 480 screen, in its own pixels: the one place that drawing, mouse
// hit-testing, the platform's windows and the tests read them from. Depends on nothing of the
// project; it sits in the lowest core layer so the editor and the platform may include it too.
// A position is the top-left corner of what is drawn there; a text's corner is its first letter's.
//
// In order: the screen and its cells; the play screen's texts; the editor; the aids for watching
// (pause, a past piece, the last game's result); the AI's view and the reasons' panel; the help.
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

// The play screen's texts. "Ready" and "Go" lie over the cell area; "End" in the top-left corner.
inline constexpr std::int32_t kReadyTextX = 150;
inline constexpr std::int32_t kReadyTextY = 200;
inline constexpr std::int32_t kCornerTextX = 0;
inline constexpr std::int32_t kCornerTextY = 0;
// The left column: a label and its count for each size of clear, largest first, then "Speed",
// "Press" with their values beside them, the look-ahead text and, at the bottom, PieceCount.
inline constexpr std::int32_t kLabelX = 0;
inline constexpr std::int32_t kLabelValueX = 60;
// The label of clears of `rows` rows (1..4) and its count below it.
constexpr std::int32_t ClearLabelY(std::int32_t rows) {
  return 80 + 70 * (4 - rows);
}
constexpr std::int32_t ClearCountY(std::int32_t rows) {
  return ClearLabelY(rows) + 30;
}
inline constexpr std::int32_t kSpeedY = 365;
inline constexpr std::int32_t kPressY = 395;
inline constexpr std::int32_t kLookAheadY = 420;
inline constexpr std::int32_t kPieceCountY = 450;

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

// The aids for watching. "Pause" goes over the cell area below "Ready" and "Go", and the number of
// a past piece shown ("Piece N") below it.
inline constexpr std::int32_t kPauseTextX = kReadyTextX;
inline constexpr std::int32_t kPauseTextY = 230;
inline constexpr std::int32_t kLookBackTextY = 255;
// Each on a dark band across the cell area, from kOverlayBandAbove pixels above the text, so that
// it reads over any cells.
inline constexpr std::int32_t kOverlayBandAbove = 3;
inline constexpr std::int32_t kOverlayBandHeight = 24;
// The last game's result on the title: right of the wall, where the previews are drawn during a
// game, a line every kResultLineHeight pixels.
inline constexpr std::int32_t kResultX = 360;
inline constexpr std::int32_t kResultY = 60;
inline constexpr std::int32_t kResultLineHeight = 25;

// The AI's view: two text lines above the wall, right of where "End" goes.
inline constexpr std::int32_t kAiViewTextX = 110;
inline constexpr std::int32_t kAiViewChosenY = 4;
inline constexpr std::int32_t kAiViewAlternativesY = 26;
// The reasons' panel: from kAiReasonsLeft and kAiReasonsTop to the screen's right edge and as far
// down as its lines go, kAiReasonsInset pixels above the first and below the last; a line every
// kAiReasonsLineHeight pixels, a column each for the term's name and the two values.
inline constexpr std::int32_t kAiReasonsLeft = 330;
inline constexpr std::int32_t kAiReasonsTop = 170;
inline constexpr std::int32_t kAiReasonsInset = 4;
inline constexpr std::int32_t kAiReasonsLineHeight = 18;
inline constexpr std::int32_t kAiReasonsNameX = kAiReasonsLeft + 6;
inline constexpr std::int32_t kAiReasonsChosenX = 486;
inline constexpr std::int32_t kAiReasonsOtherX = 566;

// The help covers the whole screen inside a kHelpEdge pixels wide edge: a heading at kHelpHeadingX,
// then its lines in two columns, the key or label and what it means, from kHelpFirstLineY down to
// at most kHelpLastLineY (a line's text reaches 17 px below its top). The lines stand as far apart
// as fits, kHelpRoomyLineHeight at most and never closer than kHelpTightLineHeight, so that the
// 16 px text still reads when the lists grow.
inline constexpr std::int32_t kHelpEdge = 2;
inline constexpr std::int32_t kHelpHeadingX = 14;
inline constexpr std::int32_t kHelpNameX = 24;
inline constexpr std::int32_t kHelpMeaningX = 210;
inline constexpr std::int32_t kHelpFirstLineY = 8;
inline constexpr std::int32_t kHelpLastLineY = 452;
inline constexpr std::int32_t kHelpRoomyLineHeight = 20;
inline constexpr std::int32_t kHelpTightLineHeight = 17;

}  // namespace zorvel
