// The pointer position relative to the SDL window, asked of the X server. SDL's own mouse state
// clamps at the window's edge and goes stale outside it; the game needs unclamped positions.
#pragma once

struct SDL_Window;

namespace zorvel {

class X11Pointer {
 public:
  // False when the window is not an X11 window; Query then always fails.
  bool Attach(SDL_Window* window);
  void Detach();

  // Client-area pixels, negative or beyond the size outside the window; false when unknown.
  bool Query(int* x, int* y) const;

 private:
  void* display_ = nullptr;  // Display*
  unsigned long window_ = 0;
};

}  // namespace zorvel
