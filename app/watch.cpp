/*
 * Turns the frame's key presses into changes of the watch state, and runs the game with the AI
 * placing the pieces while keeping what it decided on. WatchedPlayStep gives PlayStep a placer
 * that first copies the game into Decided and then lets AiPlacePiece write Decision.
 * ExplainWatchedDecision later explains that pair with the same weights, once per piece. ViewOf
 * gathers the state the renderer reads.
 */
#include "app/watch.h"

#include <cstdio>

#include "ai/weights_file.h"
#include "flow/play_step.h"

namespace zorvel {

namespace {

// A key counts only on its first held frame, so a key held down toggles once and not every frame.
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
  // The copy into Decided must come before AiPlacePiece changes `played`, so that the explanation
  // sees the field the AI searched and not the field after its piece dropped.
  const auto place = [&watch](Game& played) {
    watch.Decided = played;
    AiPlacePiece(played, watch.Decision, watch.Weights);
  };
  // Only the end of the game-over animation sends the app back to Reset; other outcomes leave
  // appState as it is.
  if (PlayStep(game, settings, requests, place) == PlayOutcome::GameOverFinished) appState = AppState::Reset;
}

void ExplainWatchedDecision(WatchState& watch) {
  // Piece 0 means no decision has been made yet; when the piece numbers already match, the stored
  // reasons belong to this decision, so nothing is recomputed.
  if (watch.Decision.Piece == 0 || watch.Reasons.Piece == watch.Decision.Piece) return;
  watch.Reasons = ExplainDecision(watch.Decided, watch.Decision, watch.Weights);
}

void UseWeights(WatchState& watch, const EvaluationWeights& weights, const std::string& path) {
  watch.Weights = SearchWeights(weights);
  // Example: "sets/strong.txt" gives "strong.txt", and a path without a slash is kept whole;
  // snprintf cuts the name to 23 characters and its terminator.
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::snprintf(watch.WeightsName, sizeof watch.WeightsName, "%s", name.c_str());
  std::snprintf(watch.WeightsDigest, sizeof watch.WeightsDigest, "%s", WeightsDigest(weights).c_str());
}

void TitleWatchInput(const KeyHoldCounters& keys, WatchState& watch) {
  if (Pressed(keys, kKeyTab)) watch.AiView = !watch.AiView;
}

WatchView ViewOf(const WatchState& watch, std::int32_t lookingBack, const DecisionReport* trial) {
  WatchView view;
  view.Paused = watch.Paused;
  view.AiView = watch.AiView;
  view.LookingBack = lookingBack;
  // A trial's report replaces the game's decision, and the reasons are left null because they
  // explain a different decision.
  view.Decision = trial != nullptr ? trial : &watch.Decision;
  view.Reasons = trial != nullptr ? nullptr : &watch.Reasons;
  view.WeightsName = watch.WeightsName;
  return view;
}

}  // namespace zorvel
