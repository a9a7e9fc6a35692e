// Pause and single steps, frame by frame through the scripted platform.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/panel_commands.h"
#include "app/program.h"
#include "tests/app/fakes.h"
#include "tests/support/alloc_counter.h"

namespace zorvel {
namespace {

using testing::FakePanel;
using testing::FakePlatform;
using testing::TextAt;

class Watching : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(StartProgram(*program, platform, panel, 7), StartUpResult::Running); }
  bool Frame() { return RunFrame(*program, platform, panel); }
  // One frame with `key` held, then one with it released.
  void Tap(int key) {
    platform.Hold(key);
    ASSERT_TRUE(Frame());
    platform.Hold(key, false);
    ASSERT_TRUE(Frame());
  }
  void StartGame() {
    panel.Press(kCommandStartReset);
    ASSERT_TRUE(Frame());
    ASSERT_EQ(program->State, AppState::Playing);
  }
  void FramesUntilPieces(std::int32_t pieces) {
    for (int i = 0; i < 5000 && program->Play.PieceCount < pieces; ++i) ASSERT_TRUE(Frame());
    ASSERT_EQ(program->Play.PieceCount, pieces);
  }
  bool PauseShown() const { return TextAt(platform.Presented, kPauseTextX, kPauseTextY) != nullptr; }
  bool SameGame(const Game& other) const { return std::memcmp(&program->Play, &other, sizeof other) == 0; }

  FakePlatform platform;
  FakePanel panel;
  std::unique_ptr<Program> program = std::make_unique<Program>();
};

TEST_F(Watching, PHoldsTheGameStillAndShowsPauseUntilPressedAgain) {
  StartGame();
  FramesUntilPieces(3);
  EXPECT_FALSE(PauseShown());
  platform.Hold(kKeyP);
  ASSERT_TRUE(Frame());
  const Game frozen = program->Play;
  for (int i = 0; i < 30; ++i) {  // P still held, then released: the pause stays
    if (i == 10) platform.Hold(kKeyP, false);
    ASSERT_TRUE(Frame());
    EXPECT_TRUE(PauseShown()) << "frame " << i;
  }
  EXPECT_TRUE(SameGame(frozen));
  EXPECT_STREQ(TextAt(platform.Presented, kPauseTextX, kPauseTextY), "Pause");

  Tap(kKeyP);
  EXPECT_FALSE(PauseShown());
  EXPECT_FALSE(SameGame(frozen)) << "the game runs again";
}

TEST_F(Watching, NWhilePausedPlacesExactlyOnePieceAndStaysPaused) {
  program->Settings.FallInterval = 4;
  StartGame();
  Tap(kKeyP);  // paused during the ready countdown: the first N goes through it to the first piece
  ASSERT_EQ(program->Play.Phase, PlayPhase::Ready);
  for (std::int32_t piece = 1; piece <= 12; ++piece) {
    platform.Hold(kKeyN);
    for (int held = 0; held < 5; ++held) ASSERT_TRUE(Frame());  // a held key steps once
    platform.Hold(kKeyN, false);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(program->Play.PieceCount, piece);
    EXPECT_EQ(program->Play.Phase, PlayPhase::LockDelay) << "the new piece has just landed";
    EXPECT_TRUE(PauseShown());
  }
}

TEST_F(Watching, NWithoutPauseChangesNothing) {
  // Two programs from the same seed; one of them has N held throughout.
  FakePlatform quietPlatform;
  FakePanel quietPanel;
  auto quiet = std::make_unique<Program>();
  ASSERT_EQ(StartProgram(*quiet, quietPlatform, quietPanel, 7), StartUpResult::Running);
  quietPanel.Press(kCommandStartReset);
  StartGame();
  ASSERT_TRUE(RunFrame(*quiet, quietPlatform, quietPanel));
  for (int i = 0; i < 400; ++i) {
    platform.Hold(kKeyN, i % 3 == 0);
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(RunFrame(*quiet, quietPlatform, quietPanel));
  }
  EXPECT_GT(program->Play.PieceCount, 20);
  EXPECT_TRUE(SameGame(quiet->Play));
}

TEST_F(Watching, PAndNDoNothingOnTheTitleOrInTheEditor) {
  for (int i = 0; i < 6; ++i) {
    platform.Hold(i % 2 == 0 ? kKeyP : kKeyN);
    ASSERT_TRUE(Frame());
    platform.ReleaseAll();
    ASSERT_TRUE(Frame());
    EXPECT_EQ(program->State, AppState::Title);
    EXPECT_FALSE(program->Watch.Paused);
    EXPECT_FALSE(PauseShown());
  }
  panel.Press(kCommandEdit);
  ASSERT_TRUE(Frame());
  Tap(kKeyP);
  Tap(kKeyN);
  EXPECT_EQ(program->State, AppState::Editing);
  EXPECT_FALSE(program->Watch.Paused);
  EXPECT_FALSE(PauseShown());

  // Down on the title still selects quit, with P held as well.
  panel.Press(kCommandStartReset);
  ASSERT_TRUE(Frame());
  platform.Hold(kKeyP);
  platform.Hold(kKeyDown);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(program->TitleCursor, kTitleCursorQuit);
}

TEST_F(Watching, ANewGameStartsUnpaused) {
  StartGame();
  Tap(kKeyP);
  ASSERT_TRUE(program->Watch.Paused);
  panel.Press(kCommandStartReset);  // back to the title
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());
  StartGame();
  EXPECT_FALSE(program->Watch.Paused);
  EXPECT_EQ(program->Play.ReadyCounter, 1);
  EXPECT_FALSE(PauseShown());
}

TEST_F(Watching, NDuringTheGameOverAnimationDoesNothing) {
  // A layout full but for one gap per row: the game ends within a few pieces.
  for (int r = 1; r <= kEditMapRows; ++r) {
    for (int c = 1; c <= 10; ++c) program->Map.Cells[c][r] = c == (r * 3) % 10 + 1 ? 0 : 8;
  }
  program->Settings.FallInterval = 1;
  StartGame();
  for (int i = 0; i < 20000 && program->Play.Phase != PlayPhase::GameOver; ++i) ASSERT_TRUE(Frame());
  ASSERT_EQ(program->Play.Phase, PlayPhase::GameOver);
  Tap(kKeyP);
  const Game frozen = program->Play;
  Tap(kKeyN);
  EXPECT_TRUE(SameGame(frozen));
  EXPECT_TRUE(PauseShown());
}

TEST_F(Watching, PausingAndSteppingAllocateNothing) {
  StartGame();
  FramesUntilPieces(2);
  const std::uint64_t before = testing::AllocationCount();
  for (int i = 0; i < 40; ++i) {
    Tap(kKeyP);
    Tap(kKeyN);
    Tap(kKeyP);
    for (int f = 0; f < 5; ++f) ASSERT_TRUE(Frame());
  }
  EXPECT_EQ(testing::AllocationCount(), before);
}

}  // namespace
}  // namespace zorvel
