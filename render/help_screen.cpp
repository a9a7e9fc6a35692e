#include "render/help_screen.h"

#include <span>

namespace zorvel {
namespace {

constexpr std::int32_t kHeadingX = 14;

struct HelpSection {
  const char* Heading;
  std::span<const HelpLine> Lines;
};

constexpr HelpSection kSections[] = {
    {"Keys (H or F1 closes this help)", kHelpKeys},
    {"On the screen", kHelpLabels},
    {"Control panel", kHelpButtons},
};

}  // namespace

void DrawHelpScreen(Canvas& canvas) {
  const Color fill = canvas.ColorFromRgb(kHelpFill[0], kHelpFill[1], kHelpFill[2]);
  const Color edge = canvas.ColorFromRgb(255, 230, 0);
  const Color white = canvas.ColorFromRgb(255, 255, 255);
  canvas.DrawBox(0, 0, kScreenWidth, kScreenHeight, edge, true);
  canvas.DrawBox(kHelpEdge, kHelpEdge, kScreenWidth - kHelpEdge, kScreenHeight - kHelpEdge, fill, true);
  std::int32_t y = kHelpFirstLineY;
  for (const HelpSection& section : kSections) {
    canvas.DrawText(kHeadingX, y, edge, section.Heading);
    y += kHelpLineHeight;
    for (const HelpLine& line : section.Lines) {
      canvas.DrawText(kHelpNameX, y, white, line.Name);
      canvas.DrawText(kHelpMeaningX, y, white, line.Meaning);
      y += kHelpLineHeight;
    }
  }
}

}  // namespace zorvel
