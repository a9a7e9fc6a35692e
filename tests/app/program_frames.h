// A program started on the scripted platform and panel, run frame by frame by the tests of what
// the keys do during its frames.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/panel_commands.h"
#include "app/program.h"
#include "tests/app/fakes.h"

namespace zorvel::testing {

class ProgramFrames : public ::testing::Test {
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
  bool SameGame(const Game& other) const { return std::memcmp(&program->Play, &other, sizeof other) == 0; }

  FakePlatform platform;
  FakePanel panel;
  std::unique_ptr<Program> program = std::make_unique<Program>();
};

// A program on the scripted platform and panel, for tests that run several side by side.
struct ProgramWindow {
  FakePlatform Platform;
  FakePanel Panel;
  std::unique_ptr<Program> Play = std::make_unique<Program>();

  void Frame() { ASSERT_TRUE(RunFrame(*Play, Platform, Panel)); }
  // One frame with `key` held, then one with it released.
  void Tap(int key) {
    Platform.Hold(key);
    Frame();
    Platform.Hold(key, false);
    Frame();
  }
};

}  // namespace zorvel::testing
