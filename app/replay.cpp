#include "app/replay.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "ai/ai_driver.h"
#include "base/translation.h"
#include "field/movement.h"
#include "field/piece_queue.h"
#include "field/random.h"
#include "field/row_clearing.h"
#include "flow/continuation.h"
#include "flow/play_step.h"
#include "record/recorder.h"

namespace zorvel {
namespace {

// Appends to a fixed buffer, cutting what does not fit.
struct TextBuffer {
  char* Text;
  std::size_t Capacity;
  std::size_t Length = 0;

  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (Length + 1 >= Capacity) return;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(Text + Length, Capacity - Length, format, args);
    va_end(args);
    if (written > 0) Length = std::min(Capacity - 1, Length + static_cast<std::size_t>(written));
  }
};

void Stop(ReplayRun& run, std::int32_t piece, const char* what) {
  run.Disagrees = true;
  TextBuffer message{run.Message, sizeof run.Message};
  message.Add(Tr("Game %d, piece %d: %s"), run.Recorded->Game, piece, what);
  if (run.Recorded->SeedGuessed)
    message.Add(Tr(" (the record states no seed: give its run's seed with --seed)"));
}

// Counts the fields that differ and, given a buffer, tells each there, "; " between them.
struct Differing {
  TextBuffer* What;
  std::int32_t Count = 0;

  // The buffer for the next field's words, or null when only counting.
  TextBuffer* Next() {
    if (What != nullptr && Count > 0) What->Add("; ");
    ++Count;
    return What;
  }
};

// Every field of the piece's line as the game played it (`got`) that differs from the record's
// (`want`), in the line's order; their number.
std::int32_t Differences(const PieceRecord& got, const PieceRecord& want, TextBuffer* what) {
  Differing d{what};
  if (got.Kind != want.Kind) {
    if (TextBuffer* t = d.Next())
      t->Add(Tr("the piece is %c, the record says %c"), PieceLetter(got.Kind), PieceLetter(want.Kind));
  }
  if (got.Next[0] != want.Next[0] || got.Next[1] != want.Next[1]) {
    if (TextBuffer* t = d.Next())
      t->Add(Tr("the next pieces are %c %c, the record says %c %c"), PieceLetter(got.Next[0]),
             PieceLetter(got.Next[1]), PieceLetter(want.Next[0]), PieceLetter(want.Next[1]));
  }
  if (got.Rotation != want.Rotation) {
    if (TextBuffer* t = d.Next()) t->Add(Tr("rotation %d, the record says %d"), got.Rotation, want.Rotation);
  }
  if (got.Column != want.Column) {
    if (TextBuffer* t = d.Next()) t->Add(Tr("column %d, the record says %d"), got.Column, want.Column);
  }
  if (got.Row != want.Row) {
    if (TextBuffer* t = d.Next()) t->Add(Tr("it rests on row %d, the record says %d"), got.Row, want.Row);
  }
  if (got.Cleared != want.Cleared) {
    if (TextBuffer* t = d.Next())
      t->Add(Tr("it clears %d rows, the record says %d"), got.Cleared, want.Cleared);
  }
  if (got.GarbageGap != want.GarbageGap) {
    if (TextBuffer* t = d.Next())
      t->Add(Tr("the garbage gap is %d, the record says %d (0: no garbage row)"), got.GarbageGap,
             want.GarbageGap);
  }
  std::int32_t cells = 0;
  std::int32_t firstColumn = 0;
  std::int32_t firstRow = 0;
  for (std::int32_t r = 1; r <= kRows; ++r) {
    for (std::int32_t c = 1; c <= kColumns; ++c) {
      if (got.Board.Cells[c][r] == want.Board.Cells[c][r]) continue;
      if (cells++ == 0) {
        firstColumn = c;
        firstRow = r;
      }
    }
  }
  if (cells > 0) {
    if (TextBuffer* t = d.Next()) {
      const std::int32_t shown = got.Board.Cells[firstColumn][firstRow];
      const std::int32_t recordedCell = want.Board.Cells[firstColumn][firstRow];
      if (cells > 1) {
        t->Add(Tr("the board differs in %d cells, the first at column %d, row %d: %d, the record says %d"),
               cells, firstColumn, firstRow, shown, recordedCell);
      } else {
        t->Add(Tr("the board differs at column %d, row %d: %d, the record says %d"), firstColumn, firstRow,
               shown, recordedCell);
      }
    }
  }
  return d.Count;
}

void Disagree(ReplayRun& run, std::int32_t piece, const PieceRecord& got, const PieceRecord& want) {
  char what[sizeof run.Message];
  TextBuffer text{what, sizeof what};
  Differences(got, want, &text);
  Stop(run, piece, what);
}

// The record's changes of the garbage interval and look-ahead up to piece `piece`, from change
// `from` on, put in force; the index of the first change after them.
std::int32_t ApplyChanges(const RecordGame& recorded, std::int32_t from, std::int32_t piece, Game& game) {
  while (from < static_cast<std::int32_t>(recorded.Changes.size()) &&
         recorded.Changes[static_cast<std::size_t>(from)].Piece <= piece) {
    const ChangeRecord& change = recorded.Changes[static_cast<std::size_t>(from++)];
    game.InForce.GarbageInterval = change.Garbage;
    game.InForce.LookAhead = change.LookAhead;
  }
  return from;
}

// Where a replayed piece goes: where its line says, or where the game's own AI puts it.
enum class Placement { Recorded, Own };

// Places the falling piece and drops it; false, leaving it unplaced, when the recorded placement
// does not fit where it starts.
bool Place(const ReplayRun& run, Game& game, const PieceRecord& want, Placement how) {
  if (how == Placement::Own) {
    AiPlacePiece(game, *run.Weights);
    return true;
  }
  const std::int32_t startRow = StartRow(game.Piece.Kind, want.Rotation);
  if (PieceCollides(game.Field, game.Piece, want.Column, startRow, want.Rotation)) return false;
  game.Piece.Rotation = want.Rotation;
  game.Piece.Column = want.Column;
  game.Piece.Row = startRow;
  game.PieceLanded = false;
  DropPiece(game.Field, game.Piece, game.PieceShown, game.PieceLanded);
  return true;
}

// The line the falling piece of `game` (not yet placed) ends with when placed as `how` says: a
// copy of the game played on by its own rules until the piece has finished. False when it does
// not fit.
bool PlayOut(const ReplayRun& run, const Game& game, const PieceRecord& want, Placement how,
             PieceRecord& line) {
  Game copy = game;
  copy.InForce.FallInterval = 1;  // the pace changes nothing but the frames it takes
  GameSettings settings{1, copy.InForce.GarbageInterval, copy.InForce.LookAhead, 1};
  PanelRequests requests{};
  bool placed = false;
  const auto place = [&](Game& played) {
    placed = Place(run, played, want, how);
    // A change takes effect in the lock delay of its piece, after the piece was placed.
    if (placed) ApplyChanges(run.Recorded->Record, run.NextChange, played.PieceCount, played);
  };
  PlayStep(copy, settings, requests, place);
  if (!placed) return false;
  for (int frame = 0; frame < 1000 && copy.Phase != PlayPhase::Spawn; ++frame)
    PlayStep(copy, settings, requests, place);
  CapturePieceRecord(copy, run.Recorded->Game, MarkedRowCount(copy.Marks), line);
  return true;
}

// Piece n's line; n from PiecesBefore() + 1 to LastPiece().
const PieceRecord& RecordedPiece(const RecordGame& recorded, std::int32_t n) {
  return recorded.Pieces[static_cast<std::size_t>(n - recorded.PiecesBefore() - 1)];
}

bool Agrees(const PieceRecord& got, const PieceRecord& want) {
  return Differences(got, want, nullptr) == 0;
}

// The piece goes where its line says. Where that does not give the line, the game's own play of
// it may (a record whose placement no longer fits the rules as written, but is the AI's); where
// neither does, the replay stops naming what differs from the nearer of the two.
void PlaceRecordedPiece(ReplayRun& run, Game& game) {
  const RecordGame& recorded = run.Recorded->Record;
  const std::int32_t n = game.PieceCount;
  // Whatever stops the replay leaves the piece where it spawned, unwritten.
  game.PieceLanded = true;
  if (run.Finished || run.Disagrees) return;
  if (n > recorded.LastPiece()) {
    if (recorded.HasEnd && recorded.Result.End == GameEnd::TopOut) {
      Stop(run, n, Tr("the record ends in a top-out, but this piece found room"));
    } else {
      run.Finished = true;
    }
    return;
  }
  const PieceRecord& want = RecordedPiece(recorded, n);
  run.NextChange = ApplyChanges(recorded, run.NextChange, n - 1, game);
  PieceRecord asRecorded;
  PieceRecord own;
  const bool fits = PlayOut(run, game, want, Placement::Recorded, asRecorded);
  Placement how = Placement::Recorded;
  if (!fits || !Agrees(asRecorded, want)) {
    PlayOut(run, game, want, Placement::Own, own);
    if (!Agrees(own, want)) {
      const bool recordedNearer =
          fits && Differences(asRecorded, want, nullptr) < Differences(own, want, nullptr);
      Disagree(run, n, recordedNearer ? asRecorded : own, want);
      return;
    }
    how = Placement::Own;
  }
  Place(run, game, want, how);
  run.NextChange = ApplyChanges(recorded, run.NextChange, n, game);
}

}  // namespace

void StartReplay(ReplayRun& run, const RecordedGame& recorded, Game& game, std::int32_t fallInterval,
                 const SearchWeights& weights) {
  run = ReplayRun{};
  run.Recorded = &recorded;
  run.Weights = &weights;
  game.InForce.FallInterval = fallInterval;
  game.InForce.GarbageInterval = recorded.Garbage;
  game.InForce.LookAhead = recorded.LookAhead;
  CopyEditMapToPlayfield(game, recorded.Map);
  game.Random = SeededRandom(GameSeed(recorded.Seed, recorded.Game));
  // A game that played on from another's position starts there, its pieces counting on.
  if (recorded.Record.PiecesBefore() > 0) {
    ContinueFrom(game, recorded.Record.Start->From);
    run.Checked = game.PieceCount;
  }
}

void ReplayPlayStep(ReplayRun& run, Game& game, AppState& appState, GameSettings& settings,
                    PanelRequests& requests) {
  // The record decides the garbage interval and look-ahead; only the pace is the panel's.
  requests.GarbageRequest = PanelRequest::None;
  requests.LookAheadRequest = PanelRequest::None;
  // A replay that stops at a spawn (the record has ended, or the piece is not the record's) leaves
  // the game as the frame found it rather than lock a piece that was never placed.
  const Game before = game;
  const auto place = [&run](Game& played) { PlaceRecordedPiece(run, played); };
  const bool gameOver = PlayStep(game, settings, requests, place) == PlayOutcome::GameOverFinished;
  if (gameOver) appState = AppState::Reset;
  if (run.Disagrees) {
    game = before;
    return;
  }
  if (run.Finished || gameOver) {
    if (run.Finished) game = before;
    run.Agreed = true;
    const std::int32_t agreed = run.Checked - run.Recorded->Record.PiecesBefore();
    TextBuffer message{run.Message, sizeof run.Message};
    message.Add(TrN("game %d: %d piece agreed", "game %d: %d pieces agreed", agreed), run.Recorded->Game,
                agreed);
    // A record cut between two lines reads whole but for its end line: that is no clean end.
    if (run.Finished && !run.Recorded->Record.HasEnd)
      message.Add("%s", Tr("; the record ends here without its end line"));
    return;
  }
  if (game.Phase == PlayPhase::GameOver && game.PieceCount <= run.Recorded->Record.LastPiece()) {
    Stop(run, game.PieceCount, Tr("the piece finds no room where it starts, the record goes on"));
    return;
  }
  if (game.Phase != PlayPhase::Spawn || game.PieceCount <= run.Checked) return;
  // The piece went only where its play-out gave its line; the game's own frames must agree.
  const std::int32_t n = game.PieceCount;
  const PieceRecord& want = RecordedPiece(run.Recorded->Record, n);
  PieceRecord got;
  CapturePieceRecord(game, run.Recorded->Game, MarkedRowCount(game.Marks), got);
  if (!Agrees(got, want)) {
    Disagree(run, n, got, want);
    return;
  }
  run.Checked = n;
}

}  // namespace zorvel
