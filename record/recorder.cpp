/*
 * Drives a GameRecorder through one game. RecordGameStart takes its counts and last stated
 * settings from the game's position and writes the start line. RecordAfterStep, called after each
 * step, writes a change line when the garbage interval or look-ahead differs from what the record
 * last stated, then at most one piece line per newly counted piece. RecordGameEnd builds the
 * result from the recorder's row total and writes the end line. Every line is formatted into the
 * recorder's Line buffer and reaches the sink only when its Write is set.
 */
#include "record/recorder.h"

#include <cstdio>

#include "field/piece_queue.h"
#include "field/row_clearing.h"
#include "flow/settings.h"

namespace zorvel {
namespace {

void Write(GameRecorder& recorder, std::size_t length) {
  if (recorder.Sink.Write != nullptr) recorder.Sink.Write(recorder.Sink.Context, recorder.Line, length);
}

}  // namespace

void CapturePieceRecord(const Game& game, std::int32_t gameNumber, std::int32_t cleared,
                        PieceRecord& record) {
  record.Game = gameNumber;
  record.Piece = game.PieceCount;
  record.Kind = game.Piece.Kind;
  // The queue moves only at a spawn, so it still holds what the AI saw.
  record.Next[0] = game.Queue.Slots[1];
  record.Next[1] = KindAfterNext(game.Queue);
  record.Rotation = game.Piece.Rotation;
  record.Column = game.Piece.Column;
  record.Row = game.Piece.Row;
  record.Cleared = cleared;
  record.GarbageGap = game.GarbageGap;
  record.Board = game.Field;
}

void RecordGameStart(GameRecorder& recorder, const Game& game, std::int32_t gameNumber, std::uint64_t runSeed,
                     const EditMap& map, const char* weights, std::int32_t fromGame) {
  // The counts are set before the sink check, so a recorder with no sink still keeps Recorded and
  // Rows, which RecordGameEnd needs.
  recorder.Game = gameNumber;
  // A continued game's counts go on from its position.
  recorder.Recorded = game.PieceCount;
  recorder.Rows = ClearedRows(game.Clears);
  recorder.Garbage = game.InForce.GarbageInterval;
  recorder.LookAhead = game.InForce.LookAhead;
  if (recorder.Sink.Write == nullptr) return;
  StartRecord start{
      gameNumber, runSeed, game.InForce.FallInterval, game.InForce.GarbageInterval, game.InForce.LookAhead,
      {},         map};
  // "%s" into the 17-byte field copies at most 16 characters and always terminates.
  std::snprintf(start.Weights, sizeof start.Weights, "%s", weights);
  if (fromGame != 0) {
    start.FromGame = fromGame;
    start.FromPiece = game.PieceCount;
    start.From = PositionOf(game);
  }
  Write(recorder, FormatStartLine(start, recorder.Line));
}

void RecordAfterStep(GameRecorder& recorder, const Game& game) {
  // Requests are applied in lock delay frames, always before the clear phase of the same piece ends.
  if (game.InForce.GarbageInterval != recorder.Garbage || game.InForce.LookAhead != recorder.LookAhead) {
    recorder.Garbage = game.InForce.GarbageInterval;
    recorder.LookAhead = game.InForce.LookAhead;
    const ChangeRecord change{recorder.Game, game.PieceCount, recorder.Garbage, recorder.LookAhead};
    Write(recorder, FormatChangeLine(change, recorder.Line));
  }
  // Only a Spawn step whose count passed Recorded yields a line, so steps that stay in Spawn add
  // nothing. A game continued at piece 40 writes its first piece line at 41.
  if (game.Phase != PlayPhase::Spawn || game.PieceCount <= recorder.Recorded) return;
  const std::int32_t cleared = MarkedRowCount(game.Marks);
  recorder.Recorded = game.PieceCount;
  // Rows grows before the sink check, so the end line's clears stay right without a sink.
  recorder.Rows += cleared;
  if (recorder.Sink.Write == nullptr) return;
  CapturePieceRecord(game, recorder.Game, cleared, recorder.Piece);
  Write(recorder, FormatPieceLine(recorder.Piece, recorder.Line));
}

GameResult RecordGameEnd(GameRecorder& recorder, const Game& game, GameEnd end) {
  const GameResult result = ResultOf(game, recorder.Game, recorder.Rows, end);
  Write(recorder, FormatEndLine(result, recorder.Line));
  return result;
}

}  // namespace zorvel
