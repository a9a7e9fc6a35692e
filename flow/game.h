// One game as a value: every record a running game keeps, in fixed-size storage.
// Tests and the simulator make as many as they like; the program keeps one for its whole run.
#pragma once

#include <cstdint>

#include "field/piece_queue.h"
#include "field/playfield.h"
#include "field/random.h"
#include "field/row_clearing.h"

namespace zorvel {

// The phase of a running game.
enum class PlayPhase : std::int32_t {
  Ready = 0,
  Spawn = 1,
  Fall = 2,
  LockDelay = 3,
  Clear = 4,
  GameOver = 5
};

// The game's own copies of the settings, loaded by ResetGame and changed with GameSettings.
struct ValuesInForce {
  std::int32_t FallInterval;     // frames
  std::int32_t GarbageInterval;  // pieces; 55 means none
  std::int32_t LookAhead;        // 1 or 2
  std::int32_t AiControl;        // always 1
};

struct Game {
  Playfield Field;
  ActivePiece Piece;
  PieceQueue Queue;
  std::int32_t PieceCount;  // pieces spawned since the last reset, the failed spawn included
  bool PieceLanded;         // once DropPiece has brought the piece to rest
  bool PieceShown;          // once the falling piece's cells are written into the Playfield
  RowMarks Marks;
  ClearCounts Clears;
  PlayPhase Phase;
  std::int32_t ReadyCounter;  // frames counted in Ready, 1..61
  std::int32_t PhaseTimer;    // frame counter of LockDelay, Clear and GameOver
  std::int32_t GameOverStep;  // game-over animation steps made, 0..41
  std::int32_t GarbageGap;    // gap column of the garbage row the last clear phase raised; 0 for none
  ValuesInForce InForce;
  RandomSource Random;
};

}  // namespace zorvel
