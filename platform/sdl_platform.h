// The desktop platform: the main window through SDL2, images through libpng, text through
// SDL2_ttf, and an offscreen variant that draws into memory for tests without a display.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace zorvel {

// The main window "AI zorvel" (until SetMainWindowTitle), 640 x 480 client pixels, on X11.
std::unique_ptr<Platform> CreateSdlPlatform();

// Draws with SDL's software renderer into a 640 x 480 picture in memory; needs no X server.
// Input is whatever the test sets; Present never waits.
class OffscreenPlatform : public Platform {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  // The back buffer's pixel as 0xRRGGBB; 0 outside the picture or before Initialise.
  virtual std::uint32_t ReadPixel(int x, int y) = 0;
  // The whole back buffer, kWidth * kHeight pixels row by row as 0xRRGGBB; false before Initialise.
  virtual bool ReadPixels(std::uint32_t* pixels) = 0;

  // What ReadKeyboard, ReadMouseButtons and ReadMousePosition report from now on.
  virtual void SetKeyboardState(const std::uint8_t keys[256]) = 0;
  virtual void SetMouseState(int buttons, int x, int y) = 0;

  // Number of successful Present calls since Initialise.
  virtual int PresentCount() const = 0;
};

std::unique_ptr<OffscreenPlatform> CreateOffscreenPlatform();

}  // namespace zorvel
