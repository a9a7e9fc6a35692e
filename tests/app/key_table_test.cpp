// The key table against the program: a key it lacks does nothing on any screen, each screen opens
// the help at its own page, and that page names every key of the table that acts there.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/panel_commands.h"
#include "app/program.h"
#include "render/help_screen.h"
#include "tests/app/fakes.h"
#include "tests/app/program_frames.h"

namespace zorvel {
namespace {

using testing::DrawCall;
using testing::FakePanel;
using testing::FakePlatform;

bool InTable(int code) {
  for (const KeyBinding& key : kKeyTable) {
    if (key.Code == code) return true;
  }
  return false;
}

bool MouseActsIn(KeyMode mode) {
  for (const KeyBinding& key : kKeyTable) {
    if (key.Code == 0 && key.In(mode) != nullptr) return true;
  }
  return false;
}

// A program on the scripted platform, brought to one screen.
struct Window : testing::ProgramWindow {
  Window() { EXPECT_EQ(StartProgram(*Play, Platform, Panel, 11), StartUpResult::Running); }
  void GoTo(KeyMode mode) {
    if (mode == KeyMode::Editor) Panel.Press(kCommandEdit);
    if (mode == KeyMode::Game || mode == KeyMode::Pause || mode == KeyMode::Trial) {
      Play->Settings.FallInterval = 2;
      Panel.Press(kCommandStartReset);
      for (int i = 0; i < 200; ++i) Frame();
    }
    if (mode == KeyMode::Pause || mode == KeyMode::Trial) Tap(kKeyP);
    if (mode == KeyMode::Trial) Tap(kKeyT);
    Frame();
  }
  // The page of the help shown, by its heading; -1 when none is.
  int HelpPage() const {
    const char* heading = testing::TextAt(Platform.Presented, kHelpHeadingX, kHelpFirstLineY);
    for (int page = 0; page < kHelpPages; ++page) {
      if (heading != nullptr &&
          std::strncmp(heading, kKeyModeTitles[page], std::strlen(kKeyModeTitles[page])) == 0)
        return page;
    }
    return -1;
  }
};

bool SameDraws(const std::vector<DrawCall>& a, const std::vector<DrawCall>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

constexpr KeyMode kScreens[] = {KeyMode::Title, KeyMode::Game, KeyMode::Pause, KeyMode::Trial,
                                KeyMode::Editor};

// Two programs side by side, one given every key the table lacks (and the mouse where the table
// gives it nothing to do), frame after frame: whatever they show or keep must stay the same.
TEST(KeyTable, AKeyItLacksDoesNothingOnAnyScreen) {
  for (const KeyMode mode : kScreens) {
    SCOPED_TRACE(kKeyModeTitles[static_cast<int>(mode)]);
    Window still;
    Window pressed;
    still.GoTo(mode);
    pressed.GoTo(mode);
    for (int frame = 0; frame < 6; ++frame) {
      for (int code = 0; code < 256; ++code) {
        if (InTable(code)) continue;
        if (frame == 0) pressed.Platform.Tap(code);
        pressed.Platform.Hold(code, frame < 3);
      }
      if (!MouseActsIn(mode)) {
        pressed.Platform.MouseButtons = frame < 3 ? 7 : 0;
        pressed.Platform.MouseX = CellX(1 + frame) + 5;
        pressed.Platform.MouseY = CellY(3) + 5;
      }
      still.Frame();
      pressed.Frame();
      ASSERT_TRUE(SameDraws(still.Platform.Presented, pressed.Platform.Presented)) << "frame " << frame;
      ASSERT_EQ(std::memcmp(&still.Play->Play, &pressed.Play->Play, sizeof(Game)), 0) << "frame " << frame;
      ASSERT_EQ(still.Play->State, pressed.Play->State);
    }
  }
}

TEST(KeyTable, EachScreenOpensTheHelpAtItsOwnPageAndLeftAndRightTurnThePages) {
  for (const KeyMode mode : kScreens) {
    SCOPED_TRACE(kKeyModeTitles[static_cast<int>(mode)]);
    Window window;
    window.GoTo(mode);
    ASSERT_EQ(window.HelpPage(), -1) << "off until asked for";
    window.Tap(kKeyF1);
    const int page = static_cast<int>(mode);
    EXPECT_EQ(window.HelpPage(), page);
    window.Tap(kKeyRight);
    EXPECT_EQ(window.HelpPage(), (page + 1) % kHelpPages);
    window.Tap(kKeyLeft);
    window.Tap(kKeyLeft);
    EXPECT_EQ(window.HelpPage(), (page + kHelpPages - 1) % kHelpPages);
    window.Tap(kKeyH);
    EXPECT_EQ(window.HelpPage(), -1);
  }
}

// Every page names each key that acts on its screen, on a line that tells what it does there.
TEST(KeyTable, TheHelpListsEveryKeyOnEveryScreen) {
  for (int page = 0; page < kHelpPages; ++page) {
    const auto mode = static_cast<KeyMode>(page);
    SCOPED_TRACE(kKeyModeTitles[page]);
    FakePlatform canvas;
    DrawHelpScreen(canvas, HelpClosing::Keys, mode);
    for (const KeyBinding& key : kKeyTable) {
      if (key.In(mode) == nullptr) continue;
      bool listed = false;
      for (const DrawCall& name : canvas.Frame) {
        if (name.What != DrawCall::TextCall || name.X != kHelpNameX) continue;
        const char* meaning = testing::TextAt(canvas.Frame, kHelpMeaningX, name.Y);
        const std::string names = std::string(", ") + name.Text + ", ";
        listed = listed || (names.find(std::string(", ") + key.Name + ", ") != std::string::npos &&
                            meaning != nullptr && std::strcmp(meaning, key.In(mode)) == 0);
      }
      EXPECT_TRUE(listed) << key.Name;
    }
    // How to leave and turn the help: its heading and last line name the help's own keys.
    std::string edges;
    for (const DrawCall& d : canvas.Frame) {
      if (d.What == DrawCall::TextCall && d.X == kHelpHeadingX) edges.append(d.Text).append("\n");
    }
    for (const KeyBinding& key : kKeyTable) {
      if (key.Help == nullptr) continue;
      EXPECT_NE(edges.find(key.Name), std::string::npos) << key.Name;
    }
  }
}

// The panel's buttons, every one, on every page.
TEST(KeyTable, TheHelpNamesEveryButtonOfThePanel) {
  for (const PanelButton& button : kPanelButtons) {
    bool named = false;
    for (const HelpLine& line : kHelpButtons) {
      const std::string names = std::string(", ") + line.Name + ", ";
      named = named || names.find(std::string(", ") + button.Label + ", ") != std::string::npos;
    }
    EXPECT_TRUE(named) << button.Label;
  }
}

}  // namespace
}  // namespace zorvel
