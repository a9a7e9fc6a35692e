// Edit mode: the editor's working grid, the brush, the palette layout and the mouse painting.
// No drawing here; render/editor_screen draws from the same palette table.
#pragma once

#include <cstdint>

#include "editor/edit_map.h"

namespace zorvel {

inline constexpr std::int32_t kEraserBrush = 9;  // EditBrush 1..8 paints that CellCode, 9 erases

struct EditorState {
  std::int32_t EditorGrid[11][25];  // the Playfield's layout; only rows 1..15 are ever written
  std::int32_t EditBrush;           // 1..8 or kEraserBrush
};

// What a palette element does when clicked.
enum class PaletteAction : std::int32_t {
  SelectBrush,  // EditBrush = Brush
  ClearGrid,    // empties rows 1..15
};

// Screen rectangle hit only strictly inside: Left < x < Right and Top < y < Bottom, so its own top
// pixel row and left pixel column never hit.
struct OpenRect {
  std::int32_t Left;
  std::int32_t Top;
  std::int32_t Right;
  std::int32_t Bottom;
};

constexpr bool Hits(const OpenRect& rect, std::int32_t x, std::int32_t y) {
  return rect.Left < x && x < rect.Right && rect.Top < y && y < rect.Bottom;
}

struct PaletteElement {
  PaletteAction Action;
  std::int32_t Brush;  // 1..8 a tile, kEraserBrush the eraser; 0 for the clear button
  std::int32_t DrawX;  // top-left corner of its picture
  std::int32_t DrawY;
  OpenRect Hit;
};

inline constexpr std::int32_t kPaletteSize = 10;

// Tiles 1..8, the eraser, then the clear button; the nine brush elements do not overlap.
inline constexpr PaletteElement kPalette[kPaletteSize] = {
    {PaletteAction::SelectBrush, 1, 330, 100, {330, 100, 350, 120}},
    {PaletteAction::SelectBrush, 2, 360, 100, {360, 100, 380, 120}},
    {PaletteAction::SelectBrush, 3, 390, 100, {390, 100, 410, 120}},
    {PaletteAction::SelectBrush, 4, 420, 100, {420, 100, 440, 120}},
    {PaletteAction::SelectBrush, 5, 330, 130, {330, 130, 350, 150}},
    {PaletteAction::SelectBrush, 6, 360, 130, {360, 130, 380, 150}},
    {PaletteAction::SelectBrush, 7, 390, 130, {390, 130, 410, 150}},
    {PaletteAction::SelectBrush, 8, 420, 130, {420, 130, 440, 150}},
    {PaletteAction::SelectBrush, kEraserBrush, 330, 160, {330, 160, 350, 180}},
    {PaletteAction::ClearGrid, 0, 360, 160, {360, 160, 400, 180}},
};

// The selected tool is shown here; it has no hit rectangle.
inline constexpr std::int32_t kBrushDisplayX = 330;
inline constexpr std::int32_t kBrushDisplayY = 60;

// Hit rectangle of grid cell (column 1..10, row 1..15); rows above 15 have none.
constexpr OpenRect GridCellHit(std::int32_t column, std::int32_t row) {
  return OpenRect{20 * column + 90, 460 - 20 * row, 20 * column + 110, 480 - 20 * row};
}

// EditBrush = 1, then the EditMap's rows 1..15 into the grid.
void EnterEditMode(EditorState& editor, const EditMap& editMap);

// Paints at (x, y) while bit 0 (the left button) of `buttons` is set; other buttons do nothing.
void EditModeInput(EditorState& editor, int buttons, int x, int y);

// Palette, then grid, then clear button, at screen position (x, y). A paint that would fill a row
// leaves the painted cell empty, so no layout row is ever full.
void ApplyEditorMouse(EditorState& editor, int x, int y);

// Columns 1..10, rows 1..15, unchanged in both directions.
void CopyEditMapToGrid(EditorState& editor, const EditMap& editMap);
void CopyGridToEditMap(const EditorState& editor, EditMap& editMap);

}  // namespace zorvel
