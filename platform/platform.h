// The main window, its frame and input: the operations the frame loop uses.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "base/translation.h"
#include "platform/canvas.h"
#include "platform/keys.h"  // the keys the frame reads

namespace zorvel {

class Platform : public Canvas {
 public:
  // Settings made before Initialise.
  virtual void SetRunWhileInactive(bool on) = 0;
  virtual void SetMainWindowTitle(const char* title) = 0;
  virtual void SetWindowed(bool on) = 0;

  // Opens the main window (640 x 480 client area) with drawing and input; 0 on success.
  virtual int Initialise() = 0;
  // Closes the window and releases the loaded images.
  virtual void ShutDown() = 0;

  // Directs all later drawing to the back buffer.
  virtual void DrawToBackBuffer() = 0;

  // Dispatches every pending message, the control panel's included (see SetMessageHook);
  // non-zero once a quit has arrived.
  virtual int ProcessMessages() = 0;
  // Called inside ProcessMessages, e.g. to pump the control panel's toolkit; non-zero means quit.
  virtual void SetMessageHook(std::function<int()> hook) = 0;

  // Fills the back buffer with black; non-zero on failure.
  virtual int ClearBackBuffer() = 0;
  // Shows the back buffer once per display refresh; non-zero when not initialised, after a quit,
  // or when the picture cannot be shown.
  virtual int Present() = 0;
  // Forgets the frame deadline, after something blocked the loop (a modal dialog).
  virtual void ResetFramePacing() = 0;

  // Entry k non-zero while the key with PC keyboard scan code k (DirectInput numbering) is held.
  virtual void ReadKeyboard(std::uint8_t keys[256]) = 0;
  // Entry k non-zero when the key went down since the previous call, whether it is still held or
  // already up again: a tap between two samples. A platform that sees no presses reports none.
  virtual void ReadKeyPresses(std::uint8_t keys[256]) { std::memset(keys, 0, 256); }
  // Bit 0 left, bit 1 right, bit 2 middle.
  virtual int ReadMouseButtons() = 0;
  // The buttons that went down since the previous call, bits as above.
  virtual int ReadMouseButtonPresses() { return 0; }
  // Client-area pixels, not clamped: negative or beyond 639/479 outside the window.
  virtual void ReadMousePosition(int* x, int* y) = 0;

  // True where the main window is worked by touch: the page then shows its on-screen keys and a
  // "?" button for the help. The desktop's window never is.
  virtual bool TouchLayout() { return false; }

  // What has been drawn this frame as it will be shown, as the bytes of a PNG file; false with the
  // reason where it cannot be read.
  virtual bool EncodeScreenPng(std::string& png, std::string& error) {
    png.clear();
    error = Tr("only the desktop program saves pictures of the screen");
    return false;
  }
};

}  // namespace zorvel
