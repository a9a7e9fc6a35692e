/*
 * Drives DrawPlayScreen and its parts (DrawPreviews, DrawPreviewPiece, DrawPlayfieldCells) against
 * a recording canvas, starting each case from a game reset to its title state and changing only
 * the fields under test. Texts are compared by place, and parts by target corner, source
 * rectangle, image and the brightness in force when drawn. The cases pin down the layout, which
 * cell codes draw which tile, how highlighted cells dim in lock delay and clear, that images which
 * failed to load are still passed through, and that a full draw allocates nothing. The last test
 * checks image load order and the tile sheet rectangles.
 */
#include "render/play_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "field/edit_map.h"
#include "flow/game.h"
#include "flow/settings.h"
#include "render/images.h"
#include "tests/render/recording_canvas.h"
#include "tests/support/alloc_counter.h"

namespace zorvel {
namespace {

using testing::Brightness;
using testing::CallKind;
using testing::PartAt;
using testing::RecordingCanvas;
using testing::TextAt;

constexpr ImageHandles kImages{11, 12, 13, 14, 15};
constexpr Brightness kFull{255, 255, 255};

// The game as the title screen shows it: reset from the start settings and an empty layout.
Game TitleGame() {
  Game game{};
  GameSettings settings = kStartSettings;
  PanelRequests requests{};
  const EditMap editMap{};
  ResetGame(game, settings, requests, editMap);
  return game;
}

std::vector<TextAt> DrawTexts(const Game& game) {
  RecordingCanvas canvas;
  DrawPlayScreen(canvas, game, kImages);
  return canvas.Texts();
}

TEST(PlayScreen, TitleScreenDrawsBackgroundAndTextsOnly) {
  RecordingCanvas canvas;
  DrawPlayScreen(canvas, TitleGame(), kImages);

  const auto boxes = canvas.CallsOf(CallKind::DrawBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ((std::vector<int>{boxes[0].X, boxes[0].Y, boxes[0].Right, boxes[0].Bottom}),
            (std::vector<int>{0, 0, 640, 480}));
  EXPECT_EQ(boxes[0].Colour, RecordingCanvas::kBlack);
  EXPECT_TRUE(boxes[0].Filled);

  const auto walls = canvas.CallsOf(CallKind::DrawImage);
  ASSERT_EQ(walls.size(), 1u);
  EXPECT_EQ(walls[0].X, 100);
  EXPECT_EQ(walls[0].Y, 50);
  EXPECT_EQ(walls[0].Image, kImages.PlayWallImage);
  EXPECT_TRUE(walls[0].Transparent);

  EXPECT_TRUE(canvas.Parts().empty()) << "empty queue and field draw no tiles";

  // Each clear count sits 30 pixels below its label: Counts[4] to Counts[1] at y 110, 180, 250 and
  // 320, under "zorvel", "triple", "double" and "single"; values beside "Speed" and "Press" sit at
  // x 60.
  const std::vector<TextAt> expected = {
      {0, 110, "0"},      {0, 180, "0"},      {0, 250, "0"},          {0, 320, "0"},     {0, 80, "zorvel"},
      {0, 150, "triple"}, {0, 220, "double"}, {0, 290, "single"},     {0, 365, "Speed"}, {60, 365, "10"},
      {0, 395, "Press"},  {60, 395, "OFF"},   {0, 420, "see Next 1"},
  };
  EXPECT_EQ(canvas.Texts(), expected);
  for (const auto& text : canvas.CallsOf(CallKind::DrawText)) EXPECT_EQ(text.Colour, RecordingCanvas::kWhite);
  // Nothing is dimmed on the title screen, so the brightness is still full after drawing.
  EXPECT_EQ(canvas.CurrentBrightness(), kFull);
}

TEST(PlayScreen, PhaseTexts) {
  struct Case {
    PlayPhase Phase;
    std::int32_t ReadyCounter;
    std::vector<std::string> AtCentre;  // (150, 200)
    std::vector<std::string> AtTop;     // (0, 0)
    std::vector<std::string> AtBottom;  // (0, 450): PieceCount
  };
  // Ready shows nothing at counter 0, "Ready" from 1 to 29 and "Go" from 30 on; only outside Ready
  // is the piece count drawn at (0, 450), and game over adds "End" at the top.
  const Case cases[] = {
      {PlayPhase::Ready, 0, {}, {}, {}},         {PlayPhase::Ready, 1, {"Ready"}, {}, {}},
      {PlayPhase::Ready, 29, {"Ready"}, {}, {}}, {PlayPhase::Ready, 30, {"Go"}, {}, {}},
      {PlayPhase::Ready, 61, {"Go"}, {}, {}},    {PlayPhase::Spawn, 61, {}, {}, {"37"}},
      {PlayPhase::Fall, 61, {}, {}, {"37"}},     {PlayPhase::LockDelay, 61, {}, {}, {"37"}},
      {PlayPhase::Clear, 61, {}, {}, {"37"}},    {PlayPhase::GameOver, 61, {}, {"End"}, {"37"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "phase " << static_cast<int>(c.Phase) << " counter " << c.ReadyCounter);
    Game game = TitleGame();
    game.Phase = c.Phase;
    game.ReadyCounter = c.ReadyCounter;
    game.PieceCount = 37;
    RecordingCanvas canvas;
    DrawPlayScreen(canvas, game, kImages);
    EXPECT_EQ(canvas.TextsAt(150, 200), c.AtCentre);
    EXPECT_EQ(canvas.TextsAt(0, 0), c.AtTop);
    EXPECT_EQ(canvas.TextsAt(0, 450), c.AtBottom);
  }
}

TEST(PlayScreen, NumberAndSettingTexts) {
  struct Case {
    const char* Name;
    ValuesInForce InForce;
    std::vector<TextAt> Expected;  // every text right of or below "Speed"
  };
  // ValuesInForce is filled by position: the first value is printed at (60, 365); a second of 55
  // prints OFF while 50 and 5 print themselves; a third of 3 drops the "see Next" line; a fourth
  // of 0 leaves only the first value.
  const Case cases[] = {
      {"start",
       {10, 55, 1, 1},
       {{60, 365, "10"}, {0, 395, "Press"}, {60, 395, "OFF"}, {0, 420, "see Next 1"}}},
      {"garbage 50",
       {60, 50, 2, 1},
       {{60, 365, "60"}, {0, 395, "Press"}, {60, 395, "50"}, {0, 420, "see Next 2"}}},
      {"garbage 5",
       {1, 5, 1, 1},
       {{60, 365, "1"}, {0, 395, "Press"}, {60, 395, "5"}, {0, 420, "see Next 1"}}},
      {"look-ahead 3", {10, 55, 3, 1}, {{60, 365, "10"}, {0, 395, "Press"}, {60, 395, "OFF"}}},
      {"AI control off", {10, 55, 1, 0}, {{60, 365, "10"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Game game = TitleGame();
    game.InForce = c.InForce;
    std::vector<TextAt> below;
    for (const TextAt& text : DrawTexts(game)) {
      // Keeps the texts right of "Speed" on its row and everything below it, leaving the counts
      // and labels out.
      if (text.Y > 365 || (text.Y == 365 && text.X > 0)) below.push_back(text);
    }
    EXPECT_EQ(below, c.Expected);
  }
}

TEST(PlayScreen, CountsAreFormattedInFull) {
  Game game = TitleGame();
  game.Phase = PlayPhase::Fall;
  game.PieceCount = 2147483647;
  game.Clears.Counts[1] = 11;
  game.Clears.Counts[2] = 1000000000;
  // The most negative int must print with its sign and all ten digits, as INT_MAX must for the
  // piece count.
  game.Clears.Counts[3] = -2147483647 - 1;
  game.Clears.Counts[4] = 44;
  RecordingCanvas canvas;
  DrawPlayScreen(canvas, game, kImages);
  EXPECT_EQ(canvas.TextsAt(0, 450), std::vector<std::string>{"2147483647"});
  EXPECT_EQ(canvas.TextsAt(0, 320), std::vector<std::string>{"11"});
  EXPECT_EQ(canvas.TextsAt(0, 250), std::vector<std::string>{"1000000000"});
  EXPECT_EQ(canvas.TextsAt(0, 180), std::vector<std::string>{"-2147483648"});
  EXPECT_EQ(canvas.TextsAt(0, 110), std::vector<std::string>{"44"});
}

// The four tile corners of a preview, from the drawn parts, all with the kind's tile.
std::vector<std::vector<int>> PreviewCells(const RecordingCanvas& canvas, std::int32_t kind) {
  std::vector<std::vector<int>> cells;
  const ImageRect tile = TileRect(kind);
  for (const PartAt& part : canvas.Parts()) {
    // Non-fatal checks: a wrong part is reported here and its corner is still returned, so the
    // case's corner comparison fails too.
    EXPECT_EQ((std::vector<int>{part.SrcX, part.SrcY, part.Width, part.Height}),
              (std::vector<int>{tile.X, tile.Y, 20, 20}));
    EXPECT_EQ(part.Image, kImages.PlayBlockImage);
    EXPECT_EQ(part.InForce, kFull);
    cells.push_back({part.X, part.Y});
  }
  return cells;
}

TEST(PlayScreen, PreviewPatternPerKind) {
  struct Case {
    std::int32_t Kind;
    std::vector<std::vector<int>> Cells;  // (dx, dy) in tiles
  };
  // Cells are (dx, dy) in 20-pixel tiles from the preview corner; both lists are sorted before
  // comparing, so the order of tiles within a piece is free.
  const Case cases[] = {
      {1, {{0, 0}, {1, 0}, {1, 1}, {2, 1}}}, {2, {{0, 0}, {0, 1}, {1, 1}, {2, 1}}},
      {3, {{1, 0}, {2, 0}, {0, 1}, {1, 1}}}, {4, {{1, 0}, {0, 1}, {1, 1}, {2, 1}}},
      {5, {{1, 0}, {2, 0}, {1, 1}, {2, 1}}}, {6, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
      {7, {{2, 0}, {0, 1}, {1, 1}, {2, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Kind);
    RecordingCanvas canvas;
    DrawPreviewPiece(canvas, kImages, c.Kind, 1000, 2000);
    std::vector<std::vector<int>> expected;
    for (const auto& cell : c.Cells) expected.push_back({1000 + 20 * cell[0], 2000 + 20 * cell[1]});
    std::vector<std::vector<int>> drawn = PreviewCells(canvas, c.Kind);
    std::sort(drawn.begin(), drawn.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(drawn, expected);
  }
  // Kinds outside 1 to 7 make no canvas call at all, not even a brightness change.
  for (const std::int32_t kind : {0, 8, -1, 100}) {
    RecordingCanvas canvas;
    DrawPreviewPiece(canvas, kImages, kind, 0, 0);
    EXPECT_TRUE(canvas.Calls().empty()) << "kind " << kind;
  }
}

TEST(PlayScreen, PreviewPlaceBySlot) {
  struct Case {
    std::int32_t Slot;
    std::int32_t Kind;
    int X;  // -1: nothing drawn
    int Y;
  };
  // Slots 1 to 7 stack at x 360 and slots 8 to 14 at x 480, 60 pixels apart from y 60: slot 2 at
  // (360, 120), slot 14 at (480, 420); kinds 0, 8 and -3 draw nothing.
  const Case cases[] = {
      {1, 4, 360, 60}, {2, 4, 360, 120}, {7, 4, 360, 420}, {8, 4, 480, 60}, {14, 4, 480, 420},
      {1, 0, -1, 0},   {9, 0, -1, 0},    {3, 8, -1, 0},    {12, -3, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "slot " << c.Slot << " kind " << c.Kind);
    Game game = TitleGame();
    game.Queue.Slots[c.Slot] = c.Kind;
    RecordingCanvas canvas;
    DrawPreviews(canvas, game, kImages);
    if (c.X < 0) {
      EXPECT_TRUE(canvas.Parts().empty());
      continue;
    }
    // T: .X. / XXX, so its first tile sits one tile right of the corner.
    std::vector<std::vector<int>> drawn = PreviewCells(canvas, c.Kind);
    std::sort(drawn.begin(), drawn.end());
    // Already in sorted order, x first and then y, matching the sorted drawn list.
    const std::vector<std::vector<int>> expected = {
        {c.X, c.Y + 20}, {c.X + 20, c.Y}, {c.X + 20, c.Y + 20}, {c.X + 40, c.Y + 20}};
    EXPECT_EQ(drawn, expected);
  }
}

TEST(PlayScreen, PreviewsComeBeforeCells) {
  Game game = TitleGame();
  game.Phase = PlayPhase::LockDelay;
  game.PhaseTimer = 1;
  game.Queue.Slots[1] = 3;
  game.Field.Cells[1][1] = 11;
  RecordingCanvas canvas;
  DrawPlayScreen(canvas, game, kImages);
  const std::vector<PartAt> parts = canvas.Parts();
  // Four preview tiles for kind 3 in slot 1, then one for the cell at column 1 row 1, which must
  // come last.
  ASSERT_EQ(parts.size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(parts[i].InForce, kFull);
  EXPECT_EQ(parts[4].X, 110);
  EXPECT_EQ(parts[4].Y, 440);
}

TEST(PlayScreen, TilePerCellCode) {
  struct Case {
    std::int32_t Code;
    int Tile;  // 0: nothing drawn
  };
  // Codes 9 to 16 are the highlighted forms and draw tile code minus 8, so 12 uses tile 4; 0, 17
  // and out-of-range values draw nothing.
  const Case cases[] = {{0, 0},  {1, 1},  {4, 4},  {5, 5},  {8, 8},  {9, 1},
                        {12, 4}, {13, 5}, {16, 8}, {17, 0}, {-1, 0}, {1000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    Game game = TitleGame();
    game.Phase = PlayPhase::Fall;
    game.Field.Cells[3][5] = c.Code;
    RecordingCanvas canvas;
    DrawPlayfieldCells(canvas, game, kImages);
    const std::vector<PartAt> parts = canvas.Parts();
    if (c.Tile == 0) {
      EXPECT_TRUE(parts.empty());
      continue;
    }
    ASSERT_EQ(parts.size(), 1u);
    const ImageRect tile = TileRect(c.Tile);
    // Column 3, row 5 maps to (20 * 3 + 90, 460 - 20 * 5) = (150, 360).
    EXPECT_EQ(parts[0], (PartAt{150, 360, tile.X, tile.Y, 20, 20, kImages.PlayBlockImage, kFull}));
    EXPECT_TRUE(canvas.CallsOf(CallKind::DrawImagePart)[0].Transparent);
  }
}

TEST(PlayScreen, CellPlacesAndHiddenRows) {
  Game game = TitleGame();
  game.Field.Cells[1][1] = 1;
  game.Field.Cells[10][1] = 2;
  game.Field.Cells[1][20] = 3;
  game.Field.Cells[10][20] = 4;
  // Never drawn: column 0, row 0 and the rows above the play area.
  game.Field.Cells[0][5] = 5;
  game.Field.Cells[5][0] = 5;
  for (std::int32_t r = 21; r <= 24; ++r) game.Field.Cells[5][r] = 5;
  RecordingCanvas canvas;
  DrawPlayfieldCells(canvas, game, kImages);
  std::vector<std::vector<int>> drawn;
  for (const PartAt& part : canvas.Parts()) drawn.push_back({part.X, part.Y, part.SrcX});
  // Cells are drawn column by column, row 1 upward within each: (1,1), (1,20), (10,1), (10,20);
  // SrcX shows which code's tile was used, 40 for code 3 and 60 for code 4.
  const std::vector<std::vector<int>> expected = {
      {110, 440, 0}, {110, 60, 40}, {290, 440, 20}, {290, 60, 60}};
  EXPECT_EQ(drawn, expected);
}

TEST(PlayScreen, HighlightBrightness) {
  struct Case {
    const char* Name;
    PlayPhase Phase;
    std::int32_t Timer;
    std::int32_t FallInterval;
    std::int32_t Code;
    int Expected;
  };
  // A highlighted code in lock delay or clear is drawn at 255 * timer / interval, truncated and
  // held at 255: 5 of 10 gives 127, 1 of 60 gives 4, 12 of 10 gives 255; a zero interval or a huge
  // timer must still give 255.
  const Case cases[] = {
      {"lock delay half way", PlayPhase::LockDelay, 5, 10, 12, 127},
      {"plain code stays full", PlayPhase::LockDelay, 5, 10, 4, 255},
      {"clear half way", PlayPhase::Clear, 5, 10, 16, 127},
      {"timer past a lowered interval", PlayPhase::LockDelay, 12, 10, 9, 255},
      {"timer at zero", PlayPhase::Clear, 0, 10, 9, 0},
      {"other phases full", PlayPhase::Fall, 5, 10, 9, 255},
      {"game over full", PlayPhase::GameOver, 1, 10, 9, 255},
      {"interval 60", PlayPhase::LockDelay, 1, 60, 15, 4},
      {"no division by a zero interval", PlayPhase::LockDelay, 5, 0, 9, 255},
      {"no overflow on a huge timer", PlayPhase::LockDelay, 2147483647, 60, 9, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Game game = TitleGame();
    game.Phase = c.Phase;
    game.PhaseTimer = c.Timer;
    game.InForce.FallInterval = c.FallInterval;
    game.Field.Cells[2][2] = c.Code;
    RecordingCanvas canvas;
    DrawPlayScreen(canvas, game, kImages);
    const std::vector<PartAt> parts = canvas.Parts();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].InForce, (Brightness{c.Expected, c.Expected, c.Expected}));
    EXPECT_EQ(canvas.CurrentBrightness(), kFull) << "brightness is left at full";
  }
}

TEST(PlayScreen, FailedImagesStillDrawTheRest) {
  RecordingCanvas canvas;
  // Both play images fail; every draw still goes through, with kImageLoadFailed as the handle.
  canvas.SetMissing("png/wall.png");
  canvas.SetMissing("png/block.png");
  ImageHandles images{};
  LoadPlayImages(canvas, images);
  ASSERT_EQ(images.PlayWallImage, kImageLoadFailed);
  ASSERT_EQ(images.PlayBlockImage, kImageLoadFailed);

  Game game = TitleGame();
  game.Queue.Slots[1] = 6;
  game.Field.Cells[4][4] = 7;
  canvas.ClearCalls();
  DrawPlayScreen(canvas, game, images);
  EXPECT_EQ(canvas.CallsOf(CallKind::DrawImage).at(0).Image, kImageLoadFailed);
  // Four tiles of the kind-6 preview in slot 1 plus the one code-7 cell.
  EXPECT_EQ(canvas.Parts().size(), 5u);
  for (const PartAt& part : canvas.Parts()) EXPECT_EQ(part.Image, kImageLoadFailed);
  EXPECT_TRUE(canvas.HasText("zorvel"));
  EXPECT_TRUE(canvas.HasText("see Next 1"));
}

// Forwards nothing anywhere: what a benchmark or an allocation count needs.
class NullCanvas : public Canvas {
 public:
  // Keeps no record, so any allocation counted during a draw comes from the screen code and not
  // from the canvas.
  ImageHandle LoadImage(const char*) override { return 1; }
  Color ColorFromRgb(int, int, int) override { return 0; }
  void DrawBox(int, int, int, int, Color, bool) override {}
  void DrawImage(int, int, ImageHandle, bool) override {}
  void DrawImagePart(int, int, int, int, int, int, ImageHandle, bool) override {}
  void SetDrawBrightness(int, int, int) override {}
  void DrawText(int, int, Color, const char*) override {}
};

TEST(PlayScreen, DrawingAllocatesNothing) {
  Game game = TitleGame();
  game.Phase = PlayPhase::LockDelay;
  game.PhaseTimer = 3;
  // A six-digit piece count must be formatted without any heap allocation.
  game.PieceCount = 123456;
  // Kinds 2 to 7 and then 1, repeating, fill all fourteen preview slots.
  for (std::int32_t i = 1; i <= 14; ++i) game.Queue.Slots[i] = 1 + (i % 7);
  for (std::int32_t c = 1; c <= 10; ++c) {
    // (c + r) % 17 spreads every code from 0 to 16 over the field, so empty, plain and highlighted
    // cells are all drawn, the last of them dimmed in lock delay.
    for (std::int32_t r = 1; r <= 20; ++r) game.Field.Cells[c][r] = (c + r) % 17;
  }
  NullCanvas canvas;
  const std::uint64_t before = testing::AllocationCount();
  DrawPlayScreen(canvas, game, kImages);
  EXPECT_EQ(testing::AllocationCount(), before);
}

TEST(Images, LoadOrderPathsAndTiles) {
  RecordingCanvas canvas;
  ImageHandles images{};
  LoadPlayImages(canvas, images);
  LoadEditorImages(canvas, images);
  std::vector<std::string> paths;
  std::vector<ImageHandle> handles;
  for (const auto& call : canvas.CallsOf(CallKind::LoadImage)) {
    paths.push_back(call.Text);
    handles.push_back(call.Image);
  }
  // block.png is loaded once for each screen, and the recording canvas gives it a new handle each
  // time.
  EXPECT_EQ(paths, (std::vector<std::string>{"png/wall.png", "png/block.png", "png/wall2.png",
                                             "png/block.png", "png/e.png"}));
  // The recording canvas hands out handles counting from 1 in load order, so the five fields must
  // hold 1 to 5 in the order listed.
  EXPECT_EQ((std::vector<ImageHandle>{images.PlayWallImage, images.PlayBlockImage, images.EditWallImage,
                                      images.EditBlockImage, images.EditToolImage}),
            handles);

  // Entry 0 is unused; tiles 1 to 4 run along the top of the sheet 20 pixels apart, and 5 to 8
  // along the second row at y 20.
  const int expected[9][2] = {{0, 0},  {0, 0},   {20, 0},  {40, 0}, {60, 0},
                              {0, 20}, {20, 20}, {40, 20}, {60, 20}};
  for (std::int32_t k = 1; k <= 8; ++k) {
    const ImageRect tile = TileRect(k);
    EXPECT_EQ((std::vector<int>{tile.X, tile.Y, tile.Width, tile.Height}),
              (std::vector<int>{expected[k][0], expected[k][1], 20, 20}))
        << "tile " << k;
  }
}

}  // namespace
}  // namespace zorvel
