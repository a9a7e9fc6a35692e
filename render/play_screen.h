// The play screen, which is also the title screen: background, previews, cells and texts.
#pragma once

#include <cstdint>

#include "flow/game.h"
#include "platform/canvas.h"
#include "render/images.h"

namespace zorvel {

// Top-left corner of Playfield cell (column, row); also the editor grid's geometry.
constexpr std::int32_t CellX(std::int32_t column) {
  return 20 * column + 90;
}
constexpr std::int32_t CellY(std::int32_t row) {
  return 460 - 20 * row;
}

// Both screens' background image goes here, ten pixels left of and above the cell area.
inline constexpr std::int32_t kWallX = 100;
inline constexpr std::int32_t kWallY = 50;

// The brightness (v, v, v) of highlighted cells during LockDelay and Clear, 0..255.
std::int32_t HighlightBrightness(const Game& game);

// Draws the whole screen; reads the game and changes none of it. Allocates nothing.
void DrawPlayScreen(Canvas& canvas, const Game& game, const ImageHandles& images);

// Cells of columns 1..10, rows 1..20; highlighted codes lit by HighlightBrightness. Leaves the
// brightness at full.
void DrawPlayfieldCells(Canvas& canvas, const Game& game, const ImageHandles& images);

// Queue slots 1..7 in a column at x 360, slots 8..14 at x 480, 60 pixels apart.
void DrawPreviews(Canvas& canvas, const Game& game, const ImageHandles& images);

// The top two rows of the kind's spawn orientation, top-left at (x, y); nothing outside 1..7.
void DrawPreviewPiece(Canvas& canvas, const ImageHandles& images, std::int32_t kind, std::int32_t x,
                      std::int32_t y);

}  // namespace zorvel
