#include "app/watch.h"

#include "flow/play_step.h"

namespace zorvel {

namespace {

// A piece is done within a ready countdown, a lock delay and a clear of at most 60 frames each;
// the bound only guards against a game that stopped moving.
inline constexpr std::int32_t kMaxStepFrames = 1000;

bool Pressed(const KeyHoldCounters& keys, int keyCode) {
  return KeyHeldFrames(keys, keyCode) == 1;
}

}  // namespace

PlayingStep PlayingInput(const KeyHoldCounters& keys, WatchState& watch) {
  if (Pressed(keys, kKeyP)) watch.Paused = !watch.Paused;
  if (!watch.Paused) return PlayingStep::Run;
  return Pressed(keys, kKeyN) ? PlayingStep::OnePiece : PlayingStep::Hold;
}

std::int32_t StepOnePiece(Game& game, AppState& appState, GameSettings& settings, PanelRequests& requests) {
  if (game.Phase == PlayPhase::GameOver) return 0;
  const std::int32_t before = game.PieceCount;
  std::int32_t steps = 0;
  while (steps < kMaxStepFrames && appState == AppState::Playing) {
    PlayStep(game, appState, settings, requests);
    ++steps;
    if (game.PieceCount != before) break;
  }
  return steps;
}

void DrawWatch(Canvas& canvas, const WatchState& watch) {
  if (watch.Paused) canvas.DrawText(kPauseTextX, kPauseTextY, canvas.ColorFromRgb(255, 255, 255), "Pause");
}

}  // namespace zorvel
