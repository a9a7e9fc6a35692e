// The Canvas operations on an SDL renderer, shared by the main window and the offscreen picture.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/translation.h"
#include "platform/canvas.h"
#include "platform/png_encoder.h"

namespace zorvel {

class SdlDrawing {
 public:
  static constexpr int kMaxImages = 64;
  static constexpr int kTextCacheSize = 64;
  static constexpr int kMaxCachedTextLength = 63;  // longer texts are rendered on every draw
  static constexpr int kFontPixelSize = 16;
  static constexpr int kMaxImageSide = 8192;  // refuses absurd PNG headers before allocating

  SdlDrawing() = default;
  SdlDrawing(const SdlDrawing&) = delete;
  SdlDrawing& operator=(const SdlDrawing&) = delete;
  ~SdlDrawing() { Close(); }

  // Draws with `renderer` (not owned) from now on. Text needs a font that fontconfig finds for
  // "sans"; without one, texts draw nothing and a line goes to stderr.
  void Open(SDL_Renderer* renderer);
  // Releases the images, the cached texts and the font; the renderer is left to its owner.
  void Close();

  // Fits the 640 x 480 picture into the renderer's output as it is now: whole-number scales where
  // the output holds at least one whole picture, a smaller fraction where it does not; centred,
  // black around. Texts are rendered at the scaled size, so they stay sharp.
  void FitPicture();
  // An output pixel in picture coordinates, rounded down; outside the picture the values fall
  // outside 0..639 and 0..479.
  void OutputToPicture(int x, int y, int* pictureX, int* pictureY) const;

  int Clear();
  // The whole output as drawn so far, 0xRRGGBB row by row; false when it cannot be read.
  bool ReadOutput(std::vector<std::uint32_t>& pixels, int& width, int& height);
  // A relative path is looked for under each folder in turn ("" the working folder); without
  // folders, as given. A path found nowhere gives kImageLoadFailed and one line on stderr naming
  // every place looked at and why it failed there.
  void SetImageFolders(std::vector<std::string> folders);
  ImageHandle LoadImage(const char* path);
  static Color ColorFromRgb(int red, int green, int blue);
  void DrawBox(int left, int top, int right, int bottom, Color color, bool filled);
  void DrawImage(int x, int y, ImageHandle image, bool transparent);
  void DrawImagePart(int x, int y, int srcX, int srcY, int width, int height, ImageHandle image,
                     bool transparent);
  void SetDrawBrightness(int red, int green, int blue);
  void DrawText(int x, int y, Color color, const char* text);

 private:
  struct Image {
    SDL_Texture* Texture = nullptr;
    int Width = 0;
    int Height = 0;
  };
  struct CachedText {
    char Text[kMaxCachedTextLength + 1] = {};
    Color TextColor = 0;
    SDL_Texture* Texture = nullptr;
    int Width = 0;
    int Height = 0;
    std::uint64_t LastUse = 0;
  };

  ImageHandle LoadImageFile(const char* path, std::string* why);
  const Image* FindImage(ImageHandle image) const;
  void CopyImage(const Image& image, const SDL_Rect& source, const SDL_Rect& target, bool transparent);
  SDL_Texture* RenderText(const char* text, Color color, int* width, int* height);
  const CachedText* CachedTextFor(const char* text, Color color);
  void OpenFont(int pixelSize);
  int TextPixelSize() const;
  void ForgetTexts();
  void CopyText(SDL_Texture* texture, int x, int y, int width, int height);

  SDL_Renderer* renderer_ = nullptr;
  TTF_Font* font_ = nullptr;
  std::vector<std::string> imageFolders_;
  std::string fontFile_;
  int fontFace_ = 0;
  int fontPixelSize_ = 0;
  float scale_ = 1.0f;  // output pixels per picture pixel
  bool ttfStarted_ = false;
  std::array<Image, kMaxImages> images_{};
  std::array<CachedText, kTextCacheSize> texts_{};
  std::uint64_t textUseClock_ = 0;
  std::uint8_t brightness_[3] = {255, 255, 255};
};

// Where "png/..." is looked for: the working folder, then beside the executable, then the data
// folder of an installed program, found from the executable's folder.
std::vector<std::string> ImageFolders();

// Implements the Canvas part of a platform interface with an SdlDrawing.
template <class Interface>
class SdlCanvasOf : public Interface {
 public:
  ImageHandle LoadImage(const char* path) override { return drawing_.LoadImage(path); }
  Color ColorFromRgb(int red, int green, int blue) override {
    return SdlDrawing::ColorFromRgb(red, green, blue);
  }
  void DrawBox(int left, int top, int right, int bottom, Color color, bool filled) override {
    drawing_.DrawBox(left, top, right, bottom, color, filled);
  }
  void DrawImage(int x, int y, ImageHandle image, bool transparent) override {
    drawing_.DrawImage(x, y, image, transparent);
  }
  void DrawImagePart(int x, int y, int srcX, int srcY, int width, int height, ImageHandle image,
                     bool transparent) override {
    drawing_.DrawImagePart(x, y, srcX, srcY, width, height, image, transparent);
  }
  void SetDrawBrightness(int red, int green, int blue) override {
    drawing_.SetDrawBrightness(red, green, blue);
  }
  void DrawText(int x, int y, Color color, const char* text) override {
    drawing_.DrawText(x, y, color, text);
  }
  bool EncodeScreenPng(std::string& png, std::string& error) override {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    png.clear();
    if (!drawing_.ReadOutput(pixels, width, height)) {
      error = Formatted(Tr("cannot read the screen: %s"), SDL_GetError());
      return false;
    }
    PngEncoder encoder(width, height, 1);
    if (encoder.AddFrame(pixels.data())) png = encoder.Finish();
    if (png.empty()) error = Tr("cannot compress the picture");
    return !png.empty();
  }

 protected:
  SdlDrawing drawing_;
};

}  // namespace zorvel
