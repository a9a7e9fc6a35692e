// The desktop program: the GTK control panel and the SDL main window around the frame loop.
#include <cstdio>
#include <cstdlib>

#include "app/program.h"
#include "platform/gtk_control_panel.h"
#include "platform/sdl_platform.h"

namespace {

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

void PrintDisplayHint() {
  std::fputs(
      "zorvel needs a desktop (X11) display. Without one, try it under Xvfb:\n"
      "  xvfb-run -a ./zorvel\n"
      "or start a virtual display yourself:\n"
      "  Xvfb :99 -screen 0 1280x1024x24 & DISPLAY=:99 ./zorvel\n",
      stderr);
}

}  // namespace

int main() {
  if (!HasDisplay()) {
    // The panel could not be made anyway; say so as that failure does, plus how to get a display.
    std::fprintf(stderr, "%s: %s\n", zorvel::kPanelFailureCaption, zorvel::kPanelFailureText);
    PrintDisplayHint();
    return 1;
  }
  auto panel = zorvel::CreateGtkControlPanel();
  auto platform = zorvel::CreateSdlPlatform();
  const int exitCode = zorvel::RunProgram(*platform, *panel);
  if (exitCode == 1) PrintDisplayHint();
  return exitCode;
}
