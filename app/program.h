// The program: every record that lives for the whole run, start-up, the frame and shut-down.
#pragma once

#include <cstdint>
#include <string>

#include "app/app_state.h"
#include "app/append_file.h"
#include "app/command_line.h"
#include "app/input.h"
#include "app/replay.h"
#include "app/timeline.h"
#include "app/trial.h"
#include "app/watch.h"
#include "base/translation.h"
#include "editor/edit_mode.h"
#include "field/edit_map.h"
#include "flow/game.h"
#include "flow/settings.h"
#include "platform/control_panel.h"
#include "platform/platform.h"
#include "record/recorder.h"
#include "render/images.h"

namespace zorvel {

// The names each map dialog last returned; each dialog proposes its own again. A dialog without a
// name of its own starts in the folder of the last map used (loaded, saved, or given with --map).
struct MapDialogNames {
  std::string OpenName;
  std::string SaveName;
  std::string LastMap;
};

// The panel's speed, garbage and look-ahead clicks, in the order they came, each waiting for its
// turn to become a request (see FeedPanelRequests).
struct PanelClickQueue {
  static constexpr std::int32_t kCapacity = 256;
  std::int32_t Commands[kCapacity];
  std::int32_t First;
  std::int32_t Count;
};

// One instance per run, created zero.
struct Program {
  AppState State;
  Game Play;
  GameSettings Settings;
  PanelRequests Requests;
  PanelClickQueue Clicks;
  EditMap Map;
  EditorState Editor;
  KeyHoldCounters Keys;
  MouseSample Mouse;
  std::int32_t TitleCursor;
  HelpState Help;
  ImageHandles Images;
  MapDialogNames DialogNames;
  WatchState Watch;
  std::uint64_t RunSeed;      // game k of the run plays from GameSeed(RunSeed, k)
  std::int32_t GamesStarted;  // games of this run so far
  AppendFile RecordFile;      // open with --record
  AppendFile ResultsFile;     // open with --results
  GameRecorder Recorder;
  const RecordedGame* Replay;  // with --replay: every game is this one
  ReplayRun Replaying;
  std::int32_t OpenAtPiece;        // with --piece: the replay's first start opens paused at this piece
  std::int32_t OpenedAtPiece;      // and the piece it opened at, named until the game moves on
  Timeline Looking;                // the game's pieces so far, to look back at
  TrialState Trial;                // placements of the piece on the screen tried against the AI's
  std::int32_t ContinuedFrom;      // the game the one in play plays on from (C); 0 for none
  ContinuedPosition Continuation;  // where it started
  bool FailureTold[2];             // the record's and the results' write failure has been shown
};

// What the command line asks of the program beyond the start values.
struct ProgramOptions {
  std::string RecordPath;   // append every game's record here
  std::string ResultsPath;  // append one line per finished game here
  const RecordedGame* Replay = nullptr;
  std::int32_t ReplayPiece = 0;  // open the replay paused at this piece; 0 at its start
};

// Opens the record and results files of `options` for the program. False with a one-line `error`.
bool OpenProgramFiles(Program& program, const ProgramOptions& options, std::string& error);

inline constexpr const char* kMainWindowTitle = "AI zorvel";
// English here; Tr() gives each in the user's language where it is shown.
inline constexpr const char* kPanelFailureText = TrNoop("Could not create the window");
inline constexpr const char* kPanelFailureCaption = TrNoop("Error");
inline constexpr const char* kMessageCaption = "zorvel";  // what the program tells, failure or not

enum class StartUpResult {
  Running,             // the first picture is shown: run the frame loop
  FirstPresentFailed,  // the platform did not start: straight to shut-down
  PanelFailed,         // the failure message has been shown; the platform was never initialised
};

// The start-up sequence up to the first frame, with the settings and the layout of `options`. Game g
// of the run draws its pieces and garbage gaps from GameSeed(runSeed, g).
StartUpResult StartProgram(Program& program, Platform& platform, ControlPanel& panel, std::uint64_t runSeed,
                           const CommandLineOptions& options = {});

// One frame; false when the loop is to be left (a quit, a failed clear or present, the quit entry).
bool RunFrame(Program& program, Platform& platform, ControlPanel& panel);

// Ends the game in play, if any, and replays `recorded` (kept by reference) from the next frame on, as
// --replay does: every game from then on is that one; with `piece`, the first opens paused there.
void OpenReplay(Program& program, const RecordedGame& recorded, std::int32_t piece);

// Start-up, the frame loop and shut-down; the process's exit code. Without a seed in `options` the
// run seed comes from the clock.
int RunProgram(Platform& platform, ControlPanel& panel, const CommandLineOptions& options = {},
               const ProgramOptions& files = {});

}  // namespace zorvel
