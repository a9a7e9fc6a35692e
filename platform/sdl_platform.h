// The desktop platform: the main window through SDL2, images through libpng, text through
// SDL2_ttf, and an offscreen variant that draws into memory for tests without a display.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "field/screen_geometry.h"
#include "platform/platform.h"
#include "platform/window_icon.h"

namespace zorvel {

struct SdlWindowOptions {
  int Scale = 1;    // the window opens at Scale times 640 x 480 client pixels
  WindowIcon Icon;  // none by default
};

// The main window "AI zorvel" (until SetMainWindowTitle), on X11. It can be resized; the picture
// keeps its 640 x 480 layout, scaled to fit.
std::unique_ptr<Platform> CreateSdlPlatform(SdlWindowOptions options = {});

// Draws with SDL's software renderer into a picture in memory; needs no X server. The output is
// 640 x 480 unless another size is asked for, with the picture fitted into it as in the window.
// Input is whatever the test sets, the mouse in output pixels; Present never waits.
class OffscreenPlatform : public Platform {
 public:
  static constexpr int kWidth = kScreenWidth;
  static constexpr int kHeight = kScreenHeight;

  // The output's pixel as 0xRRGGBB; 0 outside the output or before Initialise.
  virtual std::uint32_t ReadPixel(int x, int y) = 0;
  // The whole output, width * height pixels row by row as 0xRRGGBB; false before Initialise.
  virtual bool ReadPixels(std::uint32_t* pixels) = 0;

  // What ReadKeyboard, ReadMouseButtons and ReadMousePosition report from now on.
  virtual void SetKeyboardState(const std::uint8_t keys[256]) = 0;
  virtual void SetMouseState(int buttons, int x, int y) = 0;

  // Number of successful Present calls since Initialise.
  virtual int PresentCount() const = 0;
};

std::unique_ptr<OffscreenPlatform> CreateOffscreenPlatform(int outputWidth = OffscreenPlatform::kWidth,
                                                           int outputHeight = OffscreenPlatform::kHeight);

}  // namespace zorvel
