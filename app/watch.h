// Aids for watching the AI at play: pause and single steps during a game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ai/ai_driver.h"
#include "ai/placement_explain.h"
#include "app/app_state.h"
#include "app/input.h"
#include "flow/game.h"
#include "flow/settings.h"
#include "record/record_lines.h"
#include "render/watch_view.h"

namespace zorvel {

// The last game of this run, kept until the next game starts: what its results line states.
struct FinishedGame {
  bool Valid;  // false until a game has ended
  GameResult Result;
  std::uint64_t Seed;      // the run's seed; the game played from a seed mixed from it and its number
  ValuesInForce Settings;  // in force when it ended
};

// As much of a weight file's name as the AI's view shows.
inline constexpr std::size_t kWeightsNameSize = 24;

// Paused is off at start-up and at every game's start; the AI's view is off at start-up and
// kept across games.
struct WatchState {
  bool Paused;
  bool AiView;
  DecisionReport Decision;      // the AI's last decision in this game
  Game Decided;                 // the game as the AI saw it for that decision, before its piece dropped
  DecisionExplanation Reasons;  // that decision explained, once the AI's view asked for it
  bool InGame;                  // a game has started and not yet ended
  FinishedGame LastGame;
  SearchWeights Weights = kBuiltInSearchWeights;  // the AI's, for the whole run
  char WeightsName[kWeightsNameSize];             // the file they came from; empty for the built-in set
  char WeightsDigest[17];                         // what the record's start lines call them
};

// What a Playing frame does with the game.
enum class PlayingStep {
  Run,       // one PlayStep, as always
  Hold,      // paused: the game stands still
  OnePiece,  // paused, N: on until the next piece has landed, then paused again
};

// The AI plays with `weights` from now on, its view names them by the file's name, `path` without
// its folders (empty for the built-in set), and the record by their digest.
void UseWeights(WatchState& watch, const EvaluationWeights& weights, const std::string& path);

// P toggles the pause, N steps while paused, Tab toggles the AI's view; each acts on the frame its
// key goes down.
PlayingStep PlayingInput(const KeyHoldCounters& keys, WatchState& watch);

// On the title only Tab is watched: it shows or hides the last game's result (the AI's view setting).
void TitleWatchInput(const KeyHoldCounters& keys, WatchState& watch);

// One PlayStep with the AI placing the piece with the watch's weights, its decision reported into
// `watch`.
void WatchedPlayStep(Game& game, AppState& appState, GameSettings& settings, PanelRequests& requests,
                     WatchState& watch);

// Explains the reported decision, unless it already is: after the decision, only while the AI's
// view shows it.
void ExplainWatchedDecision(WatchState& watch);

// Runs the game's frames (`step`, one PlayStep each) within this one until the next piece has been
// spawned and placed (or a blocked spawn starts the game-over animation), or `step` says to stop.
// Does nothing during the game-over animation, where there is no piece left to place. Returns the
// number of steps made.
template <class StepFn>
std::int32_t StepOnePiece(const Game& game, const AppState& appState, StepFn step) {
  // A piece is done within a ready countdown, a lock delay and a clear of at most 60 frames each;
  // the bound only guards against a game that stopped moving.
  constexpr std::int32_t kMaxStepFrames = 1000;
  if (game.Phase == PlayPhase::GameOver) return 0;
  const std::int32_t before = game.PieceCount;
  std::int32_t steps = 0;
  while (steps < kMaxStepFrames && appState == AppState::Playing) {
    ++steps;
    if (!step() || game.PieceCount != before) break;
  }
  return steps;
}

// What the aids show over the play screen: a past piece's position on the screen (`lookingBack`,
// its number; 0 none) is named in place of the AI's view. In a trial the view reports `trial`, the
// AI's decision for the piece tried, and leaves out its reasons' panel, where the trial shows its own.
WatchView ViewOf(const WatchState& watch, std::int32_t lookingBack = 0,
                 const DecisionReport* trial = nullptr);

}  // namespace zorvel
