// The help drawn by the real SDL drawing into memory: in the desktop's font every text stays inside
// the margins and the columns keep apart, and closed it leaves the title as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "app/program.h"
#include "platform/sdl_platform.h"
#include "render/help_screen.h"
#include "tests/app/fakes.h"

namespace zorvel {
namespace {

constexpr int kW = OffscreenPlatform::kWidth;
constexpr int kH = OffscreenPlatform::kHeight;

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
  std::vector<std::uint32_t> Pixels() {
    std::vector<std::uint32_t> pixels(kW * kH);
    EXPECT_TRUE(Screen->ReadPixels(pixels.data()));
    return pixels;
  }
};

TEST(HelpOnScreen, EveryTextStaysInsideTheMarginsAndClosedTheTitleIsAsBefore) {
  TitleRun run;
  run.Frame();
  const std::vector<std::uint32_t> title = run.Pixels();
  run.Frame(kKeyH);
  const std::vector<std::uint32_t> help = run.Pixels();

  const std::uint32_t fill = (kHelpFill[0] << 16) | (kHelpFill[1] << 8) | kHelpFill[2];
  constexpr int kMargin = 8;  // beyond the edge on every side, and between the columns
  constexpr int kKeys = static_cast<int>(std::size(kHelpKeys));
  constexpr int kLabels = static_cast<int>(std::size(kHelpLabels));
  int edgePixels = 0, textPixels = 0, textInMargins = 0, textBetweenColumns = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const std::uint32_t pixel = help[y * kW + x];
      const int fromEdge = std::min({x, y, kW - 1 - x, kH - 1 - y});
      if (fromEdge < kHelpEdge) {
        edgePixels += pixel == 0xFFE600 ? 1 : 0;
        continue;
      }
      if (pixel == fill) continue;
      ++textPixels;
      textInMargins += fromEdge < kHelpEdge + kMargin ? 1 : 0;
      // The headings run across both columns.
      const int line = (y - kHelpFirstLineY) / kHelpLineHeight;
      const bool heading = line == 0 || line == 1 + kKeys || line == 2 + kKeys + kLabels;
      textBetweenColumns += !heading && x >= kHelpMeaningX - kMargin && x < kHelpMeaningX ? 1 : 0;
    }
  }
  EXPECT_EQ(edgePixels, 2 * kHelpEdge * (kW + kH) - 4 * kHelpEdge * kHelpEdge) << "a yellow edge all round";
  EXPECT_GT(textPixels, 5000) << "the help's lines";
  EXPECT_EQ(textInMargins, 0) << "a line runs into the edge";
  EXPECT_EQ(textBetweenColumns, 0) << "a name runs into its meaning";

  run.Frame();
  run.Frame(kKeyF1);  // closed again: the title as before
  EXPECT_TRUE(run.Pixels() == title);
}

}  // namespace
}  // namespace zorvel
