// The aids for watching, drawn over the screens: "Pause", the number of a past piece looked back
// to, the AI's view during a game, and on the title the last game's result. The app keeps the
// state they show.
#pragma once

#include <cstdint>

#include "ai/ai_driver.h"
#include "ai/placement_explain.h"
#include "field/screen_geometry.h"
#include "flow/game.h"
#include "flow/game_result.h"
#include "platform/canvas.h"

namespace zorvel {

// What the aids show over the play screen.
struct WatchView {
  bool Paused = false;
  bool AiView = false;
  std::int32_t LookingBack = 0;  // a past piece's number, named in place of the AI's view; 0 none
  std::int32_t PieceLabel = 0;   // the number of the piece on the screen, named beside the AI's view; 0 none
  const DecisionReport* Decision = nullptr;      // the decision the AI's view reports
  const DecisionExplanation* Reasons = nullptr;  // its reasons; none in a trial, which shows its own panel
  const char* WeightsName = "";                  // the weights in play, unless the built-in set
};

// Draws nothing while the game runs unpaused with the view off. A past piece's position on the
// screen is named in place of the AI's view, whose decision belongs to the game as it stands.
void DrawWatchView(Canvas& canvas, const Game& game, const WatchView& view);

// The result of a finished game in the title screen's empty preview area: how it ended, its pieces
// and clears, the run's seed and the settings in force at its end.
void DrawLastGame(Canvas& canvas, const GameResult& result, std::uint64_t runSeed,
                  const ValuesInForce& settings);

}  // namespace zorvel
