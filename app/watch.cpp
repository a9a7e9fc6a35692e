#include "app/watch.h"

#include <cinttypes>
#include <cstdio>

#include "ai/weights_file.h"
#include "flow/play_step.h"
#include "render/ai_view.h"

namespace zorvel {

namespace {

bool Pressed(const KeyHoldCounters& keys, int keyCode) {
  return KeyHeldFrames(keys, keyCode) == 1;
}

}  // namespace

PlayingStep PlayingInput(const KeyHoldCounters& keys, WatchState& watch) {
  if (Pressed(keys, kKeyTab)) watch.AiView = !watch.AiView;
  if (Pressed(keys, kKeyP)) watch.Paused = !watch.Paused;
  if (!watch.Paused) return PlayingStep::Run;
  return Pressed(keys, kKeyN) ? PlayingStep::OnePiece : PlayingStep::Hold;
}

void WatchedPlayStep(Game& game, AppState& appState, GameSettings& settings, PanelRequests& requests,
                     WatchState& watch) {
  const auto place = [&watch](Game& played) {
    watch.Decided = played;
    AiPlacePiece(played, watch.Decision, watch.Weights);
  };
  if (PlayStep(game, settings, requests, place) == PlayOutcome::GameOverFinished) appState = AppState::Reset;
}

void ExplainWatchedDecision(WatchState& watch) {
  if (watch.Decision.Piece == 0 || watch.Reasons.Piece == watch.Decision.Piece) return;
  watch.Reasons = ExplainDecision(watch.Decided, watch.Decision, watch.Weights);
}

GameOutcome OutcomeOf(const Game& game, std::int32_t gameNumber, std::uint64_t runSeed, GameEnd ending) {
  GameOutcome outcome{};
  outcome.Valid = true;
  outcome.Game = gameNumber;
  outcome.Seed = runSeed;
  outcome.Pieces = game.PieceCount;
  for (std::int32_t n = 1; n <= 4; ++n) outcome.Clears[n] = game.Clears.Counts[n];
  outcome.Settings = game.InForce;
  outcome.Ending = ending;
  return outcome;
}

void UseWeights(WatchState& watch, const EvaluationWeights& weights, const std::string& path) {
  watch.Weights = SearchWeights(weights);
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::snprintf(watch.WeightsName, sizeof watch.WeightsName, "%s", name.c_str());
  std::snprintf(watch.WeightsDigest, sizeof watch.WeightsDigest, "%s", WeightsDigest(weights).c_str());
}

void TitleWatchInput(const KeyHoldCounters& keys, WatchState& watch) {
  if (Pressed(keys, kKeyTab)) watch.AiView = !watch.AiView;
}

void DrawLastGame(Canvas& canvas, const WatchState& watch) {
  const GameOutcome& outcome = watch.LastGame;
  if (!watch.AiView || !outcome.Valid) return;
  const Color white = canvas.ColorFromRgb(255, 255, 255);
  // Each line fits: the longest is "seed " and twenty digits.
  char line[48];
  std::int32_t y = kResultY;
  const auto show = [&] {
    canvas.DrawText(kResultX, y, white, line);
    y += kResultLineHeight;
  };
  std::snprintf(line, sizeof line, "Last game %d: %s", outcome.Game, GameEndName(outcome.Ending));
  show();
  std::snprintf(line, sizeof line, "pieces %d", outcome.Pieces);
  show();
  const char* const labels[5] = {"", "single", "double", "triple", "zorvel"};
  for (std::int32_t n = 4; n >= 1; --n) {
    std::snprintf(line, sizeof line, "%s %d", labels[n], outcome.Clears[n]);
    show();
  }
  std::snprintf(line, sizeof line, "seed %" PRIu64, outcome.Seed);
  show();
  std::snprintf(line, sizeof line, "speed %d", outcome.Settings.FallInterval);
  show();
  if (outcome.Settings.GarbageInterval == kGarbageOff) {
    std::snprintf(line, sizeof line, "garbage OFF");
  } else {
    std::snprintf(line, sizeof line, "garbage %d", outcome.Settings.GarbageInterval);
  }
  show();
  std::snprintf(line, sizeof line, "see Next %d", outcome.Settings.LookAhead);
  show();
}

void DrawWatch(Canvas& canvas, const WatchState& watch, const Game& game, std::int32_t lookingBack,
               const DecisionReport* trial) {
  if (lookingBack != 0) {
    char line[24];
    std::snprintf(line, sizeof line, "Piece %d", lookingBack);
    canvas.DrawText(kPauseTextX, kLookBackTextY, canvas.ColorFromRgb(255, 255, 255), line);
  } else if (watch.AiView) {
    DrawAiView(canvas, game, trial != nullptr ? *trial : watch.Decision, watch.WeightsName);
    if (trial == nullptr) DrawAiReasons(canvas, game, watch.Decision, watch.Reasons);
  }
  if (watch.Paused) canvas.DrawText(kPauseTextX, kPauseTextY, canvas.ColorFromRgb(255, 255, 255), "Pause");
}

}  // namespace zorvel
