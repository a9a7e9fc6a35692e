// Seeded boards and positions for the AI tests and benchmark: low, ragged, holed, welled, high,
// with full or nearly full rows, and with cells holding highlighted or out-of-range codes.
#pragma once

#include <cstdint>
#include <random>

#include "ai/board_evaluation.h"
#include "flow/game.h"

namespace zorvel::testing {

enum class BoardFamily : std::int32_t { Low, Ragged, Holes, Wells, High, FullRows, OddCodes, Count };

class BoardRng {
 public:
  explicit BoardRng(std::uint64_t seed) : engine_(seed) {}
  std::int32_t Below(std::int32_t n) {
    return static_cast<std::int32_t>(engine_() % static_cast<std::uint64_t>(n));
  }
  std::int32_t Between(std::int32_t lo, std::int32_t hi) { return lo + Below(hi - lo + 1); }
  bool Percent(std::int32_t p) { return Below(100) < p; }

 private:
  std::mt19937_64 engine_;
};

Playfield GenerateBoard(BoardRng& rng, BoardFamily family);

// A Fall-phase position: a generated board, a current kind, the next kinds in the queue (at times
// with the front bag on its last kind, so the kind after next is slot 8) and the given look-ahead.
Game GeneratePosition(std::uint64_t seed, std::int32_t lookAhead);

// A weight set within the ranges weight files may give: mostly the game's own values, some scaled
// by 0 to 3 or drawn near their size, in some sets also negative; at times every weight drawn
// from its whole range, or set to one end of it.
EvaluationWeights GenerateWeights(std::uint64_t seed);

// A set like one that tuning came out with: the game's weights, BareEdges and InnerWellClear2 below
// zero.
EvaluationWeights TunedLikeWeights();

}  // namespace zorvel::testing
