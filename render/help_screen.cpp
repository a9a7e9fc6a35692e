/*
 * Draws one help page over the current frame: a yellow frame around a dark fill, then headings and
 * lines from the top down through PageWriter, whose spacing comes from the page's line count. The
 * order of headings and lines here must match HelpLineCount, or the spacing and the kHelpMaxLines
 * check no longer describe what is drawn. The last line, built by TurningLine, lists the help
 * screen's own keys except the closing ones, which the title heading already names.
 */
#include "render/help_screen.h"

#include <cstdio>

#include "base/assert.h"

namespace zorvel {
namespace {

// Draws the page's lines from the top down, each heading in yellow across both columns.
class PageWriter {
 public:
  // Spacing is fixed at construction: HelpLineHeight spreads the lines between the first and last
  // line positions, capped at the roomy height.
  PageWriter(Canvas& canvas, std::int32_t lines)
      : canvas_(canvas),
        lineHeight_(HelpLineHeight(lines)),
        heading_(canvas.ColorFromRgb(255, 230, 0)),
        white_(canvas.ColorFromRgb(255, 255, 255)) {}

  // The heading colour doubles as the frame colour, drawn before any text.
  Color Edge() const { return heading_; }
  void Heading(const char* text) {
    canvas_.DrawText(kHelpHeadingX, y_, heading_, text);
    y_ += lineHeight_;
  }
  void Line(const char* name, const char* meaning) {
    canvas_.DrawText(kHelpNameX, y_, white_, name);
    canvas_.DrawText(kHelpMeaningX, y_, white_, meaning);
    y_ += lineHeight_;
  }

 private:
  Canvas& canvas_;
  std::int32_t lineHeight_;
  Color heading_;
  Color white_;
  std::int32_t y_ = kHelpFirstLineY;
};

// Appends to a line of the help, cut where it is full.
template <std::size_t N>
void Append(char (&text)[N], std::string_view more) {
  // Expects text already nul-terminated and copies only what fits in N - 1 bytes; for N = 4, text
  // "ab" and more "cde", count is min(3, 1) = 1, giving "abc".
  const std::size_t at = std::string_view(text).size();
  const std::size_t count = std::min(more.size(), N - 1 - at);
  for (std::size_t i = 0; i < count; ++i) text[at + i] = more[i];
  text[at + count] = '\0';
}

// "Left, Right: the previous or next page (3 of 6)": what the keys do in the help but close it.
template <std::size_t N>
void TurningLine(char (&text)[N], KeyMode page) {
  text[0] = '\0';
  const HelpKeyList& keys = kHelpKeys[static_cast<std::size_t>(KeyMode::Help)];
  for (std::int32_t i = 0; i < keys.Count; ++i) {
    const HelpKeyLine& line = keys.Lines[i];
    if (std::string_view(line.Meaning) == kCloseHelp) continue;
    if (text[0] != '\0') Append(text, "; ");
    Append(text, line.NamesText());
    Append(text, ": ");
    Append(text, line.Meaning);
  }
  char pages[32];
  // Pages are counted from 1 for the reader, so page index 2 reads " (3 of 6)" with the header's
  // six pages.
  std::snprintf(pages, sizeof pages, " (%d of %d)", static_cast<int>(page) + 1, static_cast<int>(kHelpPages));
  Append(text, pages);
}

}  // namespace

void DrawHelpScreen(Canvas& canvas, HelpClosing closing, KeyMode page) {
  DrawHelpScreen(canvas, closing, page, kHelpKeys[static_cast<std::size_t>(page)]);
}

void DrawHelpScreen(Canvas& canvas, HelpClosing closing, KeyMode page, const HelpKeyList& keys) {
  ZORVEL_ASSERT(page != KeyMode::Help && HelpLineCount(page, keys.Count) <= kHelpMaxLines);
  PageWriter writer(canvas, HelpLineCount(page, keys.Count));
  canvas.DrawBox(0, 0, kScreenWidth, kScreenHeight, writer.Edge(), true);
  canvas.DrawBox(kHelpEdge, kHelpEdge, kScreenWidth - kHelpEdge, kScreenHeight - kHelpEdge,
                 canvas.ColorFromRgb(kHelpFill[0], kHelpFill[1], kHelpFill[2]), true);

  char text[96];
  std::snprintf(text, sizeof text, "%s (%s closes this help)", kKeyModeTitles[static_cast<std::size_t>(page)],
                closing == HelpClosing::TouchButton ? "?" : kHelpClosingKeys.data());
  writer.Heading(text);
  for (std::int32_t i = 0; i < keys.Count; ++i) writer.Line(keys.Lines[i].Names, keys.Lines[i].Meaning);
  if (HelpShowsLabels(page)) {
    writer.Heading("On the screen");
    for (const HelpLine& line : kHelpLabels) writer.Line(line.Name, line.Meaning);
  }
  writer.Heading("Control panel");
  for (const HelpLine& line : kHelpButtons) writer.Line(line.Name, line.Meaning);
  // The heading buffer is reused here; TurningLine clears it before building the last line.
  TurningLine(text, page);
  writer.Heading(text);
}

}  // namespace zorvel
