/*
 * Mouse editing of the editor's grid: a left click picks a palette brush, paints the cell under it
 * or empties rows 1..15, and the two copies move that area between the grid and an EditMap
 * unchanged.
 */
#include "editor/edit_mode.h"

#include "field/playfield.h"

namespace zorvel {
namespace {

void PaintCell(EditorState& editor, std::int32_t c, std::int32_t r) {
  // The row is counted after painting, and if every column then holds a block the painted cell is
  // set back to 0: nine blocks plus a tenth reverts that tenth, and a row already full from a map
  // file loses the clicked cell.
  editor.EditorGrid[c][r] = editor.EditBrush == kEraserBrush ? 0 : editor.EditBrush;
  // Any positive value counts as a block, also the foreign values a map file may bring.
  std::int32_t blocks = 0;
  for (std::int32_t column = 1; column <= kColumns; ++column) {
    if (editor.EditorGrid[column][r] > 0) ++blocks;
  }
  if (blocks == kColumns) editor.EditorGrid[c][r] = 0;
}

void ClearGrid(EditorState& editor) {
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    for (std::int32_t r = 1; r <= kEditMapRows; ++r) editor.EditorGrid[c][r] = 0;
  }
}

}  // namespace

void EnterEditMode(EditorState& editor, const EditMap& editMap) {
  editor.EditBrush = 1;
  CopyEditMapToGrid(editor, editMap);
}

void EditModeInput(EditorState& editor, int buttons, int x, int y) {
  if ((buttons & 1) != 0) ApplyEditorMouse(editor, x, y);
}

void ApplyEditorMouse(EditorState& editor, int x, int y) {
  for (const PaletteElement& element : kPalette) {
    if (element.Action == PaletteAction::SelectBrush && Hits(element.Area, x, y)) {
      editor.EditBrush = element.Brush;
    }
  }
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    for (std::int32_t r = 1; r <= kEditMapRows; ++r) {
      // Every cell is tested, so if hit areas overlap, each hit cell is painted.
      if (Hits(GridCellHit(c, r), x, y)) PaintCell(editor, c, r);
    }
  }
  for (const PaletteElement& element : kPalette) {
    if (element.Action == PaletteAction::ClearGrid && Hits(element.Area, x, y)) ClearGrid(editor);
  }
}

void CopyEditMapToGrid(EditorState& editor, const EditMap& editMap) {
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    for (std::int32_t r = 1; r <= kEditMapRows; ++r) editor.EditorGrid[c][r] = editMap.Cells[c][r];
  }
}

void CopyGridToEditMap(const EditorState& editor, EditMap& editMap) {
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    for (std::int32_t r = 1; r <= kEditMapRows; ++r) editMap.Cells[c][r] = editor.EditorGrid[c][r];
  }
}

}  // namespace zorvel
