// Advances a running game by exactly one frame.
#pragma once

#include <cstdint>
#include <type_traits>

#include "flow/game.h"
#include "flow/settings.h"

namespace zorvel {

// Frames of the ready countdown: the first piece spawns in the frame after them.
inline constexpr std::int32_t kReadyFrames = 60;

// Chooses the falling piece's rotation, column and start row and drops it (sets PieceLanded).
// A plain function, or any callable `void(Game&)` that carries its own context (a lambda capturing
// the weights, the replay, the report to fill), so no caller needs a global to pass it. It refers
// to the callable without owning or copying it: the callable must outlive the PiecePlacer, as a
// lambda written in the call to PlayStep does.
class PiecePlacer {
 public:
  PiecePlacer(void (*place)(Game& game)) : plain_(place) {}
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, PiecePlacer> &&
           !std::is_function_v<std::remove_reference_t<F>> && std::is_invocable_r_v<void, F&, Game&>)
      PiecePlacer(F&& place)
      : context_(const_cast<void*>(static_cast<const void*>(&place))),
        call_(&Call<std::remove_reference_t<F>>) {}

  void operator()(Game& game) const {
    if (call_ != nullptr) {
      call_(context_, game);
    } else {
      plain_(game);
    }
  }

 private:
  template <class F>
  static void Call(void* context, Game& game) {
    (*static_cast<F*>(context))(game);
  }
  void (*plain_)(Game&) = nullptr;
  void* context_ = nullptr;
  void (*call_)(void*, Game&) = nullptr;
};

// What a frame of play tells its caller.
enum class PlayOutcome : std::int32_t {
  Playing = 0,           // the game goes on
  GameOverFinished = 1,  // the game-over animation has ended; the game starts over from Ready
};

// One frame of play. `placePiece` places each new piece: the program and the simulator pass the
// AI driver, tests may pass a fixed placement.
PlayOutcome PlayStep(Game& game, GameSettings& settings, PanelRequests& requests, PiecePlacer placePiece);

}  // namespace zorvel
