#include "render/help_screen.h"

#include "base/assert.h"

namespace zorvel {
namespace {

struct HelpSection {
  const char* Heading;
  std::span<const HelpLine> Lines;
};

}  // namespace

void DrawHelpScreen(Canvas& canvas, HelpClosing closing, std::span<const HelpLine> keys) {
  ZORVEL_ASSERT(HelpLineCount(keys.size()) <= kHelpMaxLines);
  const HelpSection sections[] = {
      {closing == HelpClosing::TouchButton ? "Keys (? closes this help)" : "Keys (H or F1 closes this help)",
       keys},
      {"On the screen", kHelpLabels},
      {"Control panel", kHelpButtons},
  };
  const std::int32_t lineHeight = HelpLineHeight(HelpLineCount(keys.size()));
  const Color fill = canvas.ColorFromRgb(kHelpFill[0], kHelpFill[1], kHelpFill[2]);
  const Color edge = canvas.ColorFromRgb(255, 230, 0);
  const Color white = canvas.ColorFromRgb(255, 255, 255);
  canvas.DrawBox(0, 0, kScreenWidth, kScreenHeight, edge, true);
  canvas.DrawBox(kHelpEdge, kHelpEdge, kScreenWidth - kHelpEdge, kScreenHeight - kHelpEdge, fill, true);
  std::int32_t y = kHelpFirstLineY;
  for (const HelpSection& section : sections) {
    canvas.DrawText(kHelpHeadingX, y, edge, section.Heading);
    y += lineHeight;
    for (const HelpLine& line : section.Lines) {
      canvas.DrawText(kHelpNameX, y, white, line.Name);
      canvas.DrawText(kHelpMeaningX, y, white, line.Meaning);
      y += lineHeight;
    }
  }
}

}  // namespace zorvel
