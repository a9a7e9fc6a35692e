// The recorder states what play did: the garbage row a piece line names is the one the game raised.
#include "record/recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "field/movement.h"
#include "flow/play_step.h"
#include "tests/support/test_game.h"

namespace zorvel {
namespace {

using testing::FillRow;

// Whatever rule decided it, the line names the row that rose: none where the interval's arithmetic
// would have raised one, and one where it would not. Row 1's own gap never speaks for it.
TEST(Recorder, APieceLineNamesTheGarbageRowThePlayRaisedNotWhatTheIntervalWouldRaise) {
  struct Case {
    const char* Name;
    std::int32_t Interval, Piece, Raised;
  };
  const Case cases[] = {
      {"a multiple of the interval, no row raised", 5, 10, 0},
      {"garbage off, a row raised", kGarbageOff, 7, 4},
      {"a multiple of the interval, a row raised", 5, 10, 6},
  };
  for (const Case& c : cases) {
    Game game = testing::MakeGame();
    game.InForce.GarbageInterval = c.Interval;
    game.PieceCount = c.Piece;
    game.Piece = ActivePiece{kT, 1, 4, 3};
    FillRow(game.Field, 1, 1, 10);
    game.Field.Cells[c.Raised == 0 ? 3 : c.Raised][1] = kEmptyCell;
    game.GarbageGap = c.Raised;
    PieceRecord record{};
    CapturePieceRecord(game, 1, 0, record);
    EXPECT_EQ(record.GarbageGap, c.Raised) << c.Name;
  }
}

// The gap draw is the only one that asks for 0..9; each answer is noted with the piece it came at.
std::vector<std::pair<std::int32_t, std::int32_t>> drawnGaps;
const Game* drawingGame = nullptr;
std::int32_t draws = 0;
std::int32_t NoteGap(std::int32_t n) {
  const std::int32_t value = (draws++ * 7) % (n + 1);
  if (n == 9) drawnGaps.emplace_back(drawingGame->PieceCount, value + 1);
  return value;
}

// Every piece spawns on an empty field, so the game lasts as long as the test likes.
void DropOnEmptiedField(Game& game) {
  game.Field = Playfield{};
  game.Piece.Rotation = 1;
  game.Piece.Column = kSpawnColumn;
  game.Piece.Row = SpawnRow(game.Piece.Kind);
  DropPiece(game.Field, game.Piece, game.PieceShown, game.PieceLanded);
}

void KeepLine(void* context, const char* line, std::size_t length) {
  static_cast<std::vector<std::string>*>(context)->emplace_back(line, length);
}

// The interval goes from 10 to 15 and then to 5 while the game runs: each piece line names the gap
// of the row that rose after that piece, and no other line names one.
TEST(Recorder, GarbageRowsFollowTheIntervalInForceAsItChangesMidGame) {
  Game game = testing::MakeGame();
  GameSettings settings = kStartSettings;
  settings.FallInterval = 1;
  settings.GarbageInterval = 10;
  PanelRequests requests{};
  ResetGame(game, settings, requests, EditMap{});
  game.Random.Override = NoteGap;
  drawingGame = &game;
  drawnGaps.clear();
  draws = 0;
  std::vector<std::string> lines;
  GameRecorder recorder{};
  recorder.Sink = LineSink{KeepLine, &lines};
  RecordGameStart(recorder, game, 1, 1, EditMap{});
  const auto playTo = [&](std::int32_t pieces) {
    while (recorder.Recorded < pieces) {
      PlayStep(game, settings, requests, DropOnEmptiedField);
      RecordAfterStep(recorder, game);
    }
  };
  playTo(21);
  requests.GarbageRequest = PanelRequest::Raise;  // Easy: 15, in force from piece 22's lock delay
  playTo(46);
  requests.GarbageRequest = PanelRequest::Lower;  // Hard twice: 10, then 5
  playTo(47);
  requests.GarbageRequest = PanelRequest::Lower;
  playTo(62);
  ASSERT_EQ(game.InForce.GarbageInterval, 5);

  std::vector<std::pair<std::int32_t, std::int32_t>> named;
  for (const std::string& text : lines) {
    RecordLine line;
    std::string error;
    ASSERT_TRUE(ParseRecordLine(text, line, error)) << error;
    if (line.Kind == RecordLineKind::Piece && line.Piece.GarbageGap != 0)
      named.emplace_back(line.Piece.Piece, line.Piece.GarbageGap);
  }
  const std::vector<std::int32_t> raisedAt = {10, 20, 30, 45, 50, 55, 60};
  ASSERT_EQ(drawnGaps.size(), raisedAt.size());
  for (std::size_t i = 0; i < raisedAt.size(); ++i) EXPECT_EQ(drawnGaps[i].first, raisedAt[i]) << i;
  EXPECT_EQ(named, drawnGaps);
}

}  // namespace
}  // namespace zorvel
