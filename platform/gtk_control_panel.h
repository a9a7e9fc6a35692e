// The control panel as a GTK3 window on X11, with its file dialogs and message boxes.
//
// GTK must be initialised before SDL opens its window (X error handlers are process-wide), so the
// panel is created first. Its events are dispatched only inside PumpMessages, which the frame loop
// calls through the platform's message hook: every button command runs between two frames.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/control_panel.h"
#include "platform/window_icon.h"

struct _GtkWidget;

namespace zorvel {

// Placed beside a main window of `mainScale` times 640 x 480, with `icon` as its window's icon.
std::unique_ptr<ControlPanel> CreateGtkControlPanel(int mainScale = 1, WindowIcon icon = {});

// Initialises GTK on its X11 backend once per process; false when there is no display.
bool InitialiseGtk();

// From now on SIGINT, SIGTERM and SIGHUP end the run instead of the process: the panel's pump
// reports a close, and every dialog and message box, open or still to come, answers at once as if
// cancelled, so the program can end within a frame and leave its files whole. Call it before SDL
// starts, which would otherwise take SIGINT and SIGTERM for itself.
void EndRunOnTerminationSignals();
// The signal that ended the run; 0 while none has come.
int TerminationSignal();

// How GTK laid out one button, in client-area pixels of the panel.
struct GtkButtonLayout {
  std::string Label;
  int X, Y, Width, Height;
  bool CanFocus;
};

class GtkControlPanel final : public ControlPanel {
 public:
  explicit GtkControlPanel(int mainScale = 1, WindowIcon icon = {})
      : mainScale_(mainScale), icon_(std::move(icon)) {}
  GtkControlPanel(const GtkControlPanel&) = delete;
  GtkControlPanel& operator=(const GtkControlPanel&) = delete;
  ~GtkControlPanel() override;

  // The client area is 240 x 320: without a window manager that is the whole window; with one,
  // its frame comes on top, as GTK gives no reliable frame size before the window is mapped.
  bool Create(std::function<void(int commandId)> onCommand) override;
  void Show() override;
  void MarkForRepaint() override;
  int PumpMessages() override;

  bool ShowOpenDialog(std::string& path) override;
  bool ShowSaveDialog(std::string& path) override;
  void ShowMessage(const std::string& text, const std::string& caption) override;

  // For checks under a display: the panel's title, whether it takes keyboard focus, its buttons
  // as allocated, a click as GTK delivers it, and a close as the window manager asks for it.
  std::string Title() const;
  bool AcceptsFocus() const;
  int IconSize() const;  // 0 without an icon
  std::vector<GtkButtonLayout> ButtonLayouts() const;
  void ClickButton(int index);
  void RequestClose();

  // Signal plumbing, public only for the C callbacks.
  struct ButtonSlot {
    GtkControlPanel* Panel;
    int CommandId;
  };
  void OnButton(int commandId);
  void OnClosed();
  void OnDrawn() { drawn_ = true; }

 private:
  int mainScale_ = 1;
  WindowIcon icon_;
  _GtkWidget* window_ = nullptr;
  std::array<_GtkWidget*, 9> buttons_{};
  std::array<ButtonSlot, 9> slots_{};
  std::function<void(int)> onCommand_;
  bool closed_ = false;
  bool drawn_ = false;
};

}  // namespace zorvel
