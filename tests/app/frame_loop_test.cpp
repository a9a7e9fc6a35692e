/*
 * Tests the program's start-up, its whole run and single frames against FakePlatform and
 * FakePanel. StartProgram runs the set-up steps, RunProgram adds the frame loop and shut-down, and
 * RunFrame runs one frame, returning false once the program should stop. The Frames fixture starts
 * a program with seed 42 and drives RunFrame. It reads what was on screen from the draws of the
 * last presented picture, looked up by text position through TextAt, so each check sees what that
 * frame showed, not draws still in progress.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/panel_commands.h"
#include "app/program.h"
#include "base/translation.h"
#include "tests/app/fakes.h"
#include "tests/support/alloc_counter.h"

namespace zorvel {
namespace {

using testing::FakePanel;
using testing::FakePlatform;
using testing::TextAt;

TEST(StartUp, RunsItsStepsInOrder) {
  FakePlatform platform;
  FakePanel panel;
  // Pointing the panel's log at the platform's Calls interleaves both in one list, so their
  // relative order can be checked.
  panel.SharedLog = &platform.Calls;
  auto program = std::make_unique<Program>();
  program->Map.Cells[3][4] = 7;  // whatever the map held, start-up empties it
  ASSERT_EQ(StartProgram(*program, platform, panel, 1), StartUpResult::Running);

  const std::vector<std::string> expected = {
      "SetRunWhileInactive", "Panel.Create", "Panel.Show",       "SetMessageHook", "SetMainWindowTitle",
      "SetWindowed",         "Initialise",   "DrawToBackBuffer", "LoadImage",      "LoadImage",
      "LoadImage",           "LoadImage",    "LoadImage",        "Present"};
  // Five LoadImage calls; the list below shows "png/block.png" loaded twice.
  EXPECT_EQ(std::vector<std::string>(platform.Calls.begin(), platform.Calls.end()), expected);
  EXPECT_EQ(platform.LoadedImages, (std::vector<std::string>{"png/wall.png", "png/block.png", "png/wall2.png",
                                                             "png/block.png", "png/e.png"}));
  EXPECT_TRUE(platform.RunWhileInactive);
  EXPECT_TRUE(platform.Windowed);
  // The window title is fixed at start-up, whatever the map or settings.
  EXPECT_EQ(platform.Title, "AI zorvel");

  EXPECT_EQ(program->State, AppState::Title);
  EXPECT_EQ(program->TitleCursor, 1);
  EXPECT_EQ(program->Settings.FallInterval, 10);
  EXPECT_EQ(program->Settings.GarbageInterval, 55);
  EXPECT_EQ(program->Settings.LookAhead, 1);
  EXPECT_EQ(program->Settings.AiControl, 1);
  EXPECT_EQ(program->Play.InForce.FallInterval, 10) << "the game has been reset";
  EXPECT_EQ(program->Map.Cells[3][4], 0);
  EXPECT_NE(program->Images.PlayWallImage, program->Images.EditWallImage);
}

TEST(StartUp, TakesTheCommandLinesSettingsAndLayout) {
  FakePlatform platform;
  FakePanel panel;
  CommandLineOptions options;
  options.FallInterval = 4;
  options.GarbageInterval = 20;
  options.LookAhead = 2;
  options.MapFile = "maps/start.zvl";
  options.Layout.Cells[3][4] = 7;
  auto program = std::make_unique<Program>();
  ASSERT_EQ(StartProgram(*program, platform, panel, 1, options), StartUpResult::Running);
  EXPECT_EQ(program->Settings.FallInterval, 10) << "look-ahead 2 plays at 10 or slower";
  EXPECT_EQ(program->Settings.GarbageInterval, 20);
  EXPECT_EQ(program->Settings.LookAhead, 2);
  EXPECT_EQ(program->Map.Cells[3][4], 7);
  ASSERT_TRUE(RunFrame(*program, platform, panel));
  EXPECT_EQ(program->Play.Field.Cells[3][4], 7) << "the first title frame shows the layout";
  EXPECT_EQ(program->DialogNames.LastMap.front(), '/') << "kept whole, whatever the working folder later";
  EXPECT_NE(program->DialogNames.LastMap.find("maps/start.zvl"), std::string::npos);
}

TEST(RunProgram, PanelThatCannotBeCreatedEndsWithAMessageBeforeThePlatformStarts) {
  FakePlatform platform;
  FakePanel panel;
  panel.CreateResult = false;
  // The message and its caption are the catalog's, in the user's language.
  SetTranslator([](const char* text) { return text[0] == 'E' ? "エラー" : "ウィンドウの作成に失敗しました"; },
                nullptr);
  const int exitCode = RunProgram(platform, panel);
  // The translator is cleared straight after the run, so the tests that follow draw untranslated
  // text.
  SetTranslator(nullptr, nullptr);
  EXPECT_EQ(exitCode, 1);
  ASSERT_EQ(panel.Messages.size(), 1u);
  EXPECT_EQ(panel.Messages[0].first, "ウィンドウの作成に失敗しました");
  EXPECT_EQ(panel.Messages[0].second, "エラー");
  EXPECT_EQ(kPanelFailureText, std::string("Could not create the window")) << "English without a catalog";
  // Only SetRunWhileInactive ran: a failed panel stops before the platform is initialised.
  EXPECT_EQ(std::vector<std::string>(platform.Calls.begin(), platform.Calls.end()),
            std::vector<std::string>{"SetRunWhileInactive"});
}

TEST(RunProgram, EndsWithExitCodeZero) {
  struct Case {
    const char* Name;
    bool DownAndZ;     // the title menu's quit entry
    int CloseAtFrame;  // the panel is closed during this frame's messages; 0 never
    int FailPresent;   // this present fails; 0 never
    int InitialiseResult;
    int ExpectedFrames, ExpectedPresents;
  };
  // Worked counts: start-up presents once. Quitting from the menu runs one frame and presents
  // nothing more. A panel closed in frame 3 leaves frames 1 and 2 presented, 3 in all. A failing
  // 4th present ends after frame 3. A failed Initialise makes the fake's start-up present fail
  // too, so no frame runs. The exit code is 0 in every case.
  const Case cases[] = {
      {"quit entry: that frame is not presented", true, 0, 0, 0, 1, 1},
      {"panel closed", false, 3, 0, 0, 3, 3},
      {"present fails", false, 0, 4, 0, 3, 4},
      {"platform cannot start: no frame", false, 0, 0, -1, 0, 1},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    FakePanel panel;
    platform.Hold(kKeyDown, c.DownAndZ);
    platform.Hold(kKeyZ, c.DownAndZ);
    platform.FailPresentNumber = c.FailPresent;
    platform.InitialiseResult = c.InitialiseResult;
    // The panel counts as closed only during the chosen frame; every other frame sets it back to
    // open.
    platform.OnFrame = [&](int frame) { panel.Closed = frame == c.CloseAtFrame; };
    EXPECT_EQ(RunProgram(platform, panel), 0) << c.Name;
    EXPECT_EQ(platform.Frames, c.ExpectedFrames) << c.Name;
    EXPECT_EQ(platform.PresentCount, c.ExpectedPresents) << c.Name;
    EXPECT_EQ(platform.CountCalls("ShutDown"), 1) << c.Name;
    EXPECT_TRUE(panel.Messages.empty()) << c.Name;
  }
}

// A started program driven one frame at a time.
class Frames : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(StartProgram(*program, platform, panel, 42), StartUpResult::Running); }
  bool Frame() { return RunFrame(*program, platform, panel); }
  const char* Shown(int x, int y) const { return TextAt(platform.Presented, x, y); }
  std::string ShownSpeed() const {
    // The fixed position (60, 365) is where these tests read the speed value.
    const char* text = Shown(60, 365);
    return text != nullptr ? text : "(none)";
  }
  int CellTilesShown() const {
    int n = 0;
    for (const testing::DrawCall& d : platform.Presented) {
      // A tile counts only when its draw position falls inside the board's cell area.
      const bool inCellArea = d.X >= 110 && d.X < 310 && d.Y >= 60 && d.Y < 460;
      n += d.What == testing::DrawCall::PartCall && inCellArea ? 1 : 0;
    }
    return n;
  }
  void StartWithPanel() {
    panel.Press(kCommandStartReset);
    ASSERT_TRUE(Frame());
    ASSERT_EQ(program->State, AppState::Playing);
  }

  FakePlatform platform;
  FakePanel panel;
  std::unique_ptr<Program> program = std::make_unique<Program>();
};

TEST_F(Frames, TitleFrameShowsTheResetGameAndMarksThePanel) {
  program->Map.Cells[2][1] = 3;
  ASSERT_TRUE(Frame());
  EXPECT_EQ(program->State, AppState::Title);
  EXPECT_EQ(program->Play.Field.Cells[2][1], 3) << "the title shows the layout";
  EXPECT_STREQ(Shown(0, 365), "Speed");
  EXPECT_EQ(panel.RepaintMarks, 1);
}

TEST_F(Frames, ZOnTheTitleStartsAGameWhoseFirstStepRunsInThatFrame) {
  platform.Hold(kKeyZ);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(program->State, AppState::Playing);
  EXPECT_EQ(program->Play.Phase, PlayPhase::Ready);
  // ReadyCounter is already 1, so the new game took its first step in the same frame that Z
  // started it.
  EXPECT_EQ(program->Play.ReadyCounter, 1);
  EXPECT_STREQ(Shown(150, 200), "Ready") << "the presented picture is the play screen";
  // Two presents: the start-up one and this frame's.
  EXPECT_EQ(platform.PresentCount, 2);
}

TEST_F(Frames, TapsAndClicksBetweenFramesAreNotLost) {
  platform.Tap(kKeyZ);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(program->State, AppState::Playing) << "a tapped Z starts the game";

  panel.Press(kCommandEdit);
  ASSERT_TRUE(Frame());
  platform.MouseButtonPresses = 1;  // clicked and released between the samples
  // Cell (1, 1) is at (120, 450) and cells are 20 pixels apart, so x = 200 is column 5 and y = 430
  // is row 2.
  platform.MouseX = 120 + 20 * 4;   // inside cell (5, 2)
  platform.MouseY = 450 - 20;
  ASSERT_TRUE(Frame());
  EXPECT_EQ(program->Map.Cells[5][2], 1);
}

TEST_F(Frames, AFrameThatBeginsInResetPresentsBlackAndTheTitleFollows) {
  struct Case {
    const char* Name;
    std::vector<int> Before;  // commands, one frame each
    int Leave;
  };
  const Case cases[] = {
      {"Start, Reset during a game", {kCommandStartReset}, kCommandStartReset},
      {"Start, Reset in the editor", {kCommandEdit}, kCommandStartReset},
      {"Load Editmap, cancelled", {kCommandStartReset}, kCommandLoadMap},
  };
  for (const Case& c : cases) {
    for (int command : c.Before) {
      panel.Press(command);
      ASSERT_TRUE(Frame()) << c.Name;
    }
    ASSERT_TRUE(Frame()) << c.Name;
    panel.Press(c.Leave);
    ASSERT_TRUE(Frame()) << c.Name;
    EXPECT_EQ(program->State, AppState::Title) << c.Name;
    // The frame that enters the title after a reset presents an empty draw list, and the next
    // frame draws the title.
    EXPECT_TRUE(platform.Presented.empty()) << c.Name << ": nothing drawn after the clear";
    ASSERT_TRUE(Frame()) << c.Name;
    EXPECT_STREQ(Shown(0, 365), "Speed") << c.Name;
  }
}

TEST_F(Frames, TheFrameThatEndsAGameShowsItsPlayScreenAndTheNextTheTitle) {
  // Rows 1..15 each with one gap in a different column: the game is over within a few pieces.
  for (int r = 1; r <= kEditMapRows; ++r) {
    // The gap column is (r * 3) % 10 + 1, which is column 4 for row 1, 7 for row 2, 10 for row 3
    // and 3 for row 4. Each row keeps 9 filled cells, which is where 9 * kEditMapRows below comes
    // from.
    for (int c = 1; c <= 10; ++c) program->Map.Cells[c][r] = c == (r * 3) % 10 + 1 ? 0 : 8;
  }
  program->Settings.FallInterval = 1;
  StartWithPanel();
  int frames = 0;
  // The 20000-frame cap stops the loop if the game never ends; the ASSERT below then fails.
  while (program->State == AppState::Playing && frames < 20000) {
    ASSERT_TRUE(Frame());
    ++frames;
  }
  ASSERT_EQ(program->State, AppState::Title) << "the game did not end";
  // The animation has emptied the field: the play screen of that frame shows no cells, while the
  // title's reset brings the layout back.
  EXPECT_STREQ(Shown(0, 365), "Speed");
  EXPECT_EQ(CellTilesShown(), 0);
  ASSERT_TRUE(Frame());
  EXPECT_STREQ(Shown(0, 365), "Speed");
  EXPECT_EQ(CellTilesShown(), 9 * kEditMapRows);
}

TEST_F(Frames, NoGameStepRunsOnceThePanelIsClosed) {
  StartWithPanel();
  ASSERT_TRUE(Frame());
  const int counter = program->Play.ReadyCounter;
  const int presents = platform.PresentCount;
  panel.Closed = true;
  // Once the panel is closed, RunFrame returns false without stepping the game or presenting.
  EXPECT_FALSE(Frame());
  EXPECT_EQ(program->Play.ReadyCounter, counter);
  EXPECT_EQ(platform.PresentCount, presents);
}

TEST_F(Frames, TitleCursorIsKeptAcrossGames) {
  platform.Hold(kKeyDown);
  ASSERT_TRUE(Frame());
  platform.ReleaseAll();
  // Down moves the cursor from 1 to 2, and the cursor survives the game that follows.
  EXPECT_EQ(program->TitleCursor, 2);
  StartWithPanel();
  panel.Press(kCommandStartReset);
  ASSERT_TRUE(Frame());
  ASSERT_EQ(program->State, AppState::Title);
  const int presents = platform.PresentCount;
  platform.Hold(kKeyZ);
  // With the cursor on 2, Z picks the quit entry, so that frame is not presented.
  EXPECT_FALSE(Frame()) << "Z now quits";
  EXPECT_EQ(program->State, AppState::Quit);
  EXPECT_EQ(platform.PresentCount, presents);
}

TEST_F(Frames, SpeedUpOnTheTitleShowsInThatFramesPicture) {
  ASSERT_TRUE(Frame());
  EXPECT_EQ(ShownSpeed(), "10");
  panel.Press(kCommandSpeedUp);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(ShownSpeed(), "9");
  EXPECT_EQ(program->Settings.FallInterval, 9);
}

TEST_F(Frames, QuickClicksEachTakeEffectInTurn) {
  program->Settings.FallInterval = 60;
  // On the title every frame's reset applies the next click.
  for (int i = 0; i < 16; ++i) panel.Press(kCommandSpeedUp);
  std::vector<std::string> shown;
  for (int i = 0; i < 17; ++i) {
    ASSERT_TRUE(Frame());
    shown.push_back(ShownSpeed());
  }
  // Each title frame applies one click, going 60, 50, 40, 30, 25, 20, 15, 10 and then down by one.
  // The 17th frame has no click left and stays at 1, the floor.
  EXPECT_EQ(shown, (std::vector<std::string>{"50", "40", "30", "25", "20", "15", "10", "9", "8", "7", "6",
                                             "5", "4", "3", "2", "1", "1"}));

  // In a game they wait for the lock delays; a click the other way is not swallowed either.
  StartWithPanel();
  for (int i = 0; i < 5; ++i) panel.Press(kCommandSpeedDown);
  panel.Press(kCommandSpeedUp);
  int frames = 0;
  // The loop waits until no click is queued and no speed request is pending, capped at 5000
  // frames.
  do {
    ASSERT_TRUE(Frame());
  } while (++frames < 5000 &&
           (program->Clicks.Count > 0 || program->Requests.SpeedRequest != PanelRequest::None));
  EXPECT_EQ(program->Settings.FallInterval, 5) << "1 + 5 - 1";
  EXPECT_EQ(program->Play.InForce.FallInterval, 5);
}

TEST_F(Frames, SpeedUpInTheEditorIsDropped) {
  panel.Press(kCommandEdit);
  ASSERT_TRUE(Frame());
  panel.Press(kCommandSpeedUp);
  ASSERT_TRUE(Frame());
  // A speed click in the editor is dropped, not kept as a pending request, so the title still
  // shows 10.
  EXPECT_EQ(program->Requests.SpeedRequest, PanelRequest::None);
  panel.Press(kCommandStartReset);
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());
  EXPECT_EQ(ShownSpeed(), "10");
}

TEST_F(Frames, EditorFramePaintsWithThisFramesMouseIntoTheEditMap) {
  panel.Press(kCommandEdit);
  platform.MouseButtons = 1;
  platform.MouseX = 120;  // inside cell (1, 1)
  platform.MouseY = 450;
  ASSERT_TRUE(Frame());
  EXPECT_EQ(program->State, AppState::Editing);
  // The click at (120, 450) in the editor's first frame paints 1 into cell (1, 1) of the edit map.
  EXPECT_EQ(program->Map.Cells[1][1], 1);
  EXPECT_STREQ(Shown(0, 0), "Edit Mode");
  platform.MouseButtons = 0;
  panel.Press(kCommandStartReset);
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());
  EXPECT_EQ(program->Play.Field.Cells[1][1], 1) << "the title shows the edited layout";
}

TEST_F(Frames, NothingAllocatesAcrossManyFrames) {
  program->Settings.FallInterval = 1;
  const std::uint64_t before = testing::AllocationCount();
  // With Z held, each title frame starts a new game at once, so the 4000 frames run through many
  // whole games at fall interval 1.
  platform.Hold(kKeyZ);  // every title frame starts the next game at once
  for (int i = 0; i < 4000; ++i) ASSERT_TRUE(Frame());
  platform.ReleaseAll();
  panel.Press(kCommandEdit);
  platform.MouseButtons = 1;
  for (int i = 0; i < 100; ++i) {
    platform.MouseX = 100 + i * 3;
    platform.MouseY = 460 - i * 3;
    ASSERT_TRUE(Frame());
  }
  panel.Press(kCommandStartReset);
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(Frame());
  // The count is unchanged across play, painting in the editor and the return to the title.
  EXPECT_EQ(testing::AllocationCount(), before);
}

}  // namespace
}  // namespace zorvel
