/*
 * Draws the AI's decision over the play screen. DrawAiView outlines the chosen and alternative
 * placements and writes their rotation, columns and scores. DrawAiReasons fills a panel that sets
 * the chosen placement's score terms against the first alternative's and lists the look-ahead
 * line. DrawTrial sets a tried placement against the AI's choice, showing only the terms that
 * differ and the tried one's rank. TermsPanel keeps a running y position, so its rows appear in
 * the order they are called.
 */
#include "render/ai_view.h"

#include <algorithm>
#include <cstdio>

#include "ai/placement_search.h"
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
  // Each cell draws a strip only on a side with no cell of the same shape, so edges between the
  // piece's own cells are skipped. A missing cell at Dr + 1 gives the strip at y, and one at Dr -
  // 1 gives the strip at the bottom.
  const ShapeCellSet& cells = ShapeCells(kind, p.Rotation);
  for (const CellOffset& cell : cells.Cells) {
    const std::int32_t column = p.Column + cell.Dc;
    const std::int32_t row = p.Row + cell.Dr;
    // Cells above row kRows or off the sides, as for a piece still near its start, are skipped.
    if (column < 1 || column > kColumns || row < 1 || row > kRows) continue;
    const std::int32_t x = CellX(column);
    const std::int32_t y = CellY(row);
    const std::int32_t right = x + kCellSize;
    const std::int32_t bottom = y + kCellSize;
    if (!HasCell(cells, cell.Dc - 1, cell.Dr)) canvas.DrawBox(x, y, x + width, bottom, color, true);
    if (!HasCell(cells, cell.Dc + 1, cell.Dr)) canvas.DrawBox(right - width, y, right, bottom, color, true);
    if (!HasCell(cells, cell.Dc, cell.Dr + 1)) canvas.DrawBox(x, y, right, y + width, color, true);
    if (!HasCell(cells, cell.Dc, cell.Dr - 1)) canvas.DrawBox(x, bottom - width, right, bottom, color, true);
  }
}

// The reasons' panel: its box from kAiReasonsTop down as far as `lines` lines go (at most to the
// screen's bottom), then its lines, each a name and two values in their columns.
class TermsPanel {
 public:
  TermsPanel(Canvas& canvas, std::int32_t lines, Color firstColor, Color secondColor, bool showSecond)
      : canvas_(canvas), firstColor_(firstColor), secondColor_(secondColor), showSecond_(showSecond) {
    // The height fits two insets and `lines` lines but stops at the screen's bottom. With 5 lines
    // the box ends at kAiReasonsTop + 2 * kAiReasonsInset + 5 * kAiReasonsLineHeight.
    const std::int32_t bottom =
        std::min(kScreenHeight, kAiReasonsTop + 2 * kAiReasonsInset + lines * kAiReasonsLineHeight);
    canvas.DrawBox(kAiReasonsLeft, kAiReasonsTop, kScreenWidth, bottom, canvas.ColorFromRgb(16, 24, 48),
                   true);
  }
  void Row(const char* name, Color nameColor, const char* first, const char* second) {
    canvas_.DrawText(kAiReasonsNameX, y_, nameColor, name);
    canvas_.DrawText(kAiReasonsChosenX, y_, firstColor_, first);
    // With showSecond_ false the second value is never drawn, so a caller may pass any text for
    // it.
    if (showSecond_) canvas_.DrawText(kAiReasonsOtherX, y_, secondColor_, second);
    y_ += kAiReasonsLineHeight;
  }
  // The line that names the two placements by rotation and the columns they cover.
  void Heading(const char* name, Color nameColor, std::int32_t kind, const ReportedPlacement& first,
               const ReportedPlacement& second) {
    char a[24];
    char b[24];
    PlacementText(a, sizeof a, kind, first.Rotation, first.Column);
    PlacementText(b, sizeof b, kind, second.Rotation, second.Column);
    Row(name, nameColor, a, b);
  }
  // A line for each term that `shown` picks, as far as there is room, then the line of the sums.
  template <class Shown>
  void TermsAndSum(const ScoreTerms& first, const ScoreTerms& second, Color nameColor, Shown shown) {
    char a[16];
    char b[16];
    // Term lines stop once y_ passes three line heights above the screen's bottom. This keeps room
    // for the sum, which is always drawn, and for one more line after it.
    for (std::int32_t t = 0; t < kScoreTermCount && y_ <= kScreenHeight - 3 * kAiReasonsLineHeight; ++t) {
      if (!shown(t)) continue;
      std::snprintf(a, sizeof a, "%d", first.Values[t]);
      std::snprintf(b, sizeof b, "%d", second.Values[t]);
      Row(kScoreTermNames[t], nameColor, a, b);
    }
    std::snprintf(a, sizeof a, "%d", first.Total);
    std::snprintf(b, sizeof b, "%d", second.Total);
    Row("sum", nameColor, a, b);
  }
  // A line of its own across the columns.
  void Text(Color color, const char* text) {
    canvas_.DrawText(kAiReasonsNameX, y_, color, text);
    y_ += kAiReasonsLineHeight;
  }

 private:
  Canvas& canvas_;
  Color firstColor_;
  Color secondColor_;
  bool showSecond_;
  // Rows start one inset below the box's top, matching the inset counted in the box's height.
  std::int32_t y_ = kAiReasonsTop + kAiReasonsInset;
};

}  // namespace

ColumnSpan CoveredColumns(std::int32_t kind, std::int32_t rotation, std::int32_t column) {
  // First and Last end as the least and greatest of column + Dc over the shape's cells, bounded by
  // these starting values.
  ColumnSpan span{column + 3, column};
  for (const CellOffset& cell : ShapeCells(kind, rotation).Cells) {
    span.First = std::min(span.First, column + cell.Dc);
    span.Last = std::max(span.Last, column + cell.Dc);
  }
  return span;
}

int PlacementText(char* text, std::size_t size, std::int32_t kind, std::int32_t rotation,
                  std::int32_t column) {
  const ColumnSpan span = CoveredColumns(kind, rotation, column);
  // For example "R2 col 5" when the piece covers one column, "R1 cols 4-7" otherwise.
  if (span.First == span.Last) return std::snprintf(text, size, "R%d col %d", rotation, span.First);
  return std::snprintf(text, size, "R%d cols %d-%d", rotation, span.First, span.Last);
}

void DrawAiView(Canvas& canvas, const Game& game, const DecisionReport& report, const char* weightsName) {
  // Nothing is drawn when there is no report (Piece 0), when it is for an earlier piece, or when
  // the game is over.
  if (report.Piece == 0 || report.Piece != game.PieceCount || game.Phase == PlayPhase::GameOver) return;
  const Color chosenColor = canvas.ColorFromRgb(255, 230, 0);
  const Color otherColor = canvas.ColorFromRgb(0, 200, 255);

  // Alternatives are outlined from last to first, so earlier ones lie over later ones. The chosen
  // placement comes last, wider and on top.
  if (game.Phase == PlayPhase::LockDelay || game.Phase == PlayPhase::Clear) {
    for (std::int32_t i = report.AlternativeCount - 1; i >= 0; --i) {
      DrawOutline(canvas, report.Kind, report.Alternatives[i], 1, otherColor);
    }
    DrawOutline(canvas, report.Kind, report.Chosen, 3, chosenColor);
  }

  // Rotation, columns and score; the longest line holds three alternatives of up to 40 characters.
  char line[160];
  char placement[24];
  PlacementText(placement, sizeof placement, report.Kind, report.Chosen.Rotation, report.Chosen.Column);
  // An empty weightsName leaves the name out of the heading.
  if (weightsName[0] == '\0') {
    std::snprintf(line, sizeof line, "AI (next %d): %s  %d", report.LookAhead, placement,
                  report.Chosen.Score);
  } else {
    std::snprintf(line, sizeof line, "AI (next %d, %s): %s  %d", report.LookAhead, weightsName, placement,
                  report.Chosen.Score);
  }
  canvas.DrawText(kAiViewTextX, kAiViewChosenY, chosenColor, line);
  // `used` tracks the end of the text so far; each alternative after the first is joined with "  |
  // ".
  int used = 0;
  for (std::int32_t i = 0; i < report.AlternativeCount; ++i) {
    const ReportedPlacement& p = report.Alternatives[i];
    PlacementText(placement, sizeof placement, report.Kind, p.Rotation, p.Column);
    used += std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used), "%s%s  %d",
                          i == 0 ? "" : "  |  ", placement, p.Score);
  }
  if (report.AlternativeCount > 0) canvas.DrawText(kAiViewTextX, kAiViewAlternativesY, otherColor, line);
}

void DrawAiReasons(Canvas& canvas, const Game& game, const DecisionReport& report,
                   const DecisionExplanation& reasons) {
  if (report.Piece == 0 || report.Piece != game.PieceCount || game.Phase == PlayPhase::GameOver) return;
  // An explanation for another piece than the report's is not drawn.
  if (reasons.Piece != report.Piece) return;
  const Color chosenColor = canvas.ColorFromRgb(255, 230, 0);
  const Color otherColor = canvas.ColorFromRgb(0, 200, 255);
  const Color white = canvas.ColorFromRgb(255, 255, 255);
  const ScoreTerms& chosen = reasons.Chosen.Terms;
  const ScoreTerms& other = reasons.Alternative.Terms;
  // A term gets a line when the chosen placement's value is nonzero, or the alternative's is and
  // an alternative exists.
  const auto shown = [&](std::int32_t t) {
    return chosen.Values[t] != 0 || (reasons.HasAlternative && other.Values[t] != 0);
  };
  // The count sizes the panel before any row is drawn, so it must use the same `shown` as
  // TermsAndSum.
  std::int32_t lines = 3;  // the heading, the sum and the line
  for (std::int32_t t = 0; t < kScoreTermCount; ++t) lines += shown(t) ? 1 : 0;
  TermsPanel panel(canvas, lines, chosenColor, otherColor, reasons.HasAlternative);
  // Alternatives[0] is passed even without an alternative; the panel then hides its column.
  panel.Heading("term", white, report.Kind, report.Chosen, report.Alternatives[0]);
  panel.TermsAndSum(chosen, other, white, shown);

  // The pieces the score looked ahead to, where the chosen line placed them.
  char text[64];
  int used = std::snprintf(text, sizeof text, "then");
  // The loop starts at 1 because Line[0] is the current piece's own placement. The text is drawn
  // only when the line goes further.
  for (std::int32_t i = 1; i < reasons.Chosen.LineLength; ++i) {
    const TrialPiece& p = reasons.Chosen.Line[i];
    char placement[24];
    PlacementText(placement, sizeof placement, p.Kind, p.Rotation, p.Column);
    used += std::snprintf(text + used, sizeof text - static_cast<std::size_t>(used), " %c %s",
                          PieceLetter(p.Kind), placement);
  }
  if (reasons.Chosen.LineLength > 1) panel.Text(chosenColor, text);
}

void DrawTrial(Canvas& canvas, const Game& position, const PlacementTrial& trial) {
  const Color triedColor = canvas.ColorFromRgb(255, 96, 255);
  const Color chosenColor = canvas.ColorFromRgb(255, 230, 0);
  const Color white = canvas.ColorFromRgb(255, 255, 255);
  const std::int32_t kind = position.Piece.Kind;
  const PlacementList& placements = PlacementTable(kind);
  const Placement& tried = placements.Items[trial.Tried];
  const Placement& chosen = placements.Items[trial.Decision.Chosen];
  // Where the piece comes to rest; one that does not fit stays where it starts, as the AI's would.
  const std::int32_t row = trial.Why.LineLength > 0 ? trial.Why.Line[0].Row : StartRow(kind, tried.Rotation);
  const ReportedPlacement ghost{tried.Rotation, tried.Column, row, trial.Why.Score};
  DrawOutline(canvas, kind, ghost, 2, triedColor);

  const ScoreTerms& mineTerms = trial.Why.Terms;
  const ScoreTerms& theirTerms = trial.Chosen.Terms;
  // Only terms where the tried and chosen placements score differently get a line, and the panel
  // is sized by the same test.
  const auto differs = [&](std::int32_t t) { return mineTerms.Values[t] != theirTerms.Values[t]; };
  std::int32_t lines = 3;  // the heading, the sum and the rank
  for (std::int32_t t = 0; t < kScoreTermCount; ++t) lines += differs(t) ? 1 : 0;
  TermsPanel panel(canvas, lines, triedColor, chosenColor, true);
  panel.Heading("tried, AI", white, kind, ghost,
                ReportedPlacement{chosen.Rotation, chosen.Column, 0, trial.Chosen.Score});
  panel.TermsAndSum(mineTerms, theirTerms, white, differs);
  char text[32];
  // The rank among trial.Decision.Count placements, for example "rank 3 of 34".
  std::snprintf(text, sizeof text, "rank %d of %d", trial.Rank, trial.Decision.Count);
  panel.Text(triedColor, text);
}

}  // namespace zorvel
