// Edit mode: the editor's working grid, the brush, the palette and the mouse painting. No drawing
// here; render/editor_screen draws from the same palette table, both on the screen's geometry.
#pragma once

#include <cstdint>

#include "field/edit_map.h"
#include "field/screen_geometry.h"

namespace zorvel {

inline constexpr std::int32_t kEraserBrush = 9;  // EditBrush 1..8 paints that CellCode, 9 erases

struct EditorState {
  std::int32_t EditorGrid[kGridColumns]
                         [kGridRows];  // the Playfield's layout; only rows 1..15 are ever written
  std::int32_t EditBrush;              // 1..8 or kEraserBrush
};

// What a palette element does when clicked.
enum class PaletteAction : std::int32_t {
  SelectBrush,  // EditBrush = Brush
  ClearGrid,    // empties rows 1..15
};

struct PaletteElement {
  PaletteAction Action;
  std::int32_t Brush;  // 1..8 a tile, kEraserBrush the eraser; 0 for the clear button
  OpenRect Area;       // where its picture is drawn (top-left corner) and where a click hits
};

inline constexpr std::int32_t kPaletteSize = 10;

// Tiles 1..8, the eraser, then the clear button; the nine brush elements do not overlap.
inline constexpr PaletteElement kPalette[kPaletteSize] = {
    {PaletteAction::SelectBrush, 1, PaletteBrushRect(1)},
    {PaletteAction::SelectBrush, 2, PaletteBrushRect(2)},
    {PaletteAction::SelectBrush, 3, PaletteBrushRect(3)},
    {PaletteAction::SelectBrush, 4, PaletteBrushRect(4)},
    {PaletteAction::SelectBrush, 5, PaletteBrushRect(5)},
    {PaletteAction::SelectBrush, 6, PaletteBrushRect(6)},
    {PaletteAction::SelectBrush, 7, PaletteBrushRect(7)},
    {PaletteAction::SelectBrush, 8, PaletteBrushRect(8)},
    {PaletteAction::SelectBrush, kEraserBrush, PaletteBrushRect(kEraserBrush)},
    {PaletteAction::ClearGrid, 0, kClearButtonArea},
};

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
