// Keyboard and mouse sampling once per frame, and the keyboard title menu.
#pragma once

#include <cstdint>

#include "app/app_state.h"
#include "flow/game.h"
#include "platform/platform.h"

namespace zorvel {

// Consecutive frames each key has been held at the sampling step, indexed by DirectInput code;
// 0 while the key is up. Never reset after start-up.
struct KeyHoldCounters {
  std::int32_t Frames[256];
};

// The mouse of this frame, replaced every frame whatever the AppState.
struct MouseSample {
  std::int32_t Buttons;  // bit 0 left, bit 1 right, bit 2 middle
  std::int32_t X, Y;     // client pixels, not clamped (negative or beyond the window outside it)
};

// The help over the screen it was opened on; off at start-up.
struct HelpState {
  bool Shown;
  AppState Over;  // the screen under it: leaving that screen closes it
  KeyMode Page;   // the page shown: at first the one of the screen it was opened on
};

// TitleCursor values: the selected title menu entry.
inline constexpr std::int32_t kTitleCursorStart = 1;
inline constexpr std::int32_t kTitleCursorQuit = 2;

// Adds one frame to every held key's counter and zeroes the others. A key tapped since the last
// sample (down and up again) counts as held.
void SampleKeys(Platform& platform, KeyHoldCounters& counters);

// The counter of one key code; 0 for a code outside 0..255.
std::int32_t KeyHeldFrames(const KeyHoldCounters& counters, int keyCode);

// Buttons first (held, or pressed since the last sample), then the position.
void SampleMouse(Platform& platform, MouseSample& mouse);

// Up selects start, Down selects quit (Down wins when both are held), Z acts on the selection.
// Looks at held keys, not presses: it acts in every frame the key is down.
void TitleMenuInput(const KeyHoldCounters& counters, std::int32_t& titleCursor, AppState& appState);

// H or F1 shows or hides the help over the title, a game or the editor, on the frame its key goes
// down, at the page of `screen`; Left and Right turn its pages. A help whose screen has been left (a
// panel button) closes.
void HelpInput(const KeyHoldCounters& counters, AppState appState, KeyMode screen, HelpState& help);

}  // namespace zorvel
