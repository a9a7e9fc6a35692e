// The control panel window with its nine buttons, and the system dialogs it owns.
#pragma once

#include <functional>
#include <string>

namespace zorvel {

// The command each button sends; the program runs it between two frames.
enum PanelCommand : int {
  kCommandStartReset = 0,
  kCommandSpeedUp = 1,
  kCommandSpeedDown = 2,
  kCommandHard = 3,
  kCommandEasy = 4,
  kCommandChangeDepth = 5,
  kCommandLoadMap = 6,
  kCommandEdit = 7,
  kCommandSaveMap = 8,
};

// The panel's client area.
inline constexpr int kPanelWidth = 240;
inline constexpr int kPanelHeight = 320;

struct PanelButton {
  int CommandId;
  const char* Label;
  int X, Y, Width, Height;  // pixels of the panel's client area
};

// The nine buttons, in creation order.
inline constexpr PanelButton kPanelButtons[9] = {
    {kCommandStartReset, "Start, Reset", 0, 0, 120, 30},
    {kCommandSpeedUp, "speedUp", 0, 40, 80, 30},
    {kCommandSpeedDown, "speedDown", 100, 40, 80, 30},
    {kCommandHard, "Hard", 0, 80, 90, 30},
    {kCommandEasy, "Easy", 100, 80, 80, 30},
    {kCommandChangeDepth, "Change AI Depth", 0, 120, 160, 30},
    {kCommandLoadMap, "Load Editmap", 0, 160, 160, 30},
    {kCommandEdit, "Edit", 0, 200, 80, 30},
    {kCommandSaveMap, "Save Editmap", 0, 240, 160, 30},
};

class ControlPanel {
 public:
  virtual ~ControlPanel() = default;

  // Creates the "Control" window (kPanelWidth x kPanelHeight) and its buttons in table order; false when it
  // cannot be made. Clicks reach `onCommand` with the button's command id from inside PumpMessages.
  virtual bool Create(std::function<void(int commandId)> onCommand) = 0;
  // Shows the panel and paints it at once.
  virtual void Show() = 0;
  // Marks the whole client area for repainting, without erasing.
  virtual void MarkForRepaint() = 0;
  // Runs the panel's pending events without blocking; non-zero once the panel has been closed.
  virtual int PumpMessages() = 0;

  // Modal dialogs owned by the panel. `path` comes in as the proposed name and goes out as the
  // chosen one; false when cancelled (then `path` is unchanged).
  virtual bool ShowOpenDialog(std::string& path) = 0;  // accepts only an existing file
  virtual bool ShowSaveDialog(std::string& path) = 0;  // asks before replacing; adds ".zvl"

  // A message box with an OK button, owned by the panel when it exists; also written to stderr.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  // A file the program has just written for the user (a saved map, a picture of the screen): the
  // page hands it to the browser as a download; on the desktop it already is where the user put it.
  virtual void OfferFile(const std::string& /*path*/) {}
};

}  // namespace zorvel
