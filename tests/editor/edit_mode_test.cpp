/*
 * Drives the layout editor through ApplyEditorMouse, EditModeInput, EnterEditMode and
 * CopyGridToEditMap. A click picks a palette tile or the eraser, presses the clear button, or
 * paints one cell of the 10 by 15 layout. Each table case starts from a known state, builds the
 * expected state by hand and compares the brush and the whole grid. A paint that would complete a
 * row is refused. Entering copies the EditMap in, and copying back keeps values the editor never
 * touched.
 */
#include "editor/edit_mode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "field/edit_map.h"

namespace zorvel {
namespace {

bool SameGrid(const EditorState& a, const EditorState& b) {
  // Compares the whole array byte for byte, including index 0 and the rows above the layout, so a
  // write anywhere in the grid is caught.
  return std::memcmp(a.EditorGrid, b.EditorGrid, sizeof a.EditorGrid) == 0;
}

// A grid with something in it, so that clicks that change nothing show it.
EditorState SampleEditor(std::int32_t brush) {
  // Value-initialised, so every cell other than the two set below starts at 0.
  EditorState editor{};
  editor.EditBrush = brush;
  editor.EditorGrid[5][5] = 4;
  editor.EditorGrid[1][1] = 2;
  return editor;
}

TEST(EditMode, ApplyEditorMouse) {
  struct Cell {
    std::int32_t Column;  // 0: no cell changes
    std::int32_t Row;
    std::int32_t Value;
  };
  struct Case {
    const char* Name;
    std::int32_t Brush;
    int X;
    int Y;
    std::int32_t ExpectedBrush;
    Cell Changed;
  };
  const Case cases[] = {
      {"tile 1", 5, 340, 110, 1, {}},
      {"tile 1 just inside its corner", 5, 331, 101, 1, {}},
      {"tile 1 just inside its far corner", 5, 349, 119, 1, {}},
      {"tile 1 left edge", 5, 330, 110, 5, {}},
      {"tile 1 top edge", 5, 340, 100, 5, {}},
      {"tile 1 right edge", 5, 350, 110, 5, {}},
      {"tile 2", 1, 370, 110, 2, {}},
      {"tile 3", 1, 400, 110, 3, {}},
      {"tile 4", 1, 430, 110, 4, {}},
      {"tile 5", 1, 340, 140, 5, {}},
      {"tile 6", 1, 370, 140, 6, {}},
      {"tile 7", 1, 400, 140, 7, {}},
      {"tile 8", 1, 430, 140, 8, {}},
      {"eraser", 1, 340, 170, 9, {}},
      {"gap between tiles", 1, 355, 110, 1, {}},
      {"brush display is no button", 3, 340, 70, 3, {}},
      {"paint bottom-left cell", 3, 120, 450, 3, {1, 1, 3}},
      {"paint top-right of the layout", 6, 300, 170, 6, {10, 15, 6}},
      {"paint grey", 8, 200, 370, 8, {5, 5, 8}},
      {"left pixel column of column 1", 3, 110, 450, 3, {}},
      {"top pixel row of row 1", 3, 120, 440, 3, {}},
      {"row 16", 3, 200, 150, 3, {}},
      {"row 20", 3, 200, 70, 3, {}},
      {"eraser empties a block", 9, 200, 370, 9, {5, 5, 0}},
      {"left of the grid", 3, 100, 450, 3, {}},
      {"far outside", 3, -5000, 99999, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EditorState editor = SampleEditor(c.Brush);
    EditorState expected = editor;
    expected.EditBrush = c.ExpectedBrush;
    // EditorGrid is indexed [column][row]. A grid cell's centre is at x = 20 * column + 100, y =
    // 470 - 20 * row. For "paint grey", (200, 370) gives column 5, row 5.
    if (c.Changed.Column != 0) expected.EditorGrid[c.Changed.Column][c.Changed.Row] = c.Changed.Value;
    ApplyEditorMouse(editor, c.X, c.Y);
    EXPECT_EQ(editor.EditBrush, expected.EditBrush);
    EXPECT_TRUE(SameGrid(editor, expected));
  }
}

TEST(EditMode, NoRowIsEverFull) {
  struct Case {
    const char* Name;
    std::int32_t Row[11];  // columns 1..10
    std::int32_t PaintColumn;
    std::int32_t Brush;
    std::int32_t Expected;  // the painted cell afterwards
  };
  const Case cases[] = {
      {"tenth block refused", {0, 1, 2, 3, 4, 5, 6, 7, 8, 1, 0}, 10, 3, 0},
      {"ninth block taken", {0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0}, 9, 3, 3},
      {"full row from a file emptied by a paint", {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 4, 2, 0},
      {"foreign positive value counts as a block", {0, 99, 2, 3, 4, 5, 6, 7, 8, 1, 0}, 10, 3, 0},
      {"negative value is no block", {0, -7, 2, 3, 4, 5, 6, 7, 8, 1, 0}, 10, 3, 3},
      {"eraser on a full row", {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 4, 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EditorState editor{};
    editor.EditBrush = c.Brush;
    const std::int32_t row = 7;
    // Index 0 of Row is unused, so Row[col] lines up with the grid column.
    for (std::int32_t col = 1; col <= 10; ++col) editor.EditorGrid[col][row] = c.Row[col];
    // Row 7 puts the click at y = 470 - 140 = 330. Column 10 gives x = 300.
    ApplyEditorMouse(editor, 20 * c.PaintColumn + 100, 470 - 20 * row);
    EXPECT_EQ(editor.EditorGrid[c.PaintColumn][row], c.Expected);
    for (std::int32_t col = 1; col <= 10; ++col) {
      if (col == c.PaintColumn) continue;
      EXPECT_EQ(editor.EditorGrid[col][row], c.Row[col]) << "column " << col;
    }
  }
}

TEST(EditMode, PaintingNineCellsOfARow) {
  EditorState editor{};
  editor.EditBrush = 1;
  for (std::int32_t c = 1; c <= 10; ++c) {
    ApplyEditorMouse(editor, 20 * c + 100, 470 - 20 * 3);
    // Cycles the brush 1, 2, ..., 8, 1, so only tile brushes are used. The tenth paint would fill
    // the row and must be refused.
    editor.EditBrush = 1 + (editor.EditBrush % 8);
  }
  for (std::int32_t c = 1; c <= 9; ++c) EXPECT_GT(editor.EditorGrid[c][3], 0) << c;
  EXPECT_EQ(editor.EditorGrid[10][3], 0);
}

TEST(EditMode, ClearButtonEmptiesTheLayoutOnly) {
  for (const int x : {361, 380, 399}) {
    EditorState editor{};
    editor.EditBrush = 6;
    for (std::int32_t c = 1; c <= 10; ++c) {
      // Every layout cell is set to its row number, so each is nonzero and a cleared cell shows as
      // 0.
      for (std::int32_t r = 1; r <= 24; ++r) editor.EditorGrid[c][r] = r;
    }
    ApplyEditorMouse(editor, x, 170);
    EXPECT_EQ(editor.EditBrush, 6);
    for (std::int32_t c = 1; c <= 10; ++c) {
      for (std::int32_t r = 1; r <= 15; ++r) EXPECT_EQ(editor.EditorGrid[c][r], 0);
      EXPECT_EQ(editor.EditorGrid[c][16], 16) << "rows above the layout are not the clear button's";
    }
  }
  // x = 360 and x = 400 are the button's edges and must change nothing.
  for (const int x : {360, 400}) {
    EditorState editor = SampleEditor(6);
    const EditorState before = editor;
    ApplyEditorMouse(editor, x, 170);
    EXPECT_TRUE(SameGrid(editor, before)) << "edge x " << x;
  }
}

TEST(EditMode, InputPaintsOnlyWithTheLeftButton) {
  struct Case {
    int Buttons;
    bool Paints;
  };
  // Buttons is a bit mask, and only masks with bit 0 set (1, 3, 7) paint.
  const Case cases[] = {{0, false}, {1, true}, {2, false}, {3, true}, {4, false}, {7, true}};
  for (const Case& c : cases) {
    EditorState editor{};
    editor.EditBrush = 5;
    EditModeInput(editor, c.Buttons, 120, 450);
    EXPECT_EQ(editor.EditorGrid[1][1], c.Paints ? 5 : 0) << "buttons " << c.Buttons;
  }
}

TEST(EditMode, EnterAndCopyBack) {
  EditMap map{};
  for (std::int32_t c = 1; c <= 10; ++c) {
    // Gives the map varied values. Row 15 still has empty cells, e.g. column 3: (21 + 15) % 9 = 0,
    // so the paint below is not refused as a full row.
    for (std::int32_t r = 1; r <= 15; ++r) map.Cells[c][r] = (c * 7 + r) % 9;
  }
  map.Cells[2][3] = 99;
  map.Cells[4][15] = -7;

  EditorState editor{};
  editor.EditBrush = 9;
  editor.EditorGrid[3][18] = 5;  // rows above the layout keep what they had
  EnterEditMode(editor, map);
  EXPECT_EQ(editor.EditBrush, 1);
  for (std::int32_t c = 1; c <= 10; ++c) {
    for (std::int32_t r = 1; r <= 15; ++r) EXPECT_EQ(editor.EditorGrid[c][r], map.Cells[c][r]);
  }
  EXPECT_EQ(editor.EditorGrid[3][18], 5);

  // Foreign values go back unchanged; painted ones change; index 0 stays the EditMap's own.
  editor.EditBrush = 8;
  // Clicks column 6, row 15: x = 120 + 100 = 220, y = 470 - 300 = 170.
  ApplyEditorMouse(editor, 20 * 6 + 100, 470 - 20 * 15);
  EditMap out{};
  out.Cells[0][0] = 42;
  CopyGridToEditMap(editor, out);
  EXPECT_EQ(out.Cells[2][3], 99);
  EXPECT_EQ(out.Cells[4][15], -7);
  EXPECT_EQ(out.Cells[6][15], 8);
  EXPECT_EQ(out.Cells[0][0], 42);
  EXPECT_EQ(out.Cells[1][1], map.Cells[1][1]);
}

}  // namespace
}  // namespace zorvel
