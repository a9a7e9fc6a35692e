/*
 * The main-window platform: an SDL window on X11 with an accelerated renderer, or a software one
 * when that fails, with the Canvas calls going through the shared SdlDrawing. Present shows the
 * frame and then waits for the FramePacer's next deadline. ProcessMessages drains SDL events into
 * latched key and button presses, which ReadKeyPresses and ReadMouseButtonPresses return and then
 * clear, and it runs the message hook. While another window has focus, ProcessMessages blocks
 * unless running while inactive was asked for. Held keys, held buttons and the pointer position
 * are queried fresh on each read.
 */
#include "platform/sdl_platform.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/translation.h"
#include "field/screen_geometry.h"
#include "platform/key_codes.h"
#include "platform/sdl_drawing.h"
#include "platform/sdl_frame_pacer.h"
#include "platform/sdl_x11_pointer.h"

namespace zorvel {
namespace {

#ifndef ZORVEL_DATA_FROM_BIN
// Relative to the executable's folder; a build can define its own path before this point.
#define ZORVEL_DATA_FROM_BIN "../share/zorvel"
#endif

class SdlWindowPlatform final : public SdlCanvasOf<Platform> {
 public:
  // A scale below 1 is raised to 1.
  explicit SdlWindowPlatform(SdlWindowOptions options)
      : scale_(options.Scale < 1 ? 1 : options.Scale), icon_(std::move(options.Icon)) {}
  SdlWindowPlatform(const SdlWindowPlatform&) = delete;
  SdlWindowPlatform& operator=(const SdlWindowPlatform&) = delete;
  ~SdlWindowPlatform() override { ShutDown(); }

  void SetRunWhileInactive(bool on) override { runWhileInactive_ = on; }
  void SetMainWindowTitle(const char* title) override {
    title_ = title != nullptr ? title : "";
    if (window_ != nullptr) SDL_SetWindowTitle(window_, title_.c_str());
  }
  void SetWindowed(bool on) override { windowed_ = on; }

  int Initialise() override;
  void ShutDown() override;

  void DrawToBackBuffer() override {
    if (renderer_ != nullptr) SDL_SetRenderTarget(renderer_, nullptr);
  }
  int ProcessMessages() override;
  void SetMessageHook(std::function<int()> hook) override { hook_ = std::move(hook); }
  int ClearBackBuffer() override { return drawing_.Clear(); }
  int Present() override;
  void ResetFramePacing() override { pacer_.Reset(); }

  void ReadKeyboard(std::uint8_t keys[256]) override;
  void ReadKeyPresses(std::uint8_t keys[256]) override {
    std::memcpy(keys, keyPresses_, sizeof keyPresses_);
    std::memset(keyPresses_, 0, sizeof keyPresses_);
  }
  int ReadMouseButtons() override;
  int ReadMouseButtonPresses() override {
    const int presses = mousePresses_;
    mousePresses_ = 0;
    return presses;
  }
  void ReadMousePosition(int* x, int* y) override;

 private:
  bool StartVideo();
  void HandleEvent(const SDL_Event& event);
  bool RunHook();
  void UpdateRefreshRate();
  void SetIcon();
  int FittingScale() const;
  bool HasFocus() const {
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
  }

  int scale_;
  WindowIcon icon_;
  std::uint8_t keyPresses_[256] = {};
  int mousePresses_ = 0;
  std::string title_ = "AI zorvel";
  bool windowed_ = true;
  bool runWhileInactive_ = false;
  bool videoStarted_ = false;
  bool quit_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  X11Pointer pointer_;
  FramePacer pacer_;
  std::function<int()> hook_;
};

bool SdlWindowPlatform::StartVideo() {
  // X11 for both toolkits in one process; SDL_VIDEODRIVER in the environment still wins. No
  // fallback: SDL's next choices without a display are windows nobody can see.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // ShutDown calls SDL_QuitSubSystem and SDL_Quit only when this has succeeded, because the caller
  // then sets videoStarted_.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  std::fprintf(stderr, Tr("zorvel: cannot start SDL video: %s\n"), SDL_GetError());
  return false;
}

int SdlWindowPlatform::Initialise() {
  // Calling it again while the window exists changes nothing.
  if (window_ != nullptr) return 0;
  // A click that activates the window also reaches the editor.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Keeps a fullscreen window from being minimised when focus moves to another window.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (!StartVideo()) return -1;
  videoStarted_ = true;

  const Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE |
                       (windowed_ ? 0u : static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
  // The window starts at a whole-number multiple of the picture size, capped by FittingScale.
  const int scale = FittingScale();
  window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                             kScreenWidth * scale, kScreenHeight * scale, flags);
  if (window_ == nullptr) {
    std::fprintf(stderr, Tr("zorvel: cannot open the main window: %s\n"), SDL_GetError());
    // Video has already started by this point, so ShutDown also shuts it down.
    ShutDown();
    return -1;
  }
  SetIcon();
  // No vsync flag: the pacer sets the frame rate, and a renderer that also waited would halve it
  // now and then. Without GLX no accelerated renderer exists.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    std::fprintf(stderr, Tr("zorvel: cannot draw in the main window: %s\n"), SDL_GetError());
    ShutDown();
    return -1;
  }
  // The drawing needs the renderer before image folders or any image can be used.
  drawing_.Open(renderer_);
  drawing_.SetImageFolders(ImageFolders());
  pointer_.Attach(window_);
  UpdateRefreshRate();
  // The first frame is shown at once and starts a new cadence.
  pacer_.Reset();
  quit_ = false;
  return 0;
}

void SdlWindowPlatform::ShutDown() {
  // Textures made by the drawing go before the renderer that owns them.
  drawing_.Close();
  pointer_.Detach();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (videoStarted_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // SDL_Quit ends every SDL subsystem in the process, not just video.
    SDL_Quit();
  }
  videoStarted_ = false;
}

// The asked-for scale, or the largest smaller one whose window fits the first display's usable area.
int SdlWindowPlatform::FittingScale() const {
  SDL_Rect area{};
  // A scale of 1, or a usable area that cannot be read, keeps the asked-for scale. For example,
  // asked for 3 where three times the picture is taller than the area but twice fits, the loop
  // gives 2.
  if (scale_ == 1 || SDL_GetDisplayUsableBounds(0, &area) != 0) return scale_;
  int scale = scale_;
  while (scale > 1 && (kScreenWidth * scale > area.w || kScreenHeight * scale > area.h)) --scale;
  return scale;
}

void SdlWindowPlatform::SetIcon() {
  if (!icon_.Usable()) return;
  // The icon is square RGBA, four bytes per pixel, so a row is Size * 4 bytes.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon_.Rgba.data(), icon_.Size, icon_.Size, 32,
                                                            icon_.Size * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window_, surface);
  SDL_FreeSurface(surface);
}

void SdlWindowPlatform::UpdateRefreshRate() {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  // An unknown display or mode passes 0, which the pacer counts as 60 Hz.
  const bool known = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0;
  pacer_.SetRefreshRate(known ? mode.refresh_rate : 0);
}

void SdlWindowPlatform::HandleEvent(const SDL_Event& event) {
  if (event.type == SDL_QUIT) {
    quit_ = true;
  } else if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
    // Auto-repeat events are skipped, so a held key latches once; a scancode that maps to 0 is
    // dropped.
    const int code = KeyCodeFromScancode(event.key.keysym.scancode);
    if (code != 0) keyPresses_[code] = 1;
  } else if (event.type == SDL_MOUSEBUTTONDOWN) {
    // The same bits as ReadMouseButtons: 1 left, 2 right, 4 middle; presses OR together until they
    // are read.
    if (event.button.button == SDL_BUTTON_LEFT) mousePresses_ |= 1;
    if (event.button.button == SDL_BUTTON_RIGHT) mousePresses_ |= 2;
    if (event.button.button == SDL_BUTTON_MIDDLE) mousePresses_ |= 4;
  } else if (event.type == SDL_WINDOWEVENT && window_ != nullptr &&
             event.window.windowID == SDL_GetWindowID(window_)) {
    // Only events for this window get here; a size change refits the picture, and a display change
    // re-reads the refresh rate.
    if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
    if (event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) UpdateRefreshRate();
    if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) drawing_.FitPicture();
  }
}

bool SdlWindowPlatform::RunHook() {
  // quit_ never goes back to false here, so one nonzero return from the hook ends the session.
  if (hook_ && hook_() != 0) quit_ = true;
  return quit_;
}

int SdlWindowPlatform::ProcessMessages() {
  // After a quit, events are no longer polled.
  if (quit_) return 1;
  SDL_Event event;
  if (window_ != nullptr) {
    while (SDL_PollEvent(&event) != 0) HandleEvent(event);
  }
  if (RunHook()) return 1;
  // No wait when running inactive, when there is no window, or when the window has focus.
  if (runWhileInactive_ || window_ == nullptr || HasFocus()) return 0;
  // Stand still while another window is active, but keep the control panel alive.
  while (!quit_ && !HasFocus()) {
    // A 20 ms timeout keeps the hook running about fifty times a second, even with no events.
    if (SDL_WaitEventTimeout(&event, 20) != 0) HandleEvent(event);
    RunHook();
  }
  // The time spent waiting is not caught up as a burst of frames.
  pacer_.Reset();
  return quit_ ? 1 : 0;
}

int SdlWindowPlatform::Present() {
  // After a quit, nothing is presented and the caller gets 1.
  if (renderer_ == nullptr || quit_) return 1;
  SDL_RenderPresent(renderer_);
  // The wait comes after the present, so each frame is shown as early as possible and then held
  // for one period.
  FramePacer::WaitUntil(pacer_.NextWait(FramePacer::Clock::now()));
  return 0;
}

void SdlWindowPlatform::ReadKeyboard(std::uint8_t keys[256]) {
  if (window_ == nullptr) {
    // With no window, every key reads as up.
    std::memset(keys, 0, 256);
    return;
  }
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  // SDL's scancode state array and its length are turned into the 256-entry key table.
  TranslateKeyboard(state, count, keys);
}

int SdlWindowPlatform::ReadMouseButtons() {
  if (window_ == nullptr) return 0;
  const Uint32 held = SDL_GetMouseState(nullptr, nullptr);
  int buttons = 0;
  if ((held & SDL_BUTTON_LMASK) != 0) buttons |= 1;
  if ((held & SDL_BUTTON_RMASK) != 0) buttons |= 2;
  if ((held & SDL_BUTTON_MMASK) != 0) buttons |= 4;
  return buttons;
}

void SdlWindowPlatform::ReadMousePosition(int* x, int* y) {
  *x = 0;
  *y = 0;
  if (window_ == nullptr) return;
  // The X11 pointer query is tried first; when it fails, the position comes from SDL's global
  // state minus the window position.
  if (!pointer_.Query(x, y)) {
    // Not on X11: the global position tracks outside the window, where SDL's own state clamps.
    int windowX = 0;
    int windowY = 0;
    SDL_GetGlobalMouseState(x, y);
    SDL_GetWindowPosition(window_, &windowX, &windowY);
    *x -= windowX;
    *y -= windowY;
  }
  // Window pixels into the picture's: the picture may be scaled and has black around it.
  drawing_.OutputToPicture(*x, *y, x, y);
}

}  // namespace

// The window is not opened here; Initialise opens it.
std::unique_ptr<Platform> CreateSdlPlatform(SdlWindowOptions options) {
  return std::make_unique<SdlWindowPlatform>(std::move(options));
}

std::vector<std::string> ImageFolders() {
  // The empty string stands for the working folder and is searched first.
  std::vector<std::string> folders{""};
  char* base = SDL_GetBasePath();  // with a trailing '/'
  if (base != nullptr) {
    const std::string executableFolder(base);
    SDL_free(base);
    // The trailing '/' is dropped, so "/opt/app/bin/" becomes "/opt/app/bin".
    folders.push_back(executableFolder.substr(0, executableFolder.size() - 1));
    // The path is joined with the slash kept, for example "/opt/app/bin/../share/zorvel".
    folders.push_back(executableFolder + ZORVEL_DATA_FROM_BIN);
  }
  return folders;
}

}  // namespace zorvel
