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
#include "platform/canvas.h"
#include "record/record_lines.h"

namespace zorvel {

// The result of the last game of this run, kept until the next game starts.
struct GameOutcome {
  bool Valid;          // false until a game has ended
  std::int32_t Game;   // counts the games of this run from 1
  std::uint64_t Seed;  // the run's seed; the game played from a seed mixed from it and Game
  std::int32_t Pieces;
  std::int32_t Clears[5];  // [1..4]: clears of one to four rows
  ValuesInForce Settings;  // in force when it ended
  GameEnd Ending;          // TopOut once the game-over animation has run to its end, or Stopped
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
  GameOutcome LastGame;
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

// Drawn over the play screen: "Pause", and the AI's view when it is on. Draws nothing while the
// game runs unpaused with the view off. A past piece's position on the screen (`lookingBack`, its
// number; 0 none) is named in place of the AI's view, whose decision belongs to the game as it stands.
// In a trial the view reports `trial`, the AI's decision for the piece tried (`game` the position it
// was decided in or the game showing that piece), and leaves out its reasons' panel, where the trial
// shows its own.
void DrawWatch(Canvas& canvas, const WatchState& watch, const Game& game, std::int32_t lookingBack = 0,
               const DecisionReport* trial = nullptr);

// The outcome of `game`, number `gameNumber` of the run.
GameOutcome OutcomeOf(const Game& game, std::int32_t gameNumber, std::uint64_t runSeed, GameEnd ending);

// The last game's result, in the title screen's empty preview area, while the AI's view is on;
// nothing before a game ended.
void DrawLastGame(Canvas& canvas, const WatchState& watch);

// Left edge and first line of the result on the title screen: right of the wall, where the
// previews are drawn during a game.
inline constexpr std::int32_t kResultX = 360;
inline constexpr std::int32_t kResultY = 60;
inline constexpr std::int32_t kResultLineHeight = 25;

// Where "Pause" goes: over the cell area, below "Ready" and "Go".
inline constexpr std::int32_t kPauseTextX = 150;
inline constexpr std::int32_t kPauseTextY = 230;
// Where "Piece N" goes while a past position is shown: below "Pause".
inline constexpr std::int32_t kLookBackTextY = 255;

}  // namespace zorvel
