/*
 * Paints the edit mode screen from the editor's state in back-to-front order: black fill, wall
 * image, the grid's tiles, the palette, the current brush and the title. Palette entries are told
 * apart by their action: the clear-grid entry shows the clear button, and every other entry shows
 * its brush through DrawBrush, the same helper that draws the current brush at the brush display.
 */
#include "render/editor_screen.h"

#include <cstdint>

#include "field/playfield.h"
#include "field/screen_geometry.h"

namespace zorvel {
namespace {

void DrawPart(Canvas& canvas, ImageHandle image, const ImageRect& part, std::int32_t x, std::int32_t y) {
  canvas.DrawImagePart(x, y, part.X, part.Y, part.Width, part.Height, image, true);
}

// Tiles 1..8 from the block sheet, the eraser from the tool image; nothing for anything else.
void DrawBrush(Canvas& canvas, const ImageHandles& images, std::int32_t brush, std::int32_t x,
               std::int32_t y) {
  if (IsOccupied(brush)) DrawPart(canvas, images.EditBlockImage, TileRect(brush), x, y);
  if (brush == kEraserBrush) DrawPart(canvas, images.EditToolImage, kEraserRect, x, y);
}

}  // namespace

void DrawEditor(Canvas& canvas, const EditorState& editor, const ImageHandles& images) {
  canvas.DrawBox(0, 0, kScreenWidth, kScreenHeight, canvas.ColorFromRgb(0, 0, 0), true);
  canvas.DrawImage(kWallX, kWallY, images.EditWallImage, true);

  // Columns and rows are 1-based, matching EditorGrid's indexing and CellX/CellY; codes that are
  // not occupied draw nothing, so the wall shows through.
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    for (std::int32_t r = 1; r <= kRows; ++r) {
      const std::int32_t k = editor.EditorGrid[c][r];
      if (IsOccupied(k)) DrawPart(canvas, images.EditBlockImage, TileRect(k), CellX(c), CellY(r));
      canvas.SetDrawBrightness(255, 255, 255);
    }
  }

  for (const PaletteElement& element : kPalette) {
    if (element.Action == PaletteAction::ClearGrid) {
      DrawPart(canvas, images.EditToolImage, kClearButtonRect, element.Area.Left, element.Area.Top);
    } else {
      DrawBrush(canvas, images, element.Brush, element.Area.Left, element.Area.Top);
    }
  }
  DrawBrush(canvas, images, editor.EditBrush, kBrushDisplayX, kBrushDisplayY);

  canvas.DrawText(kCornerTextX, kCornerTextY, canvas.ColorFromRgb(255, 255, 255), "Edit Mode");
}

}  // namespace zorvel
