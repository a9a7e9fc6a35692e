#include "app/input.h"

#include <limits>

#include "render/help_screen.h"

namespace zorvel {

void SampleKeys(Platform& platform, KeyHoldCounters& counters) {
  std::uint8_t keys[256] = {};
  std::uint8_t presses[256] = {};
  platform.ReadKeyboard(keys);
  platform.ReadKeyPresses(presses);
  for (int k = 0; k < 256; ++k) {
    std::int32_t& frames = counters.Frames[k];
    // A key that went down and up again since the last sample counts as held in this one.
    if (keys[k] == 0 && presses[k] == 0) {
      frames = 0;
    } else if (frames < std::numeric_limits<std::int32_t>::max()) {
      // A key held for years must not wrap round to a negative count ("not held").
      ++frames;
    }
  }
}

std::int32_t KeyHeldFrames(const KeyHoldCounters& counters, int keyCode) {
  if (keyCode < 0 || keyCode > 255) return 0;
  return counters.Frames[keyCode];
}

void SampleMouse(Platform& platform, MouseSample& mouse) {
  // A click made between two samples counts as held in this one, like a tapped key.
  mouse.Buttons = platform.ReadMouseButtons() | platform.ReadMouseButtonPresses();
  int x = 0;
  int y = 0;
  platform.ReadMousePosition(&x, &y);
  mouse.X = x;
  mouse.Y = y;
}

void TitleMenuInput(const KeyHoldCounters& counters, std::int32_t& titleCursor, AppState& appState) {
  if (KeyHeldFrames(counters, kKeyUp) > 0) titleCursor = kTitleCursorStart;
  if (KeyHeldFrames(counters, kKeyDown) > 0) titleCursor = kTitleCursorQuit;
  if (KeyHeldFrames(counters, kKeyZ) > 0) {
    if (titleCursor == kTitleCursorStart) appState = AppState::Start;
    if (titleCursor == kTitleCursorQuit) appState = AppState::Quit;
  }
}

void HelpInput(const KeyHoldCounters& counters, AppState appState, KeyMode screen, HelpState& help) {
  if (help.Shown && appState != help.Over) help.Shown = false;
  const bool onScreen =
      appState == AppState::Title || appState == AppState::Playing || appState == AppState::Editing;
  const bool pressed = KeyHeldFrames(counters, kKeyH) == 1 || KeyHeldFrames(counters, kKeyF1) == 1;
  if (help.Shown && !pressed) {
    const std::int32_t turn =
        (KeyHeldFrames(counters, kKeyRight) == 1 ? 1 : 0) - (KeyHeldFrames(counters, kKeyLeft) == 1 ? 1 : 0);
    help.Page = static_cast<KeyMode>((static_cast<std::int32_t>(help.Page) + turn + kHelpPages) % kHelpPages);
    return;
  }
  if (!onScreen || !pressed) return;
  help.Shown = !help.Shown;
  help.Over = appState;
  help.Page = screen;
}

}  // namespace zorvel
