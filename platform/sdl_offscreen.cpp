#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/sdl_drawing.h"
#include "platform/sdl_platform.h"

namespace zorvel {
namespace {

// Needs no SDL_Init: a software renderer on a plain surface works with no video driver at all.
class OffscreenSdlPlatform final : public SdlCanvasOf<OffscreenPlatform> {
 public:
  OffscreenSdlPlatform() = default;
  OffscreenSdlPlatform(const OffscreenSdlPlatform&) = delete;
  OffscreenSdlPlatform& operator=(const OffscreenSdlPlatform&) = delete;
  ~OffscreenSdlPlatform() override { ShutDown(); }

  void SetRunWhileInactive(bool /*on*/) override {}
  void SetWriteLog(bool /*on*/) override {}
  void SetMainWindowTitle(const char* /*title*/) override {}
  void SetWindowed(bool /*on*/) override {}

  int Initialise() override;
  void ShutDown() override;

  void DrawToBackBuffer() override {
    if (renderer_ != nullptr) SDL_SetRenderTarget(renderer_, nullptr);
  }
  int ProcessMessages() override {
    if (!quit_ && hook_ && hook_() != 0) quit_ = true;
    return quit_ ? 1 : 0;
  }
  void SetMessageHook(std::function<int()> hook) override { hook_ = std::move(hook); }
  int ClearBackBuffer() override { return drawing_.Clear(); }
  int Present() override {
    if (renderer_ == nullptr || quit_) return 1;
    SDL_RenderPresent(renderer_);  // flushes the queued drawing into the surface
    ++presentCount_;
    return 0;
  }
  void ResetFramePacing() override {}

  void ReadKeyboard(std::uint8_t keys[256]) override { std::memcpy(keys, keys_, sizeof keys_); }
  int ReadMouseButtons() override { return mouseButtons_; }
  void ReadMousePosition(int* x, int* y) override {
    *x = mouseX_;
    *y = mouseY_;
  }

  std::uint32_t ReadPixel(int x, int y) override;
  bool ReadPixels(std::uint32_t* pixels) override;
  void SetKeyboardState(const std::uint8_t keys[256]) override { std::memcpy(keys_, keys, sizeof keys_); }
  void SetMouseState(int buttons, int x, int y) override {
    mouseButtons_ = buttons;
    mouseX_ = x;
    mouseY_ = y;
  }
  int PresentCount() const override { return presentCount_; }

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool quit_ = false;
  int presentCount_ = 0;
  std::function<int()> hook_;
  std::uint8_t keys_[256] = {};
  int mouseButtons_ = 0;
  int mouseX_ = 0;
  int mouseY_ = 0;
};

int OffscreenSdlPlatform::Initialise() {
  if (renderer_ != nullptr) return 0;
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
  if (surface_ != nullptr) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (renderer_ == nullptr) {
    ShutDown();
    return -1;
  }
  drawing_.Open(renderer_);
  quit_ = false;
  presentCount_ = 0;
  return 0;
}

void OffscreenSdlPlatform::ShutDown() {
  drawing_.Close();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (surface_ != nullptr) SDL_FreeSurface(surface_);
  surface_ = nullptr;
}

std::uint32_t OffscreenSdlPlatform::ReadPixel(int x, int y) {
  if (renderer_ == nullptr || x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
  std::uint32_t pixel = 0;
  const SDL_Rect rect{x, y, 1, 1};
  if (SDL_RenderReadPixels(renderer_, &rect, SDL_PIXELFORMAT_RGB888, &pixel, 4) != 0) return 0;
  return pixel & 0xFFFFFFu;
}

bool OffscreenSdlPlatform::ReadPixels(std::uint32_t* pixels) {
  if (renderer_ == nullptr) return false;
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, pixels, kWidth * 4) != 0) return false;
  std::for_each(pixels, pixels + kWidth * kHeight, [](std::uint32_t& pixel) { pixel &= 0xFFFFFFu; });
  return true;
}

}  // namespace

std::unique_ptr<OffscreenPlatform> CreateOffscreenPlatform() {
  return std::make_unique<OffscreenSdlPlatform>();
}

}  // namespace zorvel
