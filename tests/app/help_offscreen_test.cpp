// The help drawn by the real SDL drawing into memory: in the desktop's font every text stays inside
// the margins, the columns keep apart and every line stands apart from the next, for the keys there
// are and for as many as the layout has room for; closed, it leaves the title as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "platform/sdl_platform.h"
#include "render/help_screen.h"
#include "tests/app/fakes.h"

namespace zorvel {
namespace {

constexpr int kW = OffscreenPlatform::kWidth;
constexpr int kH = OffscreenPlatform::kHeight;

std::vector<std::uint32_t> Pixels(OffscreenPlatform& screen) {
  std::vector<std::uint32_t> pixels(kW * kH);
  EXPECT_TRUE(screen.ReadPixels(pixels.data()));
  return pixels;
}

struct TitleRun {
  std::unique_ptr<OffscreenPlatform> Screen = CreateOffscreenPlatform();
  testing::FakePanel Panel;
  std::unique_ptr<Program> Play = std::make_unique<Program>();

  TitleRun() { EXPECT_EQ(StartProgram(*Play, *Screen, Panel, 5), StartUpResult::Running); }
  void Frame(int key = -1) {
    std::uint8_t keys[256] = {};
    if (key >= 0) keys[key] = 1;
    Screen->SetKeyboardState(keys);
    ASSERT_TRUE(RunFrame(*Play, *Screen, Panel));
  }
};

// The help's page for `page` with `keys` key lines checked: its edge, its margins, its columns, and
// its lines each a band of text rows of its own.
void ExpectLaidOut(const std::vector<std::uint32_t>& help, KeyMode page, int keys) {
  const std::uint32_t fill = (kHelpFill[0] << 16) | (kHelpFill[1] << 8) | kHelpFill[2];
  constexpr int kMargin = 8;  // beyond the edge on every side, and between the columns
  const int lines = HelpLineCount(page, keys);
  const int lineHeight = HelpLineHeight(lines);
  // The headings run across both columns: the first, the labels' and the buttons', the last.
  const int labels = HelpShowsLabels(page) ? 1 + keys : -1;
  const int buttons = lines - 2 - static_cast<int>(std::size(kHelpButtons));
  int edgePixels = 0, textPixels = 0, textInMargins = 0, textBetweenColumns = 0, bands = 0;
  bool textAbove = false;
  for (int y = 0; y < kH; ++y) {
    bool textInRow = false;
    for (int x = 0; x < kW; ++x) {
      const std::uint32_t pixel = help[y * kW + x];
      const int fromEdge = std::min({x, y, kW - 1 - x, kH - 1 - y});
      if (fromEdge < kHelpEdge) {
        edgePixels += pixel == 0xFFE600 ? 1 : 0;
        continue;
      }
      if (pixel == fill) continue;
      ++textPixels;
      textInRow = true;
      textInMargins += fromEdge < kHelpEdge + kMargin ? 1 : 0;
      const int line = (y - kHelpFirstLineY) / lineHeight;
      const bool heading = line == 0 || line == labels || line == buttons || line == lines - 1;
      textBetweenColumns += !heading && x >= kHelpMeaningX - kMargin && x < kHelpMeaningX ? 1 : 0;
    }
    bands += textInRow && !textAbove ? 1 : 0;
    textAbove = textInRow;
  }
  EXPECT_EQ(edgePixels, 2 * kHelpEdge * (kW + kH) - 4 * kHelpEdge * kHelpEdge) << "a yellow edge all round";
  EXPECT_GT(textPixels, 250 * lines) << "the help's lines";
  EXPECT_EQ(textInMargins, 0) << "a line runs into the edge";
  EXPECT_EQ(textBetweenColumns, 0) << "a name runs into its meaning";
  EXPECT_EQ(bands, lines) << "lines run into each other";
}

TEST(HelpOnScreen, EveryTextOfEveryPageStaysInsideTheMarginsAndClosedTheTitleIsAsBefore) {
  TitleRun run;
  run.Frame();
  const std::vector<std::uint32_t> title = Pixels(*run.Screen);
  run.Frame(kKeyH);
  for (int page = 0; page < kHelpPages; ++page) {
    SCOPED_TRACE(kKeyModeTitles[page]);
    ExpectLaidOut(Pixels(*run.Screen), static_cast<KeyMode>(page), kHelpKeys[page].Count);
    run.Frame();
    run.Frame(kKeyRight);
  }
  run.Frame();
  run.Frame(kKeyF1);  // closed again: the title as before
  EXPECT_TRUE(Pixels(*run.Screen) == title);
}

TEST(HelpOnScreen, TheLayoutHoldsAsManyMoreKeysAsItHasRoomFor) {
  ASSERT_GE(kHelpKeysRoom, 3) << "room for a few more keys";
  // Each page's keys, then as many again as fit on the fullest, each as wide as the widest there is.
  HelpKeyLine widest{};
  for (const HelpKeyList& keys : kHelpKeys) {
    for (int i = 0; i < keys.Count; ++i) {
      if (widest.Meaning == nullptr ||
          std::string_view(keys.Lines[i].Meaning).size() > std::string_view(widest.Meaning).size())
        widest.Meaning = keys.Lines[i].Meaning;
      if (keys.Lines[i].NamesText().size() > widest.NamesText().size())
        std::copy(std::begin(keys.Lines[i].Names), std::end(keys.Lines[i].Names), widest.Names);
    }
  }
  for (int page = 0; page < kHelpPages; ++page) {
    SCOPED_TRACE(kKeyModeTitles[page]);
    const auto mode = static_cast<KeyMode>(page);
    HelpKeyList keys = kHelpKeys[page];
    while (HelpLineCount(mode, keys.Count) < kHelpMaxLines && keys.Count < kHelpMaxKeyLines)
      keys.Lines[keys.Count++] = widest;
    const std::unique_ptr<OffscreenPlatform> screen = CreateOffscreenPlatform();
    ASSERT_EQ(screen->Initialise(), 0);
    screen->ClearBackBuffer();
    DrawHelpScreen(*screen, HelpClosing::Keys, mode, keys);
    ASSERT_EQ(screen->Present(), 0);
    ExpectLaidOut(Pixels(*screen), mode, keys.Count);
  }
}

}  // namespace
}  // namespace zorvel
