// A scripted stand-in for the desktop platform and the control panel: records draws and calls,
// feeds keys and mouse, and counts presents. Storage is reserved up front so that running frames
// through it allocates nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/control_panel.h"
#include "platform/platform.h"

namespace zorvel::testing {

struct DrawCall {
  enum Kind { BoxCall, ImageCall, PartCall, BrightnessCall, TextCall } What;
  int X, Y, SrcX, SrcY, Width, Height;
  ImageHandle Image;
  char Text[80];
};

class FakePlatform : public Platform {
 public:
  FakePlatform() {
    Calls.reserve(kCapacity);
    Frame.reserve(kCapacity);
    Presented.reserve(kCapacity);
  }

  // Script.
  std::uint8_t Keys[256] = {};
  int MouseButtons = 0, MouseX = 0, MouseY = 0;
  std::uint8_t KeyPresses[256] = {};  // went down since the last read; cleared by reading
  int MouseButtonPresses = 0;         // likewise
  int InitialiseResult = 0;
  int FailPresentNumber = 0;               // the n-th present (1-based) reports failure; 0 never
  bool Touch = false;                      // what TouchLayout reports
  std::function<void(int frame)> OnFrame;  // runs inside ProcessMessages, before the hook

  // What happened.
  std::vector<const char*> Calls;   // non-drawing calls, in order
  std::vector<DrawCall> Frame;      // draws since the last clear
  std::vector<DrawCall> Presented;  // the draws of the last presented picture
  std::vector<std::string> LoadedImages;
  std::string Title;
  bool RunWhileInactive = false, Windowed = false;
  int Frames = 0, PresentCount = 0, ResetPacingCount = 0;

  void Hold(int key, bool held = true) { Keys[key] = held ? 1 : 0; }
  void Tap(int key) { KeyPresses[key] = 1; }  // down and up again before the next sample
  void ReleaseAll() { std::memset(Keys, 0, sizeof Keys); }
  int CountCalls(const char* name) const {
    int n = 0;
    for (const char* c : Calls) n += std::strcmp(c, name) == 0 ? 1 : 0;
    return n;
  }

  // Platform
  void SetRunWhileInactive(bool on) override { Log("SetRunWhileInactive"), RunWhileInactive = on; }
  void SetMainWindowTitle(const char* title) override { Log("SetMainWindowTitle"), Title = title; }
  void SetWindowed(bool on) override { Log("SetWindowed"), Windowed = on; }
  int Initialise() override { return Log("Initialise"), InitialiseResult; }
  void ShutDown() override { Log("ShutDown"); }
  void DrawToBackBuffer() override { Log("DrawToBackBuffer"); }
  int ProcessMessages() override {
    Log("ProcessMessages");
    ++Frames;
    if (OnFrame) OnFrame(Frames);
    return hook_ ? hook_() : 0;
  }
  void SetMessageHook(std::function<int()> hook) override { Log("SetMessageHook"), hook_ = std::move(hook); }
  int ClearBackBuffer() override { return Log("ClearBackBuffer"), Frame.clear(), 0; }
  int Present() override {
    Log("Present");
    ++PresentCount;
    Presented = Frame;  // capacity is reserved: no allocation
    return PresentCount == FailPresentNumber || InitialiseResult != 0 ? -1 : 0;
  }
  void ResetFramePacing() override { Log("ResetFramePacing"), ++ResetPacingCount; }
  void ReadKeyboard(std::uint8_t keys[256]) override { std::memcpy(keys, Keys, 256); }
  void ReadKeyPresses(std::uint8_t keys[256]) override {
    std::memcpy(keys, KeyPresses, 256);
    std::memset(KeyPresses, 0, 256);
  }
  int ReadMouseButtons() override { return MouseButtons; }
  int ReadMouseButtonPresses() override { return std::exchange(MouseButtonPresses, 0); }
  void ReadMousePosition(int* x, int* y) override { *x = MouseX, *y = MouseY; }
  bool TouchLayout() override { return Touch; }

  // Canvas
  ImageHandle LoadImage(const char* path) override {
    Log("LoadImage");
    LoadedImages.emplace_back(path);
    return static_cast<ImageHandle>(LoadedImages.size());
  }
  Color ColorFromRgb(int r, int g, int b) override { return static_cast<Color>(r << 16 | g << 8 | b); }
  void DrawBox(int left, int top, int, int, Color, bool) override {
    Record(Make(DrawCall::BoxCall, left, top));
  }
  void DrawImage(int x, int y, ImageHandle image, bool) override {
    DrawCall d = Make(DrawCall::ImageCall, x, y);
    d.Image = image;
    Record(d);
  }
  void DrawImagePart(int x, int y, int sx, int sy, int w, int h, ImageHandle image, bool) override {
    DrawCall d = Make(DrawCall::PartCall, x, y);
    d.SrcX = sx, d.SrcY = sy, d.Width = w, d.Height = h, d.Image = image;
    Record(d);
  }
  void SetDrawBrightness(int r, int, int) override { Record(Make(DrawCall::BrightnessCall, r, 0)); }
  void DrawText(int x, int y, Color, const char* text) override {
    DrawCall d = Make(DrawCall::TextCall, x, y);
    std::strncpy(d.Text, text, sizeof d.Text - 1);
    Record(d);
  }

 private:
  static constexpr std::size_t kCapacity = 1 << 16;
  static DrawCall Make(DrawCall::Kind what, int x, int y) {
    DrawCall d{};
    d.What = what, d.X = x, d.Y = y;
    return d;
  }
  void Log(const char* name) {
    if (Calls.size() < Calls.capacity()) Calls.push_back(name);
  }
  void Record(const DrawCall& d) {
    if (Frame.size() < Frame.capacity()) Frame.push_back(d);
  }
  std::function<int()> hook_;
};

// The text drawn at (x, y), or nullptr.
inline const char* TextAt(const std::vector<DrawCall>& draws, int x, int y) {
  for (const DrawCall& d : draws) {
    if (d.What == DrawCall::TextCall && d.X == x && d.Y == y) return d.Text;
  }
  return nullptr;
}

class FakePanel : public ControlPanel {
 public:
  bool CreateResult = true;
  bool Closed = false;
  std::vector<int> Pending;  // commands delivered at the next pump
  bool OpenResult = false, SaveResult = false;
  std::string OpenChoice, SaveChoice;
  std::string OpenProposed, SaveProposed;  // what the last dialog was given
  std::vector<std::pair<std::string, std::string>> Messages;
  int Created = 0, Shown = 0, RepaintMarks = 0;
  std::vector<const char*>* SharedLog = nullptr;  // e.g. the platform's Calls, to check the order

  void Press(int command) { Pending.push_back(command); }
  void Command(int command) { onCommand_(command); }  // runs it now, as a click would

  bool Create(std::function<void(int)> onCommand) override {
    ++Created;
    if (SharedLog != nullptr) SharedLog->push_back("Panel.Create");
    onCommand_ = std::move(onCommand);
    Pending.reserve(64);
    return CreateResult;
  }
  void Show() override {
    ++Shown;
    if (SharedLog != nullptr) SharedLog->push_back("Panel.Show");
  }
  void MarkForRepaint() override { ++RepaintMarks; }
  int PumpMessages() override {
    for (int command : Pending) onCommand_(command);
    Pending.clear();
    return Closed ? 1 : 0;
  }
  bool ShowOpenDialog(std::string& path) override {
    OpenProposed = path;
    if (OpenResult) path = OpenChoice;
    return OpenResult;
  }
  bool ShowSaveDialog(std::string& path) override {
    SaveProposed = path;
    if (SaveResult) path = SaveChoice;
    return SaveResult;
  }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    Messages.emplace_back(text, caption);
  }

 private:
  std::function<void(int)> onCommand_;
};

}  // namespace zorvel::testing
