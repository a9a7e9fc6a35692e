/*
 * Draws the play screen, which doubles as the title, from a Game it only reads. DrawPlayScreen
 * paints back to front: black fill, wall, previews, cells, then the phase texts and the counters
 * on the left; the AI's settings are shown only when AiControl is 1. During LockDelay and Clear,
 * highlighted cells are drawn again at a brightness that follows the phase timer.
 */
#include "render/play_screen.h"

#include <charconv>
#include <cstdint>

#include "field/playfield.h"
#include "flow/settings.h"

namespace zorvel {
namespace {

// Room for any int32 with its sign and the terminator, so no count is ever cut short.
using NumberText = char[12];

const char* FormatNumber(NumberText& text, std::int32_t value) {
  // Writing stops one byte early to keep room for the terminator: the widest value, -2147483648,
  // takes all 11 characters.
  const auto result = std::to_chars(text, text + sizeof(NumberText) - 1, value);
  *result.ptr = '\0';
  return text;
}

constexpr bool IsHighlighted(std::int32_t code) {
  return code >= 9 && code <= 16;
}

void DrawTile(Canvas& canvas, ImageHandle sheet, std::int32_t code, std::int32_t x, std::int32_t y) {
  const ImageRect tile = TileRect(code);
  canvas.DrawImagePart(x, y, tile.X, tile.Y, tile.Width, tile.Height, sheet, true);
}

}  // namespace

const char* ClearLabel(std::int32_t rows) {
  static constexpr const char* kLabels[5] = {"", "single", "double", "triple", "zorvel"};
  // Index 0 and any count outside 1..4 give an empty label.
  return rows >= 1 && rows <= 4 ? kLabels[rows] : "";
}

std::int32_t HighlightBrightness(const Game& game) {
  // The interval can be lowered mid-phase, so the timer may exceed it; a zero interval would
  // only come from a corrupted game and must not divide.
  if (game.InForce.FallInterval <= 0) return 255;
  // Widened so that timer * 255 cannot overflow; a timer of 15 with an interval of 30 gives 15 *
  // 255 / 30 = 127.
  const std::int64_t v = std::int64_t{game.PhaseTimer} * 255 / game.InForce.FallInterval;
  if (v > 255) return 255;
  if (v < 0) return 0;
  return static_cast<std::int32_t>(v);
}

void DrawPlayfieldCells(Canvas& canvas, const Game& game, const ImageHandles& images) {
  const bool dimmed = game.Phase == PlayPhase::LockDelay || game.Phase == PlayPhase::Clear;
  const std::int32_t v = dimmed ? HighlightBrightness(game) : 255;
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    for (std::int32_t r = 1; r <= kRows; ++r) {
      const std::int32_t k = game.Field.Cells[c][r];
      if (IsOccupied(k)) DrawTile(canvas, images.PlayBlockImage, k, CellX(c), CellY(r));
      // Highlighted codes get a second tile, the plain one at code - kHighlight, drawn at the
      // dimmed brightness; brightness is reset after each cell so the next tile starts at full.
      if (dimmed) canvas.SetDrawBrightness(v, v, v);
      if (IsHighlighted(k)) DrawTile(canvas, images.PlayBlockImage, k - kHighlight, CellX(c), CellY(r));
      canvas.SetDrawBrightness(255, 255, 255);
    }
  }
}

void DrawPreviewPiece(Canvas& canvas, const ImageHandles& images, std::int32_t kind, std::int32_t x,
                      std::int32_t y) {
  // Kinds outside kZ..kL draw nothing.
  if (kind < kZ || kind > kL) return;
  // Rotation 1's cells all lie in the top two rows of its box, so dy = -Dr is 0 or 1.
  for (const CellOffset& cell : ShapeCells(kind, 1).Cells) {
    DrawTile(canvas, images.PlayBlockImage, kind, x + kCellSize * cell.Dc, y - kCellSize * cell.Dr);
  }
}

void DrawPreviews(Canvas& canvas, const Game& game, const ImageHandles& images) {
  // Slots are 1-based, 1 through kQueueSlots, each drawn at its own preview place.
  for (std::int32_t i = 1; i <= kQueueSlots; ++i) {
    DrawPreviewPiece(canvas, images, game.Queue.Slots[i], PreviewX(i), PreviewY(i));
  }
}

void DrawPlayScreen(Canvas& canvas, const Game& game, const ImageHandles& images) {
  const Color black = canvas.ColorFromRgb(0, 0, 0);
  const Color white = canvas.ColorFromRgb(255, 255, 255);

  canvas.DrawBox(0, 0, kScreenWidth, kScreenHeight, black, true);
  canvas.DrawImage(kWallX, kWallY, images.PlayWallImage, true);
  DrawPreviews(canvas, game, images);
  DrawPlayfieldCells(canvas, game, images);

  const bool ready = game.Phase == PlayPhase::Ready;
  // A counter of 0 shows neither word; 1..29 shows Ready and 30 and above shows Go.
  if (ready && game.ReadyCounter >= 1 && game.ReadyCounter <= 29) {
    canvas.DrawText(kReadyTextX, kReadyTextY, white, "Ready");
  }
  if (ready && game.ReadyCounter >= 30) canvas.DrawText(kReadyTextX, kReadyTextY, white, "Go");
  if (game.Phase == PlayPhase::GameOver) canvas.DrawText(kCornerTextX, kCornerTextY, white, "End");

  NumberText text;
  if (!ready) canvas.DrawText(kLabelX, kPieceCountY, white, FormatNumber(text, game.PieceCount));
  for (std::int32_t rows = 4; rows >= 1; --rows) {
    canvas.DrawText(kLabelX, ClearCountY(rows), white, FormatNumber(text, game.Clears.Counts[rows]));
  }
  for (std::int32_t rows = 4; rows >= 1; --rows)
    canvas.DrawText(kLabelX, ClearLabelY(rows), white, ClearLabel(rows));
  canvas.DrawText(kLabelX, kSpeedY, white, "Speed");
  canvas.DrawText(kLabelValueX, kSpeedY, white, FormatNumber(text, game.InForce.FallInterval));

  // Press and the look-ahead are drawn only under AI control 1; a look-ahead other than 1 or 2
  // shows no line.
  if (game.InForce.AiControl != 1) return;
  canvas.DrawText(kLabelX, kPressY, white, "Press");
  const std::int32_t garbage = game.InForce.GarbageInterval;
  // kGarbageOff is shown as OFF rather than as its number.
  canvas.DrawText(kLabelValueX, kPressY, white, garbage == kGarbageOff ? "OFF" : FormatNumber(text, garbage));
  if (game.InForce.LookAhead == 1) canvas.DrawText(kLabelX, kLookAheadY, white, "see Next 1");
  if (game.InForce.LookAhead == 2) canvas.DrawText(kLabelX, kLookAheadY, white, "see Next 2");
}

}  // namespace zorvel
