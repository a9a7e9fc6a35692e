// Small board builders shared by the AI tests.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "field/playfield.h"

namespace zorvel::testing {

// Columns c1..c2 of rows r1..r2 set to `code`.
struct Fill {
  std::int32_t C1, C2, R1, R2;
  std::int32_t Code = kGreyCell;
};

inline Playfield Board(std::initializer_list<Fill> fills) {
  Playfield field{};
  for (const Fill& f : fills) {
    for (std::int32_t c = f.C1; c <= f.C2; ++c) {
      for (std::int32_t r = f.R1; r <= f.R2; ++r) field.Cells[c][r] = f.Code;
    }
  }
  return field;
}

}  // namespace zorvel::testing

#include "flow/game.h"
#include "tests/support/test_game.h"

namespace zorvel::testing {

// A Fall-phase game: `kind` falling, `next` in queue slot 1 and `afterNext` in slot 2; with
// `lastOfBag` slot 2 is 0 and the kind after next waits in slot 8.
inline Game Position(const Playfield& field, std::int32_t kind, std::int32_t next, std::int32_t afterNext,
                     std::int32_t lookAhead, bool lastOfBag = false) {
  Game game = MakeGame();
  game.Field = field;
  game.Piece = ActivePiece{kind, 1, kSpawnColumn, SpawnRow(kind)};
  game.Queue.Slots[1] = next;
  game.Queue.Slots[lastOfBag ? 8 : 2] = afterNext;
  game.InForce.LookAhead = lookAhead;
  game.Phase = PlayPhase::Fall;
  return game;
}

}  // namespace zorvel::testing
