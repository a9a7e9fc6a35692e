#include "app/program.h"

#include <chrono>
#include <memory>

#include "app/panel_commands.h"
#include "field/random.h"
#include "flow/play_step.h"
#include "render/editor_screen.h"
#include "render/play_screen.h"

namespace zorvel {

namespace {

void ResetProgramGame(Program& p) {
  ResetGame(p.Play, p.Settings, p.Requests, p.Map);
}

void TitleWork(Program& p, Platform& platform) {
  ResetProgramGame(p);
  DrawPlayScreen(platform, p.Play, p.Images);
  DrawLastGame(platform, p.Watch.LastGame);
  TitleMenuInput(p.Keys, p.TitleCursor, p.State);
}

void StartWork(Program& p) {
  ResetProgramGame(p);
  p.GamesStarted += 1;
  p.Play.Random = SeededRandom(GameSeed(p.RunSeed, p.GamesStarted));
  p.Watch.Paused = false;
  p.Watch.InGame = true;
  p.Watch.LastGame = GameOutcome{};
  p.Watch.Decision = DecisionReport{};
  p.State = AppState::Playing;
}

void EndGame(Program& p, GameEnd ending) {
  p.Watch.InGame = false;
  p.Watch.LastGame = OutcomeOf(p.Play, p.GamesStarted, p.RunSeed, ending);
}

void PlayingWork(Program& p, Platform& platform) {
  switch (PlayingInput(p.Keys, p.Watch)) {
    case PlayingStep::Run:
      WatchedPlayStep(p.Play, p.State, p.Settings, p.Requests, p.Watch.Decision);
      break;
    case PlayingStep::OnePiece:
      StepOnePiece(p.Play, p.State, p.Settings, p.Requests, p.Watch.Decision);
      break;
    case PlayingStep::Hold:
      break;
  }
  DrawPlayScreen(platform, p.Play, p.Images);
  DrawWatch(platform, p.Watch, p.Play);
  if (p.State != AppState::Playing) EndGame(p, GameEnd::TopOut);
}

void EditingWork(Program& p, Platform& platform) {
  EditModeInput(p.Editor, p.Mouse.Buttons, p.Mouse.X, p.Mouse.Y);
  DrawEditor(platform, p.Editor, p.Images);
  CopyGridToEditMap(p.Editor, p.Map);
}

// Nothing is drawn: the frame that leaves a game or the editor shows black.
void ResetWork(Program& p) {
  ResetProgramGame(p);
  p.State = AppState::Title;
}

// The AppState work in its fixed order; each test reads the state as the previous step left it, so
// Title -> Start -> Playing and Playing -> Reset -> Title happen within one frame. False on Quit.
bool DoAppStateWork(Program& p, Platform& platform) {
  // The control panel left the game between frames.
  if (p.Watch.InGame && p.State != AppState::Playing) EndGame(p, GameEnd::Stopped);
  if (p.State == AppState::Title) TitleWork(p, platform);
  if (p.State == AppState::Quit) return false;
  if (p.State == AppState::Start) StartWork(p);
  if (p.State == AppState::Playing) PlayingWork(p, platform);
  if (p.State == AppState::Editing) EditingWork(p, platform);
  if (p.State == AppState::Reset) ResetWork(p);
  return true;
}

// Each run plays different games; tests pass their own seed to StartProgram.
std::uint64_t ClockSeed() {
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
         static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace

StartUpResult StartProgram(Program& p, Platform& platform, ControlPanel& panel, std::uint64_t randomSeed) {
  platform.SetRunWhileInactive(true);
  if (!panel.Create([&p, &platform, &panel](int id) { RunPanelCommand(id, p, platform, panel); })) {
    panel.ShowMessage(kPanelFailureText, kPanelFailureCaption);
    return StartUpResult::PanelFailed;
  }
  panel.Show();
  platform.SetMessageHook([&panel] { return panel.PumpMessages(); });
  platform.SetWriteLog(false);
  platform.SetMainWindowTitle(kMainWindowTitle);
  platform.SetWindowed(true);
  platform.Initialise();  // a failure shows up at the first present
  platform.DrawToBackBuffer();
  p.RunSeed = randomSeed;
  p.TitleCursor = kTitleCursorStart;
  LoadPlayImages(platform, p.Images);
  LoadEditorImages(platform, p.Images);
  p.Settings = kStartSettings;
  p.Requests = PanelRequests{};
  p.State = AppState::Title;
  ResetProgramGame(p);
  for (int c = 1; c <= 10; ++c) {
    for (int r = 1; r <= kEditMapRows; ++r) p.Map.Cells[c][r] = 0;
  }
  return platform.Present() == 0 ? StartUpResult::Running : StartUpResult::FirstPresentFailed;
}

bool RunFrame(Program& p, Platform& platform, ControlPanel& panel) {
  if (platform.ProcessMessages() != 0) return false;
  if (platform.ClearBackBuffer() != 0) return false;
  SampleKeys(platform, p.Keys);
  SampleMouse(platform, p.Mouse);
  panel.MarkForRepaint();
  if (!DoAppStateWork(p, platform)) return false;
  return platform.Present() == 0;
}

int RunProgram(Platform& platform, ControlPanel& panel) {
  // The run's one set of records, created zero; the panel's commands refer to it until the end.
  auto program = std::make_unique<Program>();
  const StartUpResult started = StartProgram(*program, platform, panel, ClockSeed());
  if (started == StartUpResult::PanelFailed) return 1;
  if (started == StartUpResult::Running) {
    while (RunFrame(*program, platform, panel)) {
    }
  }
  platform.ShutDown();
  return 0;
}

}  // namespace zorvel
