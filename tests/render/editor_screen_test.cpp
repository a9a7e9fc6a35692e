/*
 * Checks what DrawEditor sends to a recording canvas: one black backdrop box, one wall image, the
 * grid cells, a fixed palette, the brush at (330, 60) and the "Edit Mode" title. Parts are
 * compared as ordered lists, so the screen must draw grid cells first, then the palette, then the
 * brush. The last test loads the editor images with the tool image missing and checks that drawing
 * still goes on with the failed handle.
 */
#include "render/editor_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/edit_mode.h"
#include "field/edit_map.h"
#include "render/images.h"
#include "tests/render/recording_canvas.h"

namespace zorvel {
namespace {

using testing::CallKind;
using testing::PartAt;
using testing::RecordingCanvas;

// Every drawn image is compared against these handles by name; the wall check below expects 13,
// the third of them.
constexpr ImageHandles kImages{11, 12, 13, 14, 15};
constexpr testing::Brightness kFull{255, 255, 255};

PartAt Tile(int x, int y, std::int32_t k) {
  const ImageRect tile = TileRect(k);
  return {x, y, tile.X, tile.Y, 20, 20, kImages.EditBlockImage, kFull};
}
PartAt Eraser(int x, int y) {
  return {x, y, 0, 0, 20, 20, kImages.EditToolImage, kFull};
}
PartAt ClearButton() {
  // Wider than a tile: 40 by 20 taken from (20, 0) of the tool image, beside the eraser's 20 by 20
  // at (0, 0).
  return {360, 160, 20, 0, 40, 20, kImages.EditToolImage, kFull};
}

// The palette as the screen shows it, whatever the grid holds.
std::vector<PartAt> Palette() {
  // Two rows of four block tiles 30 pixels apart (codes 1 to 4 at y 100, 5 to 8 at y 130), then
  // the eraser and clear button at y 160, in the order the screen draws them.
  return {Tile(330, 100, 1), Tile(360, 100, 2), Tile(390, 100, 3), Tile(420, 100, 4), Tile(330, 130, 5),
          Tile(360, 130, 6), Tile(390, 130, 7), Tile(420, 130, 8), Eraser(330, 160),  ClearButton()};
}

TEST(EditorScreen, FreshEntryShowsEmptyGridPaletteAndBrush) {
  EditorState editor{};
  EnterEditMode(editor, EditMap{});
  RecordingCanvas canvas;
  DrawEditor(canvas, editor, kImages);

  const auto boxes = canvas.CallsOf(CallKind::DrawBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ((std::vector<int>{boxes[0].X, boxes[0].Y, boxes[0].Right, boxes[0].Bottom}),
            (std::vector<int>{0, 0, 640, 480}));
  EXPECT_EQ(boxes[0].Colour, RecordingCanvas::kBlack);

  const auto walls = canvas.CallsOf(CallKind::DrawImage);
  ASSERT_EQ(walls.size(), 1u);
  EXPECT_EQ((std::vector<int>{walls[0].X, walls[0].Y, walls[0].Image}), (std::vector<int>{100, 50, 13}));

  std::vector<PartAt> expected = Palette();
  // A fresh entry is expected to show brush 1 at (330, 60), drawn after the palette.
  expected.push_back(Tile(330, 60, 1));
  EXPECT_EQ(canvas.Parts(), expected);
  for (const auto& part : canvas.CallsOf(CallKind::DrawImagePart)) EXPECT_TRUE(part.Transparent);

  const auto texts = canvas.CallsOf(CallKind::DrawText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Text, "Edit Mode");
  EXPECT_EQ((std::vector<int>{texts[0].X, texts[0].Y}), (std::vector<int>{0, 0}));
  EXPECT_EQ(texts[0].Colour, RecordingCanvas::kWhite);
}

TEST(EditorScreen, GridCellsByCode) {
  struct Case {
    std::int32_t Column;
    std::int32_t Row;
    std::int32_t Code;
    int Tile;  // 0: nothing drawn
  };
  // In the editor grid only codes 1 to 8 draw, each with its own tile; 0, 9, 16 and values outside
  // that range draw nothing.
  const Case cases[] = {
      {1, 1, 1, 1}, {10, 15, 8, 8}, {3, 5, 4, 4},  {1, 20, 7, 7}, {5, 5, 0, 0},
      {5, 5, 9, 0}, {5, 5, 16, 0},  {5, 5, 99, 0}, {5, 5, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "code " << c.Code << " at " << c.Column << "," << c.Row);
    EditorState editor{};
    editor.EditBrush = 0;  // keeps the brush display out of the picture
    editor.EditorGrid[c.Column][c.Row] = c.Code;
    RecordingCanvas canvas;
    DrawEditor(canvas, editor, kImages);
    std::vector<PartAt> expected;
    // Column c and row r land at x = 20c + 90, y = 460 - 20r: column 1 row 1 at (110, 440), column
    // 10 row 15 at (290, 160).
    if (c.Tile != 0) expected.push_back(Tile(20 * c.Column + 90, 460 - 20 * c.Row, c.Tile));
    for (const PartAt& part : Palette()) expected.push_back(part);
    EXPECT_EQ(canvas.Parts(), expected);
  }
}

TEST(EditorScreen, BrushDisplay) {
  struct Case {
    std::int32_t Brush;
    std::vector<PartAt> Shown;
  };
  const Case cases[] = {
      {1, {Tile(330, 60, 1)}},
      {5, {Tile(330, 60, 5)}},
      {8, {Tile(330, 60, 8)}},
      {9, {Eraser(330, 60)}},
      {0, {}},
      {10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Brush);
    EditorState editor{};
    editor.EditBrush = c.Brush;
    RecordingCanvas canvas;
    DrawEditor(canvas, editor, kImages);
    EXPECT_EQ(canvas.PartsAt(330, 60), c.Shown);
  }
}

TEST(EditorScreen, MissingToolImageKeepsBlockTiles) {
  RecordingCanvas canvas;
  // Only the tool image fails, so the eight palette tiles keep a real block handle while the
  // eraser, clear button and brush carry the failed one.
  canvas.SetMissing("png/e.png");
  ImageHandles images{};
  LoadEditorImages(canvas, images);
  ASSERT_EQ(images.EditToolImage, kImageLoadFailed);
  EditorState editor{};
  editor.EditBrush = 9;
  // Drops the load calls so that only drawing calls are counted.
  canvas.ClearCalls();
  DrawEditor(canvas, editor, images);
  int blockTiles = 0;
  for (const PartAt& part : canvas.Parts()) {
    if (part.Image == images.EditBlockImage) ++blockTiles;
  }
  EXPECT_EQ(blockTiles, 8);
  EXPECT_EQ(canvas.PartsAt(330, 60).at(0).Image, kImageLoadFailed);
  EXPECT_TRUE(canvas.HasText("Edit Mode"));
}

}  // namespace
}  // namespace zorvel
