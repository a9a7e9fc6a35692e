// The play screen, which is also the title screen: background, previews, cells and texts.
#pragma once

#include <cstdint>

#include "field/screen_geometry.h"
#include "flow/game.h"
#include "platform/canvas.h"
#include "render/images.h"

namespace zorvel {

// The brightness (v, v, v) of highlighted cells during LockDelay and Clear, 0..255.
std::int32_t HighlightBrightness(const Game& game);

// The label of clears of `rows` rows, 1..4: "single", "double", "triple", "zorvel".
const char* ClearLabel(std::int32_t rows);

// Draws the whole screen; reads the game and changes none of it. Allocates nothing.
void DrawPlayScreen(Canvas& canvas, const Game& game, const ImageHandles& images);

// Cells of columns 1..10, rows 1..20; highlighted codes lit by HighlightBrightness. Leaves the
// brightness at full.
void DrawPlayfieldCells(Canvas& canvas, const Game& game, const ImageHandles& images);

// Queue slots 1..14 at their preview places.
void DrawPreviews(Canvas& canvas, const Game& game, const ImageHandles& images);

// The top two rows of the kind's spawn orientation, top-left at (x, y); nothing outside 1..7.
void DrawPreviewPiece(Canvas& canvas, const ImageHandles& images, std::int32_t kind, std::int32_t x,
                      std::int32_t y);

}  // namespace zorvel
