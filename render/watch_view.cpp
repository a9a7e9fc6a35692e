/*
 * Draws the watching aids over a screen that is already drawn: the AI's view and reasons, a banded
 * piece number, the pause band, and on the title the last game's summary. Banded texts sit on a
 * black strip as wide as the playfield's columns so they read over any cells.
 */
#include "render/watch_view.h"

#include <cinttypes>
#include <cstdio>

#include "flow/settings.h"
#include "render/ai_view.h"
#include "render/play_screen.h"

namespace zorvel {
namespace {

// White on black: the text reads over any cells (contrast 21:1).
void DrawBandedText(Canvas& canvas, std::int32_t y, const char* text) {
  const std::int32_t top = y - kOverlayBandAbove;
  canvas.DrawBox(CellX(1), top, CellX(kColumns) + kCellSize, top + kOverlayBandHeight,
                 canvas.ColorFromRgb(0, 0, 0), true);
  canvas.DrawText(kPauseTextX, y, canvas.ColorFromRgb(255, 255, 255), text);
}

}  // namespace

void DrawWatchView(Canvas& canvas, const Game& game, const WatchView& view) {
  // The AI's view describes only the game as it stands, so it is left out while a past piece is
  // looked back to; the reasons also need the decision.
  if (view.LookingBack == 0 && view.AiView && view.Decision != nullptr) {
    DrawAiView(canvas, game, *view.Decision, view.WeightsName);
    if (view.Reasons != nullptr) DrawAiReasons(canvas, game, *view.Decision, *view.Reasons);
  }
  // A looked-back piece takes precedence over the current piece's label; with both 0 nothing is
  // named.
  if (const std::int32_t named = view.LookingBack != 0 ? view.LookingBack : view.PieceLabel; named != 0) {
    char line[24];
    // 24 bytes hold "Piece " and any int.
    std::snprintf(line, sizeof line, "Piece %d", named);
    DrawBandedText(canvas, kLookBackTextY, line);
  }
  if (view.Paused) DrawBandedText(canvas, kPauseTextY, "Pause");
}

void DrawLastGame(Canvas& canvas, const GameResult& result, std::uint64_t runSeed,
                  const ValuesInForce& settings) {
  const Color white = canvas.ColorFromRgb(255, 255, 255);
  // Each line fits: the longest is "seed " and twenty digits.
  char line[48];
  // Lines stack downward from kResultY by kResultLineHeight in the order shown, with the clears
  // running from 4 rows down to 1.
  std::int32_t y = kResultY;
  const auto show = [&] {
    canvas.DrawText(kResultX, y, white, line);
    y += kResultLineHeight;
  };
  std::snprintf(line, sizeof line, "Last game %d: %s", result.Game, GameEndName(result.End));
  show();
  std::snprintf(line, sizeof line, "pieces %d", result.Pieces);
  show();
  for (std::int32_t rows = 4; rows >= 1; --rows) {
    std::snprintf(line, sizeof line, "%s %d", ClearLabel(rows), result.Clears[rows]);
    show();
  }
  std::snprintf(line, sizeof line, "seed %" PRIu64, runSeed);
  show();
  std::snprintf(line, sizeof line, "speed %d", settings.FallInterval);
  show();
  if (settings.GarbageInterval == kGarbageOff) {
    std::snprintf(line, sizeof line, "garbage OFF");
  } else {
    std::snprintf(line, sizeof line, "garbage %d", settings.GarbageInterval);
  }
  show();
  std::snprintf(line, sizeof line, "see Next %d", settings.LookAhead);
  show();
}

}  // namespace zorvel
