/*
 * An offscreen platform with no window: drawing goes through an SdlDrawing onto an SDL software
 * renderer that targets a plain 32-bit surface. Keyboard and mouse input is never read from a
 * device; SetKeyboardState and SetMouseState store it, and the Read methods hand it back.
 * ReadPixel and ReadPixels read finished frames back from the renderer. Initialise must come
 * before any drawing, and ShutDown, which the destructor also calls, releases the drawing before
 * the renderer and the surface.
 */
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
  // The sizes are output pixels; no SDL object exists until Initialise.
  OffscreenSdlPlatform(int width, int height) : width_(width), height_(height) {}
  OffscreenSdlPlatform(const OffscreenSdlPlatform&) = delete;
  OffscreenSdlPlatform& operator=(const OffscreenSdlPlatform&) = delete;
  ~OffscreenSdlPlatform() override { ShutDown(); }

  // With no window, these three settings have nothing to act on.
  void SetRunWhileInactive(bool /*on*/) override {}
  void SetMainWindowTitle(const char* /*title*/) override {}
  void SetWindowed(bool /*on*/) override {}

  int Initialise() override;
  void ShutDown() override;

  void DrawToBackBuffer() override {
    if (renderer_ != nullptr) SDL_SetRenderTarget(renderer_, nullptr);
  }
  int ProcessMessages() override {
    // Once the hook has returned nonzero, it is not run again, and every later call returns 1.
    if (!quit_ && hook_ && hook_() != 0) quit_ = true;
    return quit_ ? 1 : 0;
  }
  void SetMessageHook(std::function<int()> hook) override { hook_ = std::move(hook); }
  int ClearBackBuffer() override { return drawing_.Clear(); }
  int Present() override {
    // Gives 1 before Initialise and after a quit, so presentCount_ counts only frames that were
    // really presented.
    if (renderer_ == nullptr || quit_) return 1;
    SDL_RenderPresent(renderer_);  // flushes the queued drawing into the surface
    ++presentCount_;
    return 0;
  }
  // There is no pacing: frames are presented as fast as the caller presents them.
  void ResetFramePacing() override {}

  void ReadKeyboard(std::uint8_t keys[256]) override { std::memcpy(keys, keys_, sizeof keys_); }
  int ReadMouseButtons() override { return mouseButtons_; }
  // The stored position is in output pixels; it is mapped through the drawing's current fit, the
  // same way as a window's pointer.
  void ReadMousePosition(int* x, int* y) override { drawing_.OutputToPicture(mouseX_, mouseY_, x, y); }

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
  // In output pixels. SDL reads only the picture's part of the output; the black around it is
  // left as the caller filled it.
  int ReadOutput(const SDL_Rect& rect, std::uint32_t* pixels) {
    // The pitch is rect.w * 4 because RGB888 uses four bytes per pixel.
    return SDL_RenderReadPixels(renderer_, &rect, SDL_PIXELFORMAT_RGB888, pixels, rect.w * 4);
  }

  int width_;
  int height_;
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
  // A second call while the renderer exists changes nothing.
  if (renderer_ != nullptr) return 0;
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGB888);
  if (surface_ != nullptr) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  // A failed surface also ends here, because renderer_ stays null; ShutDown then frees whatever
  // was made.
  if (renderer_ == nullptr) {
    ShutDown();
    return -1;
  }
  drawing_.Open(renderer_);
  drawing_.SetImageFolders(ImageFolders());
  quit_ = false;
  // A new session starts with no quit and a present count of zero.
  presentCount_ = 0;
  return 0;
}

void OffscreenSdlPlatform::ShutDown() {
  // The drawing's textures belong to the renderer, so they are released before the renderer is
  // destroyed.
  drawing_.Close();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (surface_ != nullptr) SDL_FreeSurface(surface_);
  surface_ = nullptr;
}

std::uint32_t OffscreenSdlPlatform::ReadPixel(int x, int y) {
  // Both an out-of-range pixel and a failed read give 0, which cannot be told apart from black.
  if (renderer_ == nullptr || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  std::uint32_t pixel = 0;
  if (ReadOutput(SDL_Rect{x, y, 1, 1}, &pixel) != 0) return 0;
  // RGB888 leaves the top byte unused, so masking it gives plain 0xRRGGBB.
  return pixel & 0xFFFFFFu;
}

bool OffscreenSdlPlatform::ReadPixels(std::uint32_t* pixels) {
  if (renderer_ == nullptr) return false;
  // `pixels` must hold width_ * height_ values; zeroing them first makes the black around the
  // picture come out as 0.
  std::fill(pixels, pixels + width_ * height_, 0u);
  const SDL_Rect whole{0, 0, width_, height_};
  if (ReadOutput(whole, pixels) != 0) return false;
  std::for_each(pixels, pixels + width_ * height_, [](std::uint32_t& pixel) { pixel &= 0xFFFFFFu; });
  return true;
}

}  // namespace

std::unique_ptr<OffscreenPlatform> CreateOffscreenPlatform(int outputWidth, int outputHeight) {
  return std::make_unique<OffscreenSdlPlatform>(outputWidth, outputHeight);
}

}  // namespace zorvel
