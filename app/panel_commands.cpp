#include "app/panel_commands.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/app_state.h"
#include "base/translation.h"
#include "editor/map_file.h"

namespace zorvel {

namespace {

// Speed, garbage and look-ahead requests count only where a game is shown.
bool AcceptsRequests(AppState state) {
  return state == AppState::Title || state == AppState::Playing;
}

// The rules apply the speed request first, then the garbage request, then the look-ahead request.
int RequestOrder(int commandId) {
  switch (commandId) {
    case kCommandSpeedUp:
    case kCommandSpeedDown:
      return 0;
    case kCommandHard:
    case kCommandEasy:
      return 1;
    default:
      return 2;
  }
}

PanelRequest& RequestOf(int commandId, PanelRequests& requests) {
  const int order = RequestOrder(commandId);
  return order == 0   ? requests.SpeedRequest
         : order == 1 ? requests.GarbageRequest
                      : requests.LookAheadRequest;
}

PanelRequest RequestValue(int commandId) {
  switch (commandId) {
    case kCommandSpeedUp:
    case kCommandHard:
      return PanelRequest::Lower;
    case kCommandSpeedDown:
    case kCommandEasy:
      return PanelRequest::Raise;
    default:
      return PanelRequest::Switch;
  }
}

// A full queue drops the click: 256 clicks ahead of it are minutes of play.
void QueueClick(int commandId, PanelClickQueue& clicks) {
  if (clicks.Count >= PanelClickQueue::kCapacity) return;
  clicks.Commands[(clicks.First + clicks.Count) % PanelClickQueue::kCapacity] = commandId;
  clicks.Count += 1;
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
      if (AcceptsRequests(program.State)) QueueClick(commandId, program.Clicks);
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

void FeedPanelRequests(PanelClickQueue& clicks, PanelRequests& requests) {
  int lastPending = -1;
  if (requests.SpeedRequest != PanelRequest::None) lastPending = 0;
  if (requests.GarbageRequest != PanelRequest::None) lastPending = 1;
  if (requests.LookAheadRequest != PanelRequest::None) lastPending = 2;
  while (clicks.Count > 0) {
    const int command = clicks.Commands[clicks.First];
    const int order = RequestOrder(command);
    if (order <= lastPending) return;
    RequestOf(command, requests) = RequestValue(command);
    lastPending = order;
    clicks.First = (clicks.First + 1) % PanelClickQueue::kCapacity;
    clicks.Count -= 1;
  }
}

namespace {

// What a dialog proposes: its own last name, else the folder of the last map used ("" lets the
// dialog start in the user's home folder).
std::string ProposedName(const std::string& ownName, const std::string& lastMap) {
  if (!ownName.empty()) return ownName;
  const std::size_t slash = lastMap.rfind('/');
  return slash == std::string::npos ? std::string() : lastMap.substr(0, slash + 1);
}

void ShowLoadFailure(ControlPanel& panel, Platform& platform, const std::string& text) {
  panel.ShowMessage(text, Tr(kPanelFailureCaption));
  platform.ResetFramePacing();
}

// True when reading `path` sets no cell at all, whatever the map held: every cell the file sets
// shows in one of two maps that differ in every cell.
bool SetsNoCell(const std::string& path, const EditMap& read) {
  EditMap other = read;
  for (auto& column : other.Cells) {
    for (std::int32_t& cell : column) cell = ~cell;
  }
  const EditMap expected = other;
  std::string error;
  return ReadMapFile(path, other, error) && std::memcmp(&other, &expected, sizeof other) == 0;
}

}  // namespace

bool LoadMapFile(ControlPanel& panel, Platform& platform, MapDialogNames& names, EditMap& map) {
  std::string path = ProposedName(names.OpenName, names.LastMap);
  const bool chosen = panel.ShowOpenDialog(path);
  platform.ResetFramePacing();
  if (!chosen) return false;
  names.OpenName = path;
  names.LastMap = path;

  std::string error;
  EditMap read = map;
  MapFileNotes notes;
  if (!ReadMapFile(path, read, error, nullptr, &notes)) {
    ShowLoadFailure(panel, platform,
                    Formatted(Tr("The map was not loaded, the layout is unchanged.\n%s"), error.c_str()));
    return false;
  }
  if (std::memcmp(&read, &map, sizeof read) == 0 && SetsNoCell(path, read)) {
    ShowLoadFailure(
        panel, platform,
        Formatted(Tr("The map was not loaded, the layout is unchanged.\n%s holds no cell values (it is "
                     "empty)."),
                  path.c_str()));
    return false;
  }
  map = read;
  // Loaded as the reading rules say; a file of other text is worth a word all the same.
  if (notes.NotNumbers > 0) {
    panel.ShowMessage(NotNumbersNote(path, notes), kMessageCaption);
    platform.ResetFramePacing();
  }
  return true;
}

bool SaveMapFile(ControlPanel& panel, Platform& platform, MapDialogNames& names, const EditMap& map) {
  std::string path = ProposedName(names.SaveName, names.LastMap);
  const bool chosen = panel.ShowSaveDialog(path);
  platform.ResetFramePacing();
  if (!chosen) return false;
  names.SaveName = path;
  names.LastMap = path;

  std::string error;
  if (WriteMapFile(path, map, error)) {
    panel.OfferFile(path);
    return true;
  }
  std::fputs("file open error!!\n", stdout);
  std::fflush(stdout);
  panel.ShowMessage(Formatted(Tr("Could not save \"%s\": %s"), path.c_str(), error.c_str()),
                    Tr(kPanelFailureCaption));
  platform.ResetFramePacing();
  return false;
}

}  // namespace zorvel
