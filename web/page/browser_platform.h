// The browser's side of the platform: the main window is a 640 x 480 canvas and the control panel
// a row of page buttons. Both call into the page's script (library.js); the script queues input
// and button presses, and the frame loop reads them at its fixed points.
#pragma once

#include <functional>
#include <string>

#include "platform/control_panel.h"
#include "platform/platform.h"

namespace zorvel::web {

// The files the user hands the page (maps, records, the weight file of the address) and those it
// writes for the user (maps, pictures) live in this folder of the module's in-memory file system,
// its working folder, under their own names: what the program says about a file names the
// user's file.
inline constexpr const char* kUserFolder = "/files";

// The files the page's script holds for the module until it takes them (FileFromPage).
enum class PageFile : int { Map = 0, Record = 1 };

// Puts the file of that kind the page's script holds into the working folder under its own name,
// and gives that name; empty when none waits.
std::string FileFromPage(PageFile which);

class BrowserPlatform final : public Platform {
 public:
  void SetRunWhileInactive(bool) override {}
  void SetMainWindowTitle(const char* title) override;
  void SetWindowed(bool) override {}
  int Initialise() override;
  void ShutDown() override;
  void DrawToBackBuffer() override {}
  int ProcessMessages() override;
  void SetMessageHook(std::function<int()> hook) override { hook_ = std::move(hook); }
  int ClearBackBuffer() override;
  int Present() override;
  void ResetFramePacing() override;
  void ReadKeyboard(std::uint8_t keys[256]) override;
  int ReadMouseButtons() override;
  void ReadMousePosition(int* x, int* y) override;

  ImageHandle LoadImage(const char* path) override;
  Color ColorFromRgb(int red, int green, int blue) override;
  void DrawBox(int left, int top, int right, int bottom, Color color, bool filled) override;
  void DrawImage(int x, int y, ImageHandle image, bool transparent) override;
  void DrawImagePart(int x, int y, int srcX, int srcY, int width, int height, ImageHandle image,
                     bool transparent) override;
  void SetDrawBrightness(int red, int green, int blue) override;
  void DrawText(int x, int y, Color color, const char* text) override;
  bool TouchLayout() override;
  bool EncodeScreenPng(std::string& png, std::string& error) override;

 private:
  std::function<int()> hook_;
  bool initialised_ = false;
  bool quit_ = false;
};

class BrowserControlPanel final : public ControlPanel {
 public:
  bool Create(std::function<void(int commandId)> onCommand) override;
  void Show() override;
  void MarkForRepaint() override {}
  int PumpMessages() override;
  bool ShowOpenDialog(std::string& path) override;
  bool ShowSaveDialog(std::string& path) override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  void OfferFile(const std::string& path) override;

 private:
  std::function<void(int)> onCommand_;
};

}  // namespace zorvel::web
