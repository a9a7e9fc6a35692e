// What the screens draw with. The desktop program draws through SDL; tests draw into a recording
// canvas with no display.
#pragma once

#include <cstdint>

namespace zorvel {

using ImageHandle = std::int32_t;
inline constexpr ImageHandle kImageLoadFailed = -1;

using Color = std::uint32_t;  // 0x00RRGGBB

class Canvas {
 public:
  virtual ~Canvas() = default;

  // Loads a PNG file; kImageLoadFailed when it is missing or cannot be decoded.
  virtual ImageHandle LoadImage(const char* path) = 0;

  virtual Color ColorFromRgb(int red, int green, int blue) = 0;

  // Box from (left, top) up to but not including (right, bottom).
  virtual void DrawBox(int left, int top, int right, int bottom, Color color, bool filled) = 0;

  // The whole image with its top-left corner at (x, y). A failed handle draws nothing.
  virtual void DrawImage(int x, int y, ImageHandle image, bool transparent) = 0;

  // The width x height rectangle of the image starting at (srcX, srcY), drawn at (x, y).
  virtual void DrawImagePart(int x, int y, int srcX, int srcY, int width, int height, ImageHandle image,
                             bool transparent) = 0;

  // Per-channel factor 0..255 (clamped) for every later image draw; 255 draws images unchanged.
  virtual void SetDrawBrightness(int red, int green, int blue) = 0;

  // Text in the default font with its top-left corner at (x, y).
  virtual void DrawText(int x, int y, Color color, const char* text) = 0;
};

}  // namespace zorvel
