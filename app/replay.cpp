#include "app/replay.h"

#include <cstdarg>
#include <cstdio>

#include "ai/placement_search.h"
#include "field/movement.h"
#include "field/piece_queue.h"
#include "field/random.h"
#include "field/row_clearing.h"
#include "flow/play_step.h"
#include "record/recorder.h"

namespace zorvel {
namespace {

void Disagree(ReplayRun& run, std::int32_t piece, const char* format, ...) {
  char what[200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(what, sizeof what, format, args);
  va_end(args);
  run.Disagrees = true;
  std::snprintf(
      run.Message, sizeof run.Message, "Game %d, piece %d: %s%s", run.Recorded->Game, piece, what,
      run.Recorded->SeedGuessed ? " (the record states no seed: give its run's seed with --seed)" : "");
}

void PlaceRecordedPiece(ReplayRun& run, Game& game) {
  const RecordGame& recorded = run.Recorded->Record;
  const std::int32_t n = game.PieceCount;
  // Whatever stops the replay leaves the piece where it spawned, unwritten.
  game.PieceLanded = 1;
  if (run.Finished || run.Disagrees) return;
  if (n > static_cast<std::int32_t>(recorded.Pieces.size())) {
    if (recorded.HasEnd && recorded.Result.End == GameEnd::TopOut) {
      Disagree(run, n, "the record ends in a top-out, but this piece found room");
    } else {
      run.Finished = true;
    }
    return;
  }
  const PieceRecord& want = recorded.Pieces[static_cast<std::size_t>(n - 1)];
  const std::int32_t kind = game.Piece.Kind;
  if (kind != want.Kind) {
    Disagree(run, n, "the game's piece is %c, the record's %c", PieceLetter(kind), PieceLetter(want.Kind));
    return;
  }
  const std::int32_t next[2] = {game.Queue.Slots[1], KindAfterNext(game.Queue)};
  if (next[0] != want.Next[0] || next[1] != want.Next[1]) {
    Disagree(run, n, "the next pieces are %c %c, the record's %c %c", PieceLetter(next[0]),
             PieceLetter(next[1]), PieceLetter(want.Next[0]), PieceLetter(want.Next[1]));
    return;
  }
  while (run.NextChange < static_cast<std::int32_t>(recorded.Changes.size()) &&
         recorded.Changes[static_cast<std::size_t>(run.NextChange)].Piece <= n) {
    const ChangeRecord& change = recorded.Changes[static_cast<std::size_t>(run.NextChange++)];
    game.InForce.GarbageInterval = change.Garbage;
    game.InForce.LookAhead = change.LookAhead;
  }
  const std::int32_t startRow = StartRow(kind, want.Rotation);
  if (PieceCollides(game.Field, game.Piece, want.Column, startRow, want.Rotation)) {
    Disagree(run, n, "rotation %d at column %d does not fit where it starts", want.Rotation, want.Column);
    return;
  }
  game.Piece.Rotation = want.Rotation;
  game.Piece.Column = want.Column;
  game.Piece.Row = startRow;
  game.PieceLanded = 0;
  DropPiece(game.Field, game.Piece, game.PieceShown, game.PieceLanded);
  if (game.Piece.Row != want.Row)
    Disagree(run, n, "it rests on row %d, the record says %d", game.Piece.Row, want.Row);
}

// The finished piece against its line: rows cleared, garbage gap, board.
void CheckFinishedPiece(ReplayRun& run, const Game& game) {
  const std::int32_t n = game.PieceCount;
  const PieceRecord& want = run.Recorded->Record.Pieces[static_cast<std::size_t>(n - 1)];
  PieceRecord got;
  CapturePieceRecord(game, run.Recorded->Game, MarkedRowCount(game.Marks), got);
  if (got.Cleared != want.Cleared) {
    Disagree(run, n, "it clears %d rows, the record says %d", got.Cleared, want.Cleared);
    return;
  }
  if (got.GarbageGap != want.GarbageGap) {
    Disagree(run, n, "the garbage gap is %d, the record says %d (0: no garbage row)", got.GarbageGap,
             want.GarbageGap);
    return;
  }
  for (std::int32_t r = 1; r <= kRows; ++r) {
    for (std::int32_t c = 1; c <= kColumns; ++c) {
      if (got.Board.Cells[c][r] != want.Board.Cells[c][r]) {
        Disagree(run, n, "the board differs at column %d, row %d: %d, the record says %d", c, r,
                 got.Board.Cells[c][r], want.Board.Cells[c][r]);
        return;
      }
    }
  }
  run.Checked = n;
}

}  // namespace

void StartReplay(ReplayRun& run, const RecordedGame& recorded, Game& game, std::int32_t fallInterval) {
  run = ReplayRun{};
  run.Recorded = &recorded;
  game.InForce.FallInterval = fallInterval;
  game.InForce.GarbageInterval = recorded.Garbage;
  game.InForce.LookAhead = recorded.LookAhead;
  CopyEditMapToPlayfield(game, recorded.Map);
  game.Random = SeededRandom(GameSeed(recorded.Seed, recorded.Game));
}

void ReplayPlayStep(ReplayRun& run, Game& game, AppState& appState, GameSettings& settings,
                    PanelRequests& requests) {
  // The record decides the garbage interval and look-ahead; only the pace is the panel's.
  requests.GarbageRequest = 0;
  requests.LookAheadRequest = 0;
  // A replay that stops at a spawn (the record has ended, or the piece is not the record's) leaves
  // the game as the frame found it rather than lock a piece that was never placed.
  const Game before = game;
  const auto place = [&run](Game& played) { PlaceRecordedPiece(run, played); };
  if (PlayStep(game, settings, requests, place) == PlayOutcome::GameOverFinished) appState = AppState::Reset;
  if (run.Finished || run.Disagrees) {
    game = before;
    return;
  }
  if (game.Phase == PlayPhase::GameOver &&
      game.PieceCount <= static_cast<std::int32_t>(run.Recorded->Record.Pieces.size())) {
    Disagree(run, game.PieceCount, "the piece finds no room where it starts, the record goes on");
    return;
  }
  if (game.Phase == PlayPhase::Spawn && game.PieceCount > run.Checked) CheckFinishedPiece(run, game);
}

}  // namespace zorvel
