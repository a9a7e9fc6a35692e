// The AI's view drawn by the real SDL drawing into memory: off, the picture is the play screen's
// pixel for pixel; on, it adds only the outlines over the cells, its two lines above the wall and
// the reasons' panel over the lower previews. "Pause" reads over any cells.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/panel_commands.h"
#include "app/program.h"
#include "platform/sdl_platform.h"
#include "render/ai_view.h"
#include "tests/app/fakes.h"

namespace zorvel {
namespace {

using testing::FakePanel;

struct ScreenRun {
  std::unique_ptr<OffscreenPlatform> Screen = CreateOffscreenPlatform();
  FakePanel Panel;
  std::unique_ptr<Program> Play = std::make_unique<Program>();
  std::uint8_t Keys[256] = {};

  ScreenRun() {
    EXPECT_EQ(StartProgram(*Play, *Screen, Panel, 99), StartUpResult::Running);
    Panel.Press(kCommandStartReset);
  }
  void Frame(int key = -1) {
    std::fill(std::begin(Keys), std::end(Keys), std::uint8_t{0});
    if (key >= 0) Keys[key] = 1;
    Screen->SetKeyboardState(Keys);
    ASSERT_TRUE(RunFrame(*Play, *Screen, Panel));
  }
  // Pixels that differ from the other run's picture.
  int Differences(ScreenRun& other) {
    const std::vector<std::uint32_t> mine = Pixels();
    const std::vector<std::uint32_t> theirs = other.Pixels();
    int n = 0;
    for (std::size_t i = 0; i < mine.size(); ++i) n += mine[i] != theirs[i] ? 1 : 0;
    return n;
  }
  std::vector<std::uint32_t> Pixels() {
    std::vector<std::uint32_t> pixels(OffscreenPlatform::kWidth * OffscreenPlatform::kHeight);
    EXPECT_TRUE(Screen->ReadPixels(pixels.data()));
    return pixels;
  }
};

TEST(AiViewOnScreen, OffIsPixelIdenticalAndOnDrawsOnlyOverTheCellsAndAboveTheWall) {
  ScreenRun plain;
  ScreenRun watched;
  // Into a lock delay some pieces into the game.
  for (int i = 0; i < 200 || plain.Play->Play.Phase != PlayPhase::LockDelay; ++i) {
    plain.Frame();
    watched.Frame();
    ASSERT_LT(i, 2000);
  }
  ASSERT_EQ(plain.Differences(watched), 0);

  plain.Frame();
  watched.Frame(kKeyTab);
  ASSERT_TRUE(watched.Play->Watch.AiView);
  ASSERT_EQ(watched.Play->Play.Phase, PlayPhase::LockDelay);
  const std::vector<std::uint32_t> off = plain.Pixels();
  const std::vector<std::uint32_t> on = watched.Pixels();
  int changedInCells = 0, changedAbove = 0, changedInReasons = 0, changedElsewhere = 0;
  for (int y = 0; y < OffscreenPlatform::kHeight; ++y) {
    for (int x = 0; x < OffscreenPlatform::kWidth; ++x) {
      if (off[y * OffscreenPlatform::kWidth + x] == on[y * OffscreenPlatform::kWidth + x]) continue;
      const bool inCells = x >= 110 && x < 310 && y >= 60 && y < 460;
      const bool above = y < 50;
      const bool inReasons = x >= kAiReasonsLeft && y >= kAiReasonsTop;
      (inCells     ? changedInCells
       : above     ? changedAbove
       : inReasons ? changedInReasons
                   : changedElsewhere) += 1;
    }
  }
  EXPECT_GT(changedInCells, 40) << "the chosen placement's outline";
  EXPECT_GT(changedAbove, 100) << "the decision's text";
  EXPECT_GT(changedInReasons, 1000) << "the reasons' panel";
  EXPECT_EQ(changedElsewhere, 0);

  plain.Frame();
  watched.Frame();
  watched.Frame(kKeyTab);  // off again: the same picture as never having had it
  plain.Frame();
  EXPECT_FALSE(watched.Play->Watch.AiView);
  EXPECT_EQ(plain.Differences(watched), 0);
  for (int i = 0; i < 100; ++i) {
    plain.Frame();
    watched.Frame();
  }
  EXPECT_EQ(plain.Differences(watched), 0);
}

// WCAG's relative luminance of a 0xRRGGBB pixel, and the contrast ratio of two.
double Luminance(std::uint32_t rgb) {
  double sum = 0;
  const double weights[3] = {0.2126, 0.7152, 0.0722};
  for (int i = 0; i < 3; ++i) {
    const double c = ((rgb >> (16 - 8 * i)) & 0xFFu) / 255.0;
    sum += weights[i] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return sum;
}
double Contrast(std::uint32_t a, std::uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Over a board full of grey blocks, where white text alone is hard to read, "Pause" stands on a
// band of its own: the band hides the cells behind the text, and the text has at least 4.5:1
// contrast (WCAG AA) with it.
TEST(OverlayOnScreen, PauseReadsOverAFullGreyBoard) {
  ASSERT_EQ(::chdir(ZORVEL_IMAGE_ROOT), 0);  // where "png/block.png" is found
  ScreenRun run;
  for (int i = 0; i < 120; ++i) run.Frame();
  run.Frame(kKeyP);
  ASSERT_TRUE(run.Play->Watch.Paused);
  for (std::int32_t c = 1; c <= kColumns; ++c)
    for (std::int32_t r = 1; r <= kRows; ++r) run.Play->Play.Field.Cells[c][r] = 8;
  run.Frame();
  const std::vector<std::uint32_t> pixels = run.Pixels();
  const auto at = [&](int x, int y) { return pixels[y * OffscreenPlatform::kWidth + x]; };
  ASSERT_GT(Luminance(at(CellX(5) + 10, CellY(2) + 10)), 0.1) << "the grey tiles are drawn";

  const int top = kPauseTextY - kOverlayBandAbove;
  const std::uint32_t band = at(CellX(1), top);
  std::uint32_t brightest = band;
  for (int y = top; y < top + kOverlayBandHeight; ++y) {
    for (int x = CellX(1); x < CellX(kColumns) + kCellSize; ++x) {
      const bool inText =
          x >= kPauseTextX && x < kPauseTextX + 60 && y >= kPauseTextY && y < kPauseTextY + 20;
      if (!inText) {
        ASSERT_EQ(at(x, y), band) << "at " << x << ", " << y;
      } else if (Luminance(at(x, y)) > Luminance(brightest)) {
        brightest = at(x, y);
      }
    }
  }
  EXPECT_GE(Contrast(brightest, band), 4.5);
}

}  // namespace
}  // namespace zorvel
