// The real main window; needs an X display (CI runs it under Xvfb, skips it without one).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sdl_platform.h"

namespace zorvel {
namespace {

TEST(SdlWindow, RunsFramesUntilTheQuitArrivesAndKeepsIt) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  auto platform = CreateSdlPlatform();
  EXPECT_NE(platform->Present(), 0) << "not initialised";
  platform->SetRunWhileInactive(true);
  platform->SetWindowed(true);
  ASSERT_EQ(platform->Initialise(), 0);
  int hookCalls = 0;
  platform->SetMessageHook([&hookCalls] {
    ++hookCalls;
    return 0;
  });
  platform->DrawToBackBuffer();
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_EQ(platform->ProcessMessages(), 0);
    ASSERT_EQ(platform->ClearBackBuffer(), 0);
    platform->DrawText(0, 0, 0xFFFFFF, "zorvel");
    ASSERT_EQ(platform->Present(), 0);
  }
  EXPECT_EQ(hookCalls, 3);

  // Closing the window reaches the program as SDL_QUIT.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  EXPECT_NE(platform->ProcessMessages(), 0);
  EXPECT_NE(platform->ProcessMessages(), 0) << "a quit is kept";
  EXPECT_NE(platform->Present(), 0);
  EXPECT_EQ(hookCalls, 4) << "no hook after the quit";

  platform->ShutDown();
  EXPECT_NE(platform->ClearBackBuffer(), 0);
  EXPECT_NE(platform->Present(), 0);
}

}  // namespace
}  // namespace zorvel
