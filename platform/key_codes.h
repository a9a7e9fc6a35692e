// Translation from SDL scancodes (USB usage numbering) to the PC keyboard scan codes in
// DirectInput numbering that the game reads (Up 200, Down 208, Z 44).
#pragma once

#include <cstdint>
#include <span>

namespace zorvel {

struct ScancodeKey {
  int Scancode;          // SDL_Scancode value
  std::uint8_t KeyCode;  // DirectInput keyboard code
};

// Every key the platform reports; keys missing here always read as released.
std::span<const ScancodeKey> ScancodeKeyTable();

// The DirectInput code of an SDL scancode, 0 when the key has none.
int KeyCodeFromScancode(int scancode);

// keys[k] becomes 1 while the key with DirectInput code k is down in `scancodeState`
// (SDL_GetKeyboardState's array of `scancodeCount` entries), else 0.
void TranslateKeyboard(const std::uint8_t* scancodeState, int scancodeCount, std::uint8_t keys[256]);

}  // namespace zorvel
