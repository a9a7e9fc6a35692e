#include "render/ai_view.h"

#include <cstdio>

#include "field/playfield.h"
#include "render/play_screen.h"

namespace zorvel {
namespace {

bool HasCell(const ShapeCellSet& cells, std::int32_t dc, std::int32_t dr) {
  for (const CellOffset& cell : cells.Cells) {
    if (cell.Dc == dc && cell.Dr == dr) return true;
  }
  return false;
}

// The piece's outer edges only, `width` pixels wide inside its cells; cells outside the play area
// are left out.
void DrawOutline(Canvas& canvas, std::int32_t kind, const ReportedPlacement& p, std::int32_t width,
                 Color color) {
  const ShapeCellSet& cells = ShapeCells(kind, p.Rotation);
  for (const CellOffset& cell : cells.Cells) {
    const std::int32_t column = p.Column + cell.Dc;
    const std::int32_t row = p.Row + cell.Dr;
    if (column < 1 || column > kColumns || row < 1 || row > kRows) continue;
    const std::int32_t x = CellX(column);
    const std::int32_t y = CellY(row);
    if (!HasCell(cells, cell.Dc - 1, cell.Dr)) canvas.DrawBox(x, y, x + width, y + 20, color, true);
    if (!HasCell(cells, cell.Dc + 1, cell.Dr)) canvas.DrawBox(x + 20 - width, y, x + 20, y + 20, color, true);
    if (!HasCell(cells, cell.Dc, cell.Dr + 1)) canvas.DrawBox(x, y, x + 20, y + width, color, true);
    if (!HasCell(cells, cell.Dc, cell.Dr - 1)) canvas.DrawBox(x, y + 20 - width, x + 20, y + 20, color, true);
  }
}

}  // namespace

void DrawAiView(Canvas& canvas, const Game& game, const DecisionReport& report) {
  if (report.Piece == 0 || report.Piece != game.PieceCount || game.Phase == PlayPhase::GameOver) return;
  const Color chosenColor = canvas.ColorFromRgb(255, 230, 0);
  const Color otherColor = canvas.ColorFromRgb(0, 200, 255);

  if (game.Phase == PlayPhase::LockDelay || game.Phase == PlayPhase::Clear) {
    for (std::int32_t i = report.AlternativeCount - 1; i >= 0; --i) {
      DrawOutline(canvas, report.Kind, report.Alternatives[i], 1, otherColor);
    }
    DrawOutline(canvas, report.Kind, report.Chosen, 3, chosenColor);
  }

  // Rotation, column and score; the longest line holds three alternatives of up to 36 characters.
  char line[128];
  std::snprintf(line, sizeof line, "AI (next %d): R%d C%d  %d", report.LookAhead, report.Chosen.Rotation,
                report.Chosen.Column, report.Chosen.Score);
  canvas.DrawText(kAiViewTextX, kAiViewChosenY, chosenColor, line);
  int used = 0;
  for (std::int32_t i = 0; i < report.AlternativeCount; ++i) {
    const ReportedPlacement& p = report.Alternatives[i];
    used += std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used), "%sR%d C%d  %d",
                          i == 0 ? "" : "  |  ", p.Rotation, p.Column, p.Score);
  }
  if (report.AlternativeCount > 0) canvas.DrawText(kAiViewTextX, kAiViewAlternativesY, otherColor, line);
}

}  // namespace zorvel
