/*
 * Keeps the X display and window handles that SDL reports for an SDL window, and asks the X server
 * where the pointer is relative to that window. Query succeeds only after a successful Attach;
 * Detach clears both handles so Query fails.
 */
#include "platform/sdl_x11_pointer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace zorvel {

bool X11Pointer::Attach(SDL_Window* window) {
  // Clearing first means a failed Attach leaves Query failing instead of using the previous
  // window's handles.
  Detach();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return false;
  if (info.subsystem != SDL_SYSWM_X11) return false;
  display_ = info.info.x11.display;
  window_ = info.info.x11.window;
  return true;
}

void X11Pointer::Detach() {
  display_ = nullptr;
  window_ = 0;
}

bool X11Pointer::Query(int* x, int* y) const {
  if (display_ == nullptr) return false;
  ::Window root = 0;
  ::Window child = 0;
  int rootX = 0;
  int rootY = 0;
  int windowX = 0;
  int windowY = 0;
  unsigned int mask = 0;
  // False means the pointer is on another screen: the window-relative values are meaningless.
  if (!XQueryPointer(static_cast<Display*>(display_), window_, &root, &child, &rootX, &rootY, &windowX,
                     &windowY, &mask)) {
    return false;
  }
  *x = windowX;
  *y = windowY;
  return true;
}

}  // namespace zorvel
