#include "app/panel_commands.h"

#include <cstdio>
#include <string>

#include "app/app_state.h"
#include "editor/map_file.h"

namespace zorvel {

namespace {

// Speed, garbage and look-ahead requests count only where a game is shown.
bool AcceptsRequests(AppState state) {
  return state == AppState::Title || state == AppState::Playing;
}

void PostRequest(int commandId, PanelRequests& requests) {
  switch (commandId) {
    case kCommandSpeedUp:
      requests.SpeedRequest = 1;
      break;
    case kCommandSpeedDown:
      requests.SpeedRequest = 2;
      break;
    case kCommandHard:
      requests.GarbageRequest = 1;
      break;
    case kCommandEasy:
      requests.GarbageRequest = 2;
      break;
    case kCommandChangeDepth:
      requests.LookAheadRequest = 1;
      break;
    default:
      break;
  }
}

}  // namespace

void RunPanelCommand(int commandId, Program& program, Platform& platform, ControlPanel& panel) {
  switch (commandId) {
    case kCommandStartReset:
      program.State = program.State == AppState::Title ? AppState::Start : AppState::Reset;
      break;
    case kCommandSpeedUp:
    case kCommandSpeedDown:
    case kCommandHard:
    case kCommandEasy:
    case kCommandChangeDepth:
      if (AcceptsRequests(program.State)) PostRequest(commandId, program.Requests);
      break;
    case kCommandLoadMap:
      LoadMapFile(panel, platform, program.DialogNames, program.Map);
      program.State = AppState::Reset;
      break;
    case kCommandEdit:
      EnterEditMode(program.Editor, program.Map);
      program.State = AppState::Editing;
      break;
    case kCommandSaveMap:
      SaveMapFile(panel, platform, program.DialogNames, program.Map);
      break;
    default:
      break;
  }
}

bool LoadMapFile(ControlPanel& panel, Platform& platform, MapDialogNames& names, EditMap& map) {
  std::string path = names.OpenName;
  const bool chosen = panel.ShowOpenDialog(path);
  platform.ResetFramePacing();
  if (!chosen) return false;
  names.OpenName = path;

  std::string error;
  // ReadMapFile leaves the map alone when the file cannot be read; nothing to report then.
  return ReadMapFile(path, map, error);
}

bool SaveMapFile(ControlPanel& panel, Platform& platform, MapDialogNames& names, const EditMap& map) {
  std::string path = names.SaveName;
  const bool chosen = panel.ShowSaveDialog(path);
  platform.ResetFramePacing();
  if (!chosen) return false;
  names.SaveName = path;

  std::string error;
  if (WriteMapFile(path, map, error)) return true;
  std::fputs("file open error!!\n", stdout);
  std::fflush(stdout);
  panel.ShowMessage("Could not save \"" + path + "\": " + error, "エラー");
  platform.ResetFramePacing();
  return false;
}

}  // namespace zorvel
