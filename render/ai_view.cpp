#include "render/ai_view.h"

#include <algorithm>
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

void DrawAiView(Canvas& canvas, const Game& game, const DecisionReport& report, const char* weightsName) {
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
  if (weightsName[0] == '\0') {
    std::snprintf(line, sizeof line, "AI (next %d): R%d C%d  %d", report.LookAhead, report.Chosen.Rotation,
                  report.Chosen.Column, report.Chosen.Score);
  } else {
    std::snprintf(line, sizeof line, "AI (next %d, %s): R%d C%d  %d", report.LookAhead, weightsName,
                  report.Chosen.Rotation, report.Chosen.Column, report.Chosen.Score);
  }
  canvas.DrawText(kAiViewTextX, kAiViewChosenY, chosenColor, line);
  int used = 0;
  for (std::int32_t i = 0; i < report.AlternativeCount; ++i) {
    const ReportedPlacement& p = report.Alternatives[i];
    used += std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used), "%sR%d C%d  %d",
                          i == 0 ? "" : "  |  ", p.Rotation, p.Column, p.Score);
  }
  if (report.AlternativeCount > 0) canvas.DrawText(kAiViewTextX, kAiViewAlternativesY, otherColor, line);
}

void DrawAiReasons(Canvas& canvas, const Game& game, const DecisionReport& report,
                   const DecisionExplanation& reasons) {
  if (report.Piece == 0 || report.Piece != game.PieceCount || game.Phase == PlayPhase::GameOver) return;
  if (reasons.Piece != report.Piece) return;
  const Color chosenColor = canvas.ColorFromRgb(255, 230, 0);
  const Color otherColor = canvas.ColorFromRgb(0, 200, 255);
  const Color white = canvas.ColorFromRgb(255, 255, 255);
  const ScoreTerms& chosen = reasons.Chosen.Terms;
  const ScoreTerms& other = reasons.Alternative.Terms;
  const auto shown = [&](std::int32_t t) {
    return chosen.Values[t] != 0 || (reasons.HasAlternative && other.Values[t] != 0);
  };
  // The sum and the line take the last two lines.
  const std::int32_t lastTermY = kScreenHeight - 3 * kAiReasonsLineHeight;
  std::int32_t lines = 3;  // the heading, the sum and the line
  for (std::int32_t t = 0; t < kScoreTermCount; ++t) lines += shown(t) ? 1 : 0;
  const std::int32_t bottom = std::min(kScreenHeight, kAiReasonsTop + 8 + lines * kAiReasonsLineHeight);
  canvas.DrawBox(kAiReasonsLeft, kAiReasonsTop, kScreenWidth, bottom, canvas.ColorFromRgb(16, 24, 48), true);
  char text[48];
  std::int32_t y = kAiReasonsTop + 4;
  const auto row = [&](const char* name, Color nameColor, const char* mine, const char* theirs) {
    canvas.DrawText(kAiReasonsNameX, y, nameColor, name);
    canvas.DrawText(kAiReasonsChosenX, y, chosenColor, mine);
    if (reasons.HasAlternative) canvas.DrawText(kAiReasonsOtherX, y, otherColor, theirs);
    y += kAiReasonsLineHeight;
  };
  char mine[16];
  char theirs[16];
  std::snprintf(mine, sizeof mine, "R%d C%d", report.Chosen.Rotation, report.Chosen.Column);
  std::snprintf(theirs, sizeof theirs, "R%d C%d", report.Alternatives[0].Rotation,
                report.Alternatives[0].Column);
  row("term", white, mine, theirs);
  for (std::int32_t t = 0; t < kScoreTermCount && y <= lastTermY; ++t) {
    if (!shown(t)) continue;
    std::snprintf(mine, sizeof mine, "%d", chosen.Values[t]);
    std::snprintf(theirs, sizeof theirs, "%d", other.Values[t]);
    row(kScoreTermNames[t], white, mine, theirs);
  }
  std::snprintf(mine, sizeof mine, "%d", chosen.Total);
  std::snprintf(theirs, sizeof theirs, "%d", other.Total);
  row("sum", white, mine, theirs);

  // The pieces the score looked ahead to, where the chosen line placed them.
  int used = std::snprintf(text, sizeof text, "then");
  for (std::int32_t i = 1; i < reasons.Chosen.LineLength; ++i) {
    const TrialPiece& p = reasons.Chosen.Line[i];
    used += std::snprintf(text + used, sizeof text - static_cast<std::size_t>(used), " %c R%d C%d",
                          PieceLetter(p.Kind), p.Rotation, p.Column);
  }
  if (reasons.Chosen.LineLength > 1) canvas.DrawText(kAiReasonsNameX, y, chosenColor, text);
}

}  // namespace zorvel
