// Small helpers for building games in tests.
#pragma once

#include <cstdint>

#include "flow/game.h"
#include "flow/settings.h"

namespace zorvel::testing {

// A zeroed game with the start settings in force and a seeded generator.
inline Game MakeGame(std::uint64_t seed = 1) {
  Game game{};
  game.InForce = ValuesInForce{kStartSettings.FallInterval, kStartSettings.GarbageInterval,
                               kStartSettings.LookAhead, kStartSettings.AiControl};
  game.Random = SeededRandom(seed);
  return game;
}

// Fills columns `from`..`to` of a row with a code.
inline void FillRow(Playfield& field, std::int32_t row, std::int32_t from, std::int32_t to,
                    std::int32_t code = kGreyCell) {
  for (std::int32_t c = from; c <= to; ++c) field.Cells[c][row] = code;
}

inline std::int32_t AlwaysZero(std::int32_t) {
  return 0;
}
inline std::int32_t AlwaysUpperBound(std::int32_t n) {
  return n;
}

}  // namespace zorvel::testing
