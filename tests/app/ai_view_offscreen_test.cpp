// The AI's view drawn by the real SDL drawing into memory: off, the picture is the play screen's
// pixel for pixel; on, it adds only the outlines over the cells, its two lines above the wall and
// the reasons' panel over the lower previews.
#include <gtest/gtest.h>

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
    Keys[kKeyTab] = key == kKeyTab ? 1 : 0;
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

}  // namespace
}  // namespace zorvel
