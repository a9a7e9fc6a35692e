#include "flow/play_step.h"

#include "field/garbage.h"
#include "field/movement.h"
#include "field/row_clearing.h"

namespace zorvel {

namespace {

// The game-over animation fills rows 1..20 with grey, one a step, empties them from row 20 down,
// and ends the game in the step after.
inline constexpr std::int32_t kGameOverSteps = 2 * kRows + 1;

// Each phase handler runs when the phase holds its value at the handler's turn, so one call can
// chain Ready -> Spawn -> Fall -> LockDelay -> Clear, but runs no phase twice.

void StepReady(Game& game) {
  if (game.ReadyCounter == 0) {
    FillBag(game.Queue, game.Random, 1);
    FillBag(game.Queue, game.Random, kBagSize + 1);
  }
  game.ReadyCounter += 1;
  if (game.ReadyCounter > kReadyFrames) game.Phase = PlayPhase::Spawn;
}

void StepSpawn(Game& game) {
  const SpawnOutcome spawn = SpawnPiece(game.Field, game.Queue, game.Piece, game.PieceShown, game.PieceCount);
  AdvanceQueue(game.Queue, game.Random);
  game.Phase = spawn == SpawnOutcome::Blocked ? PlayPhase::GameOver : PlayPhase::Fall;
}

void StepFall(Game& game, PiecePlacer placePiece) {
  game.PieceLanded = false;
  placePiece(game);
  if (game.PieceLanded) {
    game.Phase = PlayPhase::LockDelay;
    game.PhaseTimer = 0;
  }
}

void StepLockDelay(Game& game, GameSettings& settings, PanelRequests& requests) {
  game.PhaseTimer += 1;
  if (game.PhaseTimer >= game.InForce.FallInterval) {
    LockPiece(game.Field, game.Piece);
    game.Phase = PlayPhase::Clear;
  }
  ApplyPanelRequests(game, settings, requests);
}

// `lockFrame`: the piece locked in this call, which is the phase's first frame.
void StepClear(Game& game, bool lockFrame) {
  // Without full rows the phase ends in this frame.
  if (lockFrame && MarkFullRows(game.Field, game.Marks) == 0) game.PhaseTimer = 1;
  game.PhaseTimer -= 1;
  if (game.PhaseTimer > 0) return;
  RemoveMarkedRows(game.Field, game.Marks, game.Clears);
  // The one garbage rule: records and replays read the gap it leaves, never the rule again.
  const std::int32_t garbage = game.InForce.GarbageInterval;
  const bool due = garbage < kGarbageOff && game.PieceCount % garbage == 0;
  game.GarbageGap = due ? RaiseGarbageRow(game.Field, game.Random) : 0;
  game.Phase = PlayPhase::Spawn;
}

PlayOutcome StepGameOver(Game& game) {
  if (game.PhaseTimer > 0) {
    game.PhaseTimer -= 1;
    return PlayOutcome::Playing;
  }
  game.GameOverStep += 1;
  const std::int32_t step = game.GameOverStep;
  if (step <= kRows) {
    for (std::int32_t c = 1; c <= kColumns; ++c) game.Field.Cells[c][step] = kGreyCell;
  } else if (step < kGameOverSteps) {
    const std::int32_t row = kGameOverSteps - step;  // step 21 empties row 20, step 40 row 1
    for (std::int32_t c = 1; c <= kColumns; ++c) game.Field.Cells[c][row] = kEmptyCell;
  } else {
    game.Phase = PlayPhase::Ready;
    game.ReadyCounter = 0;
    game.PhaseTimer = game.InForce.FallInterval;
    return PlayOutcome::GameOverFinished;
  }
  game.PhaseTimer = game.InForce.FallInterval;
  return PlayOutcome::Playing;
}

}  // namespace

PlayOutcome PlayStep(Game& game, GameSettings& settings, PanelRequests& requests, PiecePlacer placePiece) {
  if (game.Phase == PlayPhase::Ready) {
    StepReady(game);
    if (game.Phase == PlayPhase::Ready) return PlayOutcome::Playing;
  }
  if (game.Phase == PlayPhase::Spawn) StepSpawn(game);
  if (game.Phase == PlayPhase::Fall) StepFall(game, placePiece);
  bool lockFrame = false;
  if (game.Phase == PlayPhase::LockDelay) {
    StepLockDelay(game, settings, requests);
    if (game.Phase != PlayPhase::Clear) return PlayOutcome::Playing;
    lockFrame = true;
  }
  if (game.Phase == PlayPhase::Clear) {
    StepClear(game, lockFrame);
    return PlayOutcome::Playing;
  }
  if (game.Phase == PlayPhase::GameOver) return StepGameOver(game);
  return PlayOutcome::Playing;
}

}  // namespace zorvel
