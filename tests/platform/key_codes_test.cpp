#include "platform/key_codes.h"

#include <SDL_keyboard.h>
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "platform/platform.h"

namespace zorvel {
namespace {

TEST(KeyCodes, TranslatesScancodesToDirectInputCodes) {
  struct Case {
    int Scancode;
    int KeyCode;
  };
  const Case cases[] = {
      {SDL_SCANCODE_UP, kKeyUp},
      {SDL_SCANCODE_DOWN, kKeyDown},
      {SDL_SCANCODE_Z, kKeyZ},
      {SDL_SCANCODE_LEFT, 203},
      {SDL_SCANCODE_RIGHT, 205},
      {SDL_SCANCODE_SPACE, 57},
      {SDL_SCANCODE_RETURN, 28},
      {SDL_SCANCODE_ESCAPE, 1},
      {SDL_SCANCODE_LSHIFT, 42},
      {SDL_SCANCODE_RSHIFT, 54},
      {SDL_SCANCODE_LCTRL, 29},
      {SDL_SCANCODE_RCTRL, 157},
      {SDL_SCANCODE_A, 30},
      {SDL_SCANCODE_M, 50},
      {SDL_SCANCODE_1, 2},
      {SDL_SCANCODE_0, 11},
      {SDL_SCANCODE_F1, 59},
      {SDL_SCANCODE_F12, 88},
      {SDL_SCANCODE_TAB, 15},
      {SDL_SCANCODE_BACKSPACE, 14},
      {SDL_SCANCODE_KP_ENTER, 156},
      {SDL_SCANCODE_UNKNOWN, 0},
      {-1, 0},
      {SDL_NUM_SCANCODES, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyCodeFromScancode(c.Scancode), c.KeyCode) << "scancode " << c.Scancode;
}

// Each key of the program's table reaches the game under its code from the SDL key of its name,
// and no two keys share a code.
TEST(KeyCodes, EveryKeyOfTheProgramsTableComesThroughUnderItsCode) {
  std::set<int> codes;
  for (const KeyBinding& key : kKeyTable) {
    if (key.Code == 0) continue;  // the mouse
    EXPECT_TRUE(codes.insert(key.Code).second) << key.Name;
    const SDL_Scancode scancode = SDL_GetScancodeFromName(key.Name);
    EXPECT_NE(scancode, SDL_SCANCODE_UNKNOWN) << key.Name;
    EXPECT_EQ(KeyCodeFromScancode(scancode), key.Code) << key.Name;
  }
}

TEST(KeyCodes, TableHasNoDuplicates) {
  std::set<int> scancodes;
  std::set<int> keyCodes;
  for (const ScancodeKey& entry : ScancodeKeyTable()) {
    EXPECT_TRUE(scancodes.insert(entry.Scancode).second) << "scancode " << entry.Scancode;
    EXPECT_TRUE(keyCodes.insert(entry.KeyCode).second) << "key code " << int{entry.KeyCode};
    EXPECT_NE(entry.KeyCode, 0);
  }
  // Every letter and digit is there.
  for (int scancode = SDL_SCANCODE_A; scancode <= SDL_SCANCODE_0; ++scancode) {
    EXPECT_NE(KeyCodeFromScancode(scancode), 0) << "scancode " << scancode;
  }
}

TEST(KeyCodes, TranslateKeyboardSetsHeldKeysOnly) {
  std::vector<std::uint8_t> state(SDL_NUM_SCANCODES, 0);
  state[SDL_SCANCODE_DOWN] = 1;
  state[SDL_SCANCODE_Z] = 1;
  state[SDL_SCANCODE_AUDIOPLAY] = 1;  // no DirectInput code: ignored
  std::uint8_t keys[256];
  std::fill(std::begin(keys), std::end(keys), std::uint8_t{7});  // stale values must go

  TranslateKeyboard(state.data(), static_cast<int>(state.size()), keys);
  for (int k = 0; k < 256; ++k) EXPECT_EQ(keys[k], (k == kKeyDown || k == kKeyZ) ? 1 : 0) << "key " << k;

  // A short state array (older SDL) never reads past its end.
  TranslateKeyboard(state.data(), SDL_SCANCODE_A, keys);
  EXPECT_EQ(keys[kKeyZ], 0);
  TranslateKeyboard(nullptr, 0, keys);
  EXPECT_EQ(keys[kKeyDown], 0);
}

}  // namespace
}  // namespace zorvel
