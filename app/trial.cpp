#include "app/trial.h"

#include <cstdlib>

#include "ai/placement_search.h"
#include "app/timeline.h"
#include "field/playfield.h"
#include "field/screen_geometry.h"
#include "flow/play_step.h"

namespace zorvel {
namespace {

bool Pressed(const KeyHoldCounters& keys, int keyCode) {
  return KeyHeldFrames(keys, keyCode) == 1;
}

void PlaceNothing(Game&) {}

// The piece that has landed (lock delay) or locked (clear) lifted out again: the field as the AI
// saw it when it decided, the piece back at its start.
void LiftLandedPiece(Game& game) {
  if (game.Phase == PlayPhase::Clear) {
    // Full rows are highlighted until they go; the highlight hides their cells from the search.
    for (std::int32_t r = 1; r <= kRows; ++r) {
      if (game.Marks.Rows[r] != 1) continue;
      for (std::int32_t c = 1; c <= kColumns; ++c) {
        if (game.Field.Cells[c][r] > kHighlight) game.Field.Cells[c][r] -= kHighlight;
      }
      game.Marks.Rows[r] = 0;
    }
  }
  ActivePiece& piece = game.Piece;
  for (const CellOffset& cell : ShapeCells(piece.Kind, piece.Rotation).Cells) {
    game.Field.Cells[piece.Column + cell.Dc][piece.Row + cell.Dr] = kEmptyCell;
  }
  piece.Rotation = 1;
  piece.Column = kSpawnColumn;
  piece.Row = SpawnRow(piece.Kind);
  game.PieceShown = false;
  game.PieceLanded = false;
  game.Phase = PlayPhase::Fall;
}

// The placement of `rotation` whose column is nearest `column`; 0 when the kind has no such rotation.
std::int32_t Nearest(std::int32_t kind, std::int32_t rotation, std::int32_t column) {
  const PlacementList& placements = PlacementTable(kind);
  std::int32_t best = 0;
  for (std::int32_t i = 1; i <= placements.Count; ++i) {
    if (placements.Items[i].Rotation != rotation) continue;
    if (best == 0 ||
        std::abs(placements.Items[i].Column - column) < std::abs(placements.Items[best].Column - column))
      best = i;
  }
  return best;
}

// The next rotation the kind's placements have after `rotation`, round to the first.
std::int32_t NextRotation(std::int32_t kind, std::int32_t rotation) {
  const PlacementList& placements = PlacementTable(kind);
  for (std::int32_t i = 1; i <= placements.Count; ++i) {
    if (placements.Items[i].Rotation > rotation) return placements.Items[i].Rotation;
  }
  return placements.Items[1].Rotation;
}

// The reference column that puts the leftmost cell of the kind in `rotation` into `column`.
std::int32_t ReferenceForLeftEdge(std::int32_t kind, std::int32_t rotation, std::int32_t column) {
  // The first reference column puts the leftmost cell into column 1.
  return ReferenceColumns(kind, rotation).First + column - 1;
}

bool Start(const MouseSample& mouse, const Game& shown, WatchState& watch, TrialState& trial) {
  if (!TrialPosition(shown, trial.Position)) return false;
  const std::int32_t kind = trial.Position.Piece.Kind;
  if (!StartPlacementTrial(trial.Try, trial.Position, Nearest(kind, 1, kSpawnColumn), watch.Weights))
    return false;
  trial.Decision = ReportDecision(trial.Position, trial.Try.Decision);
  trial.On = true;
  trial.WasPaused = watch.Paused;
  trial.MouseColumn = PlayColumnAt(mouse.X, mouse.Y);
  watch.Paused = true;
  return true;
}

void Leave(WatchState& watch, TrialState& trial) {
  trial.On = false;
  watch.Paused = trial.WasPaused;
}

// The ghost's moves of this frame; the explanation is redone only when the placement changed.
void MoveGhost(const KeyHoldCounters& keys, const MouseSample& mouse, const WatchState& watch,
               TrialState& trial) {
  const std::int32_t kind = trial.Position.Piece.Kind;
  const Placement& at = PlacementTable(kind).Items[trial.Try.Tried];
  std::int32_t to = trial.Try.Tried;
  // Held, Left and Right repeat as they do on the timeline.
  if (TimelineKeyHit(keys, kKeyLeft)) to = Nearest(kind, at.Rotation, at.Column - 1);
  if (TimelineKeyHit(keys, kKeyRight)) to = Nearest(kind, at.Rotation, at.Column + 1);
  if (Pressed(keys, kKeyUp) || Pressed(keys, kKeyX)) {
    const std::int32_t rotation = NextRotation(kind, at.Rotation);
    to = Nearest(kind, rotation, at.Column);
  }
  // Only a mouse that moves to another column takes the ghost along: a still one leaves the keys be.
  const std::int32_t column = PlayColumnAt(mouse.X, mouse.Y);
  if (column != trial.MouseColumn && column != 0) {
    const std::int32_t rotation = PlacementTable(kind).Items[to].Rotation;
    to = Nearest(kind, rotation, ReferenceForLeftEdge(kind, rotation, column));
  }
  trial.MouseColumn = column;
  if (to != trial.Try.Tried) TryPlacement(trial.Try, trial.Position, to, watch.Weights);
}

}  // namespace

bool TrialPosition(const Game& shown, Game& position) {
  position = shown;
  switch (shown.Phase) {
    case PlayPhase::Ready:
    case PlayPhase::Spawn: {
      // The game's own frames bring the next piece in; nothing places it, and the settings and
      // requests they are given are the copy's own.
      GameSettings settings{};
      PanelRequests requests{};
      for (std::int32_t i = 0;
           i < 100 && (position.Phase == PlayPhase::Ready || position.Phase == PlayPhase::Spawn); ++i) {
        PlayStep(position, settings, requests, PlaceNothing);
      }
      return position.Phase == PlayPhase::Fall;
    }
    case PlayPhase::Fall:
      return true;
    case PlayPhase::LockDelay:
    case PlayPhase::Clear:
      LiftLandedPiece(position);
      return true;
    case PlayPhase::GameOver:
      break;
  }
  return false;
}

bool TrialInput(const KeyHoldCounters& keys, const MouseSample& mouse, bool mayStart, const Game& shown,
                WatchState& watch, TrialState& trial) {
  if (!trial.On) {
    if (mayStart && Pressed(keys, kKeyT)) Start(mouse, shown, watch, trial);
    return trial.On;
  }
  if (Pressed(keys, kKeyT) || Pressed(keys, kKeyEscape)) {
    Leave(watch, trial);
    return false;
  }
  MoveGhost(keys, mouse, watch, trial);
  return true;
}

}  // namespace zorvel
