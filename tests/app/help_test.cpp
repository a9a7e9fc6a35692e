// The help over the screens, frame by frame through the scripted platform: its keys, what stands
// still under it, and that the screens are drawn as before once it is closed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/panel_commands.h"
#include "app/program.h"
#include "render/help_screen.h"
#include "tests/app/fakes.h"
#include "tests/app/program_frames.h"
#include "tests/support/alloc_counter.h"

namespace zorvel {
namespace {

using testing::DrawCall;

// Compares every draw call byte for byte. Text is compared by its pointer, not by its characters,
// and lists of different lengths differ at once.
bool SameDraws(const std::vector<DrawCall>& a, const std::vector<DrawCall>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::memcmp(&a[i], &b[i], sizeof a[i]) != 0) return false;
  }
  return true;
}

class Help : public testing::ProgramFrames {
 protected:
  // The box inside the help's edge; no screen draws one there.
  bool HelpShown() const {
    // Only the frame last presented is searched, so this tells whether the help is shown now.
    for (const DrawCall& d : platform.Presented) {
      if (d.What == DrawCall::BoxCall && d.X == kHelpEdge && d.Y == kHelpEdge) return true;
    }
    return false;
  }
};

// Five held frames must all show the help, so the key opens it once on its first frame and does
// not toggle it on every frame it is held. After release it stays open until the same key is
// tapped again.
TEST_F(Help, EitherKeyOpensItOnItsFirstFrameAndAgainClosesIt) {
  for (const int key : {kKeyH, kKeyF1}) {
    SCOPED_TRACE(key);
    platform.Hold(key);
    for (int held = 0; held < 5; ++held) {  // a held key acts once
      ASSERT_TRUE(Frame());
      EXPECT_TRUE(HelpShown()) << "held frame " << held;
    }
    platform.Hold(key, false);
    ASSERT_TRUE(Frame());
    EXPECT_TRUE(HelpShown());
    Tap(key);
    EXPECT_FALSE(HelpShown());
  }
}

// The heading is the text drawn on the help's first line; if several texts are there, the last one
// wins. The platform's Touch flag alone decides which closing key it names. The final H closes the
// help, so the next case opens it afresh.
TEST_F(Help, ItsKeysHeadingTellsHowItClosesWithKeysOrOnATouchScreen) {
  const struct {
    bool Touch;
    const char* Heading;
  } cases[] = {{false, "On the title (H or F1 closes this help)"},
               {true, "On the title (? closes this help)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Touch);
    platform.Touch = c.Touch;
    Tap(kKeyH);
    ASSERT_TRUE(HelpShown());
    const char* heading = nullptr;
    for (const DrawCall& d : platform.Presented) {
      if (d.What == DrawCall::TextCall && d.Y == kHelpFirstLineY) heading = d.Text;
    }
    ASSERT_NE(heading, nullptr);
    EXPECT_STREQ(heading, c.Heading);
    Tap(kKeyH);
  }
}

TEST_F(Help, TheTitleIsDrawnAsBeforeOnceItIsClosed) {
  // The reference is the title's first frame, taken before the help has ever been opened.
  ASSERT_TRUE(Frame());
  const std::vector<DrawCall> before = platform.Presented;
  EXPECT_FALSE(HelpShown()) << "off until asked for";
  Tap(kKeyH);
  ASSERT_TRUE(HelpShown());
  Tap(kKeyH);
  EXPECT_TRUE(SameDraws(platform.Presented, before));
}

// Down and Z are held while the help is up, so neither moves the cursor nor confirms it. After
// ReleaseAll and closing, Z on the unmoved cursor starts the game.
TEST_F(Help, TheTitleMenuWaitsWhileItIsShown) {
  Tap(kKeyF1);
  platform.Hold(kKeyDown);
  ASSERT_TRUE(Frame());
  platform.Hold(kKeyZ);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Frame()) << "Down and Z under the help must not quit";
  EXPECT_EQ(program->TitleCursor, kTitleCursorStart);
  EXPECT_EQ(program->State, AppState::Title);
  platform.ReleaseAll();
  Tap(kKeyF1);
  platform.Hold(kKeyZ);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(program->State, AppState::Playing) << "the menu reads its keys again";
}

TEST_F(Help, TheGameStandsStillUnderItWhatEverIsPressed) {
  // A fall interval of 2 and 150 frames leave a game in motion, so a frozen game is not merely an
  // idle one.
  program->Settings.FallInterval = 2;
  StartGame();
  for (int i = 0; i < 150; ++i) ASSERT_TRUE(Frame());
  Tap(kKeyH);
  const Game frozen = program->Play;
  // P, N, Tab and Z each change nothing under the help, not even the pause or the AI view.
  for (const int key : {kKeyP, kKeyN, kKeyTab, kKeyZ}) Tap(key);
  EXPECT_TRUE(SameGame(frozen));
  EXPECT_FALSE(program->Watch.Paused);
  EXPECT_FALSE(program->Watch.AiView);
  EXPECT_TRUE(HelpShown());
  Tap(kKeyH);
  EXPECT_FALSE(SameGame(frozen)) << "closed, the game runs on";
  EXPECT_FALSE(HelpShown());
}

TEST_F(Help, TheEditorTakesNoPaintUnderIt) {
  panel.Press(kCommandEdit);
  ASSERT_TRUE(Frame());
  Tap(kKeyH);
  // A click on column 1, row 1 of the grid.
  platform.MouseX = CellX(1) + 10;
  platform.MouseY = CellY(1) + 10;
  platform.MouseButtons = 1;
  ASSERT_TRUE(Frame());
  platform.MouseButtons = 0;
  ASSERT_TRUE(Frame());
  EXPECT_EQ(program->Editor.EditorGrid[1][1], 0);
  Tap(kKeyH);
  platform.MouseButtons = 1;
  ASSERT_TRUE(Frame());
  EXPECT_NE(program->Editor.EditorGrid[1][1], 0) << "closed, the click paints";
}

TEST_F(Help, LeavingItsScreenThroughThePanelClosesIt) {
  const struct {
    int Command;
    AppState After;
  } cases[] = {{kCommandStartReset, AppState::Playing}, {kCommandEdit, AppState::Editing}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Command);
    Tap(kKeyH);
    ASSERT_TRUE(HelpShown());
    panel.Press(c.Command);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(program->State, c.After);
    EXPECT_FALSE(HelpShown());
    // Two frames back to the title, asserted, so the next case opens the help from the title
    // again.
    panel.Press(kCommandStartReset);  // back to the title
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(Frame());
    ASSERT_EQ(program->State, AppState::Title);
  }
}

TEST_F(Help, ItsFramesAllocateNothing) {
  StartGame();
  Tap(kKeyH);
  // The count starts after the help has opened inside a running game, so only the frames spent
  // under it are measured.
  const std::uint64_t before = testing::AllocationCount();
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(Frame());
  EXPECT_EQ(testing::AllocationCount(), before);
}

}  // namespace
}  // namespace zorvel
