#include "app/program.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/panel_commands.h"
#include "app/screenshot.h"
#include "base/translation.h"
#include "field/random.h"
#include "flow/continuation.h"
#include "flow/play_step.h"
#include "render/ai_view.h"
#include "render/editor_screen.h"
#include "render/help_screen.h"
#include "render/play_screen.h"

namespace zorvel {

namespace {

// Both the reset and the game's lock delay apply requests: the next waiting clicks go first.
void ResetProgramGame(Program& p) {
  FeedPanelRequests(p.Clicks, p.Requests);
  ResetGame(p.Play, p.Settings, p.Requests, p.Map);
}

void TitleWork(Program& p, Platform& platform) {
  ResetProgramGame(p);
  DrawPlayScreen(platform, p.Play, p.Images);
  // The last game's result shows with the AI's view.
  const FinishedGame& last = p.Watch.LastGame;
  if (p.Watch.AiView && last.Valid) DrawLastGame(platform, last.Result, last.Seed, last.Settings);
  if (p.Help.Shown) return;  // the help takes the keys
  TitleMenuInput(p.Keys, p.TitleCursor, p.State);
  TitleWatchInput(p.Keys, p.Watch);
}

// A game continued from a replay's position is a game of this run, played by the AI.
bool Replaying(const Program& p) {
  return p.Replay != nullptr && p.ContinuedFrom == 0;
}

std::int32_t GameNumber(const Program& p) {
  return Replaying(p) ? p.Replay->Game : p.GamesStarted;
}

std::uint64_t GameRunSeed(const Program& p) {
  return Replaying(p) ? p.Replay->Seed : p.RunSeed;
}

bool GameStep(Program& p);
void OpenReplayAtPiece(Program& p);

// Every game draws from its own seed, so a game can be replayed from the run seed and its number.
void StartWork(Program& p) {
  ResetProgramGame(p);
  p.GamesStarted += 1;
  if (p.ContinuedFrom != 0) {
    ContinueFrom(p.Play, p.Continuation);
  } else if (p.Replay != nullptr) {
    StartReplay(p.Replaying, *p.Replay, p.Play, p.Play.InForce.FallInterval, p.Watch.Weights);
  } else {
    p.Play.Random = SeededRandom(GameSeed(p.RunSeed, p.GamesStarted));
  }
  RecordGameStart(p.Recorder, p.Play, GameNumber(p), GameRunSeed(p), Replaying(p) ? p.Replay->Map : p.Map,
                  p.Watch.WeightsDigest, p.ContinuedFrom);
  p.Watch.Paused = false;
  p.Watch.InGame = true;
  p.Watch.LastGame = FinishedGame{};
  p.Watch.Decision = DecisionReport{};
  p.Watch.Reasons = DecisionExplanation{};
  ClearTimeline(p.Looking);
  p.Trial.On = false;
  KeepPosition(p.Looking, p.Play);  // a continued game's first position
  p.State = AppState::Playing;
  if (Replaying(p) && p.OpenAtPiece > 0) OpenReplayAtPiece(p);
}

void EndGame(Program& p, GameEnd ending) {
  p.Watch.InGame = false;
  const GameResult result = RecordGameEnd(p.Recorder, p.Play, ending);
  p.Watch.LastGame = FinishedGame{true, result, GameRunSeed(p), p.Play.InForce};
  if (p.RecordFile.IsOpen()) p.RecordFile.Sync();
  if (p.ResultsFile.IsOpen()) {
    const std::size_t length =
        FormatResultLine(result, GameRunSeed(p), p.Play.InForce, p.Watch.WeightsDigest, p.Recorder.Line);
    if (p.ResultsFile.Append(p.Recorder.Line, length)) p.ResultsFile.Sync();
  }
  p.ContinuedFrom = 0;
}

// C while paused or in a replay ends the game shown and starts the next game of the run from the
// position on the screen, with the panel's settings; a replay's record is left as it is.
void ContinueOnKey(Program& p) {
  if (!ContinueInput(p.Keys, p.Looking, p.Play, p.Continuation)) return;
  const std::int32_t from = GameNumber(p);
  EndGame(p, GameEnd::Stopped);
  p.ContinuedFrom = from;
  StartWork(p);
}

// One PlayStep of the game, with the AI or the record placing the pieces; false once a replay
// has stopped.
bool GameStep(Program& p) {
  if (Replaying(p)) {
    ReplayPlayStep(p.Replaying, p.Play, p.State, p.Settings, p.Requests);
    // A replay records only what agreed with its record.
    if (p.Replaying.Finished || p.Replaying.Disagrees) return false;
  } else {
    WatchedPlayStep(p.Play, p.State, p.Settings, p.Requests, p.Watch);
  }
  RecordAfterStep(p.Recorder, p.Play);
  KeepPosition(p.Looking, p.Play);
  return true;
}

// The replay runs on within this frame to the position at piece OpenAtPiece and pauses there; only
// its first start does.
void OpenReplayAtPiece(Program& p) {
  const std::int32_t piece = p.OpenAtPiece;
  p.OpenAtPiece = 0;
  std::int32_t idle = 0;  // frames without a new piece: only guards against a game that stopped
  while (p.State == AppState::Playing && idle < 1000 &&
         !(p.Replaying.Checked >= piece && p.Play.Phase == PlayPhase::Spawn)) {
    const std::int32_t before = p.Play.PieceCount;
    if (!GameStep(p)) break;
    idle = p.Play.PieceCount == before ? idle + 1 : 0;
  }
  p.Watch.Paused = true;
  p.OpenedAtPiece = piece;
}

void PlayingWork(Program& p, Platform& platform) {
  FeedPanelRequests(p.Clicks, p.Requests);
  // The game stands still under the help, and in a trial, which takes the keys.
  const bool trying = !p.Help.Shown && TrialInput(p.Keys, p.Mouse, p.Watch.Paused || Replaying(p),
                                                  ShownGame(p.Looking, p.Play), p.Watch, p.Trial);
  PlayingStep step = p.Help.Shown || trying ? PlayingStep::Hold : PlayingInput(p.Keys, p.Watch);
  // A replay pauses at a timeline key; a game looks back only while paused.
  if (!p.Help.Shown && !trying && (p.Watch.Paused || Replaying(p))) {
    ContinueOnKey(p);
    switch (TimelineInput(p.Keys, p.Looking, p.Play)) {
      case TimelineStep::None:
        break;
      case TimelineStep::Moved:
        p.Watch.Paused = true;
        step = PlayingStep::Hold;
        break;
      case TimelineStep::OnePiece:
        p.Watch.Paused = true;
        step = PlayingStep::OnePiece;
        break;
    }
  }
  // The game moves on from where it stood, whatever was looked at.
  if (step != PlayingStep::Hold) p.Looking.Shown = 0;
  switch (step) {
    case PlayingStep::Run:
      GameStep(p);
      break;
    case PlayingStep::OnePiece:
      StepOnePiece(p.Play, p.State, [&p] { return GameStep(p); });
      break;
    case PlayingStep::Hold:
      break;
  }
  if (p.Watch.AiView) ExplainWatchedDecision(p.Watch);
  DrawPlayScreen(platform, ShownGame(p.Looking, p.Play), p.Images);
  // A trial's piece is the next one between two pieces, which only the trial's position holds.
  const bool nextPiece = p.Trial.On && p.Trial.Decision.Piece != p.Play.PieceCount;
  WatchView view = ViewOf(p.Watch, p.Looking.Shown, p.Trial.On ? &p.Trial.Decision : nullptr);
  if (p.OpenedAtPiece != p.Play.PieceCount) p.OpenedAtPiece = 0;
  if (view.LookingBack == 0) view.PieceLabel = p.OpenedAtPiece;
  DrawWatchView(platform, nextPiece ? p.Trial.Position : p.Play, view);
  if (p.Trial.On) DrawTrial(platform, p.Trial.Position, p.Trial.Try);
  if (p.State != AppState::Playing) {
    EndGame(p, GameEnd::TopOut);
  } else if (Replaying(p) && (p.Replaying.Finished || p.Replaying.Disagrees)) {
    // The replay ends where its record ends, or at the first line that disagrees.
    const bool recordedEnd = p.Replaying.Finished && p.Replay->Record.HasEnd;
    EndGame(p, recordedEnd ? p.Replay->Record.Result.End : GameEnd::Stopped);
    p.State = AppState::Reset;
  }
}

// How a replay ended (at a disagreement, or in agreement at the record's end), and the first
// failure of each output file, are shown once in a message box (and on stderr); the program goes on.
void ShowPendingMessages(Program& p, Platform& platform, ControlPanel& panel) {
  if (p.Replay != nullptr && (p.Replaying.Disagrees || p.Replaying.Agreed) &&
      p.Replaying.Message[0] != '\0') {
    panel.ShowMessage(p.Replaying.Disagrees ? Formatted(Tr("The replay stops. %s"), p.Replaying.Message)
                                            : std::string(p.Replaying.Message),
                      kMessageCaption);
    p.Replaying.Message[0] = '\0';
    platform.ResetFramePacing();
  }
  AppendFile* files[2] = {&p.RecordFile, &p.ResultsFile};
  for (int i = 0; i < 2; ++i) {
    if (!files[i]->Failed() || p.FailureTold[i]) continue;
    p.FailureTold[i] = true;
    panel.ShowMessage(Formatted(Tr("%s (the game goes on without it)"), files[i]->Error()), kMessageCaption);
    platform.ResetFramePacing();
  }
}

// F12 keeps the frame as drawn in a new PNG file; where that fails, the user is told.
void SaveScreenOnKey(Program& p, Platform& platform, ControlPanel& panel) {
  std::string saved;
  std::string error;
  if (!ScreenshotInput(p.Keys, platform, saved, error)) return;
  if (!saved.empty()) {
    std::printf(Tr("zorvel: saved the screen as %s\n"), saved.c_str());
    std::fflush(stdout);
    panel.OfferFile(saved);
    return;
  }
  std::fprintf(stderr, Tr("zorvel: the screen was not saved: %s\n"), error.c_str());
  panel.ShowMessage(Formatted(Tr("The screen was not saved: %s"), error.c_str()), kMessageCaption);
  platform.ResetFramePacing();
}

void EditingWork(Program& p, Platform& platform) {
  if (!p.Help.Shown) EditModeInput(p.Editor, p.Mouse.Buttons, p.Mouse.X, p.Mouse.Y);
  DrawEditor(platform, p.Editor, p.Images);
  CopyGridToEditMap(p.Editor, p.Map);
}

// Nothing is drawn: the frame that leaves a game or the editor shows black.
void ResetWork(Program& p) {
  ResetProgramGame(p);
  p.State = AppState::Title;
}

// The screen whose keys act now, as the help's pages name them.
KeyMode ScreenKeyMode(const Program& p) {
  if (p.State == AppState::Editing) return KeyMode::Editor;
  if (p.State != AppState::Playing) return KeyMode::Title;
  if (p.Trial.On) return KeyMode::Trial;
  if (p.Watch.Paused) return KeyMode::Pause;
  return Replaying(p) ? KeyMode::Replay : KeyMode::Game;
}

// The AppState work in its fixed order; each test reads the state as the previous step left it, so
// Title -> Start -> Playing and Playing -> Reset -> Title happen within one frame. False on Quit.
bool DoAppStateWork(Program& p, Platform& platform) {
  // The control panel left the game between frames.
  if (p.Watch.InGame && p.State != AppState::Playing) EndGame(p, GameEnd::Stopped);
  HelpInput(p.Keys, p.State, ScreenKeyMode(p), p.Help);
  if (p.State == AppState::Title) TitleWork(p, platform);
  if (p.State == AppState::Quit) return false;
  if (p.State == AppState::Start) StartWork(p);
  if (p.State == AppState::Playing) PlayingWork(p, platform);
  if (p.State == AppState::Editing) EditingWork(p, platform);
  if (p.State == AppState::Reset) ResetWork(p);
  // Still over its screen: leaving it closed the help.
  if (p.Help.Shown)
    DrawHelpScreen(platform, platform.TouchLayout() ? HelpClosing::TouchButton : HelpClosing::Keys,
                   p.Help.Page);
  return true;
}

// The dialogs must find the map's folder again whatever the working folder is then.
std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}

// Each run plays different games; tests pass their own seed to StartProgram.
std::uint64_t ClockSeed() {
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
         static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace

StartUpResult StartProgram(Program& p, Platform& platform, ControlPanel& panel, std::uint64_t runSeed,
                           const CommandLineOptions& options) {
  platform.SetRunWhileInactive(true);
  if (!panel.Create([&p, &platform, &panel](int id) { RunPanelCommand(id, p, platform, panel); })) {
    panel.ShowMessage(Tr(kPanelFailureText), Tr(kPanelFailureCaption));
    return StartUpResult::PanelFailed;
  }
  panel.Show();
  platform.SetMessageHook([&panel] { return panel.PumpMessages(); });
  platform.SetMainWindowTitle(kMainWindowTitle);
  platform.SetWindowed(true);
  platform.Initialise();  // a failure shows up at the first present
  platform.DrawToBackBuffer();
  p.RunSeed = runSeed;
  p.TitleCursor = kTitleCursorStart;
  LoadPlayImages(platform, p.Images);
  LoadEditorImages(platform, p.Images);
  p.Settings = StartSettingsFor(options);
  p.Requests = PanelRequests{};
  p.Clicks = PanelClickQueue{};
  p.State = AppState::Title;
  ResetProgramGame(p);
  for (int c = 1; c <= 10; ++c) {
    for (int r = 1; r <= kEditMapRows; ++r) p.Map.Cells[c][r] = options.Layout.Cells[c][r];
  }
  if (!options.MapFile.empty()) p.DialogNames.LastMap = AbsolutePath(options.MapFile);
  UseWeights(p.Watch, options.Weights, options.WeightsFile);
  return platform.Present() == 0 ? StartUpResult::Running : StartUpResult::FirstPresentFailed;
}

bool RunFrame(Program& p, Platform& platform, ControlPanel& panel) {
  if (platform.ProcessMessages() != 0) return false;
  if (platform.ClearBackBuffer() != 0) return false;
  SampleKeys(platform, p.Keys);
  SampleMouse(platform, p.Mouse);
  panel.MarkForRepaint();
  if (!DoAppStateWork(p, platform)) return false;
  SaveScreenOnKey(p, platform, panel);
  ShowPendingMessages(p, platform, panel);
  return platform.Present() == 0;
}

void OpenReplay(Program& p, const RecordedGame& recorded, std::int32_t piece) {
  if (p.Watch.InGame) EndGame(p, GameEnd::Stopped);
  p.Replay = &recorded;
  p.OpenAtPiece = piece;
  p.ContinuedFrom = 0;
  p.State = AppState::Start;
}

bool OpenProgramFiles(Program& p, const ProgramOptions& options, std::string& error) {
  // Appending to the record being replayed would write into what is being read.
  std::vector<FileId> inputs;
  if (options.Replay != nullptr) inputs.push_back(options.Replay->File);
  for (const std::string* path : {&options.RecordPath, &options.ResultsPath}) {
    if (!path->empty() && !CheckOutputPath(*path, inputs, error)) return false;
  }
  if (!options.RecordPath.empty()) {
    if (!p.RecordFile.Open(options.RecordPath, error)) return false;
    p.Recorder.Sink = AppendingTo(p.RecordFile);
  }
  if (!options.ResultsPath.empty() && !p.ResultsFile.Open(options.ResultsPath, error)) return false;
  p.Replay = options.Replay;
  p.OpenAtPiece = options.ReplayPiece;
  return true;
}

int RunProgram(Platform& platform, ControlPanel& panel, const CommandLineOptions& options,
               const ProgramOptions& files) {
  // The run's one set of records, created zero; the panel's commands refer to it until the end.
  auto program = std::make_unique<Program>();
  std::string error;
  if (!OpenProgramFiles(*program, files, error)) {
    std::fprintf(stderr, "zorvel: %s\n", error.c_str());
    return kExitBadUsage;
  }
  const std::uint64_t runSeed = options.Seed ? *options.Seed : ClockSeed();
  const StartUpResult started = StartProgram(*program, platform, panel, runSeed, options);
  // A replay starts at once.
  if (started == StartUpResult::Running && program->Replay != nullptr) program->State = AppState::Start;
  if (started == StartUpResult::PanelFailed) return 1;
  if (started == StartUpResult::Running) {
    while (RunFrame(*program, platform, panel)) {
    }
  }
  platform.ShutDown();
  return 0;
}

}  // namespace zorvel
