#include "flow/play_step.h"

#include <gtest/gtest.h>

#include <vector>

#include "field/movement.h"
#include "tests/support/test_game.h"

namespace zorvel {
namespace {

using testing::FillRow;

void DropAtSpawn(Game& game) {
  game.Piece.Rotation = 1;
  game.Piece.Column = kSpawnColumn;
  game.Piece.Row = SpawnRow(game.Piece.Kind);
  DropPiece(game.Field, game.Piece, game.PieceShown, game.PieceLanded);
}

// Rotation 4 at column 1: for Z this fills (1,1), (1,2), (2,2) on the layout below.
void DropAtLeftEdge(Game& game) {
  game.Piece.Rotation = 4;
  game.Piece.Column = 1;
  game.Piece.Row = 20;
  DropPiece(game.Field, game.Piece, game.PieceShown, game.PieceLanded);
}

struct Session {
  Game game = testing::MakeGame();
  GameSettings settings = kStartSettings;
  PanelRequests requests{};
  EditMap map{};
  PlayOutcome outcome = PlayOutcome::Playing;
  int frame = 0;
  std::vector<int> spawnFrames;

  explicit Session(std::int32_t fallInterval) {
    settings.FallInterval = fallInterval;
    ResetGame(game, settings, requests, map);
  }
  void Step(PiecePlacer place) {
    ++frame;
    const std::int32_t count = game.PieceCount;
    outcome = PlayStep(game, settings, requests, place);
    if (game.PieceCount != count) spawnFrames.push_back(frame);
  }
  void StepUntil(int lastFrame, PiecePlacer place) {
    while (frame < lastFrame) Step(place);
  }
};

TEST(PlayStep, ReadyCountdownFillsBothBagsAndSpawnsInFrame61) {
  Session s(10);
  s.Step(DropAtSpawn);
  EXPECT_EQ(s.game.ReadyCounter, 1);
  for (int slot = 1; slot <= 14; ++slot) EXPECT_NE(s.game.Queue.Slots[slot], 0) << slot;
  s.StepUntil(60, DropAtSpawn);
  EXPECT_EQ(s.game.ReadyCounter, 60);
  EXPECT_EQ(s.game.Phase, PlayPhase::Ready);
  EXPECT_EQ(s.game.PieceCount, 0);
  s.Step(DropAtSpawn);
  EXPECT_EQ(s.game.PieceCount, 1);
  EXPECT_EQ(s.game.Phase, PlayPhase::LockDelay);  // spawned, placed, landed in the same frame
  EXPECT_EQ(s.game.PhaseTimer, 1);
}

TEST(PlayStep, PiecesSpawnEveryFallIntervalWithoutClears) {
  for (std::int32_t interval : {1, 3, 10}) {
    Session s(interval);
    s.StepUntil(60 + 4 * interval, DropAtSpawn);
    std::vector<int> expected;
    for (int i = 0; i < 4; ++i) expected.push_back(61 + i * interval);
    EXPECT_EQ(s.spawnFrames, expected) << "interval " << interval;
  }
}

TEST(PlayStep, APieceThatClearsRowsTakesTwiceTheIntervalLessOne) {
  Session s(10);
  s.game.Random.Override = testing::AlwaysZero;  // bags deal Z J S T O I L
  FillRow(s.game.Field, 1, 2, 10);
  FillRow(s.game.Field, 2, 3, 10);
  s.StepUntil(70, DropAtLeftEdge);
  EXPECT_EQ(s.game.Phase, PlayPhase::Clear);  // locked in frame 70, rows marked
  EXPECT_EQ(s.game.Field.Cells[5][1], 16);
  EXPECT_EQ(s.game.Field.Cells[1][2], kZ + kHighlight);
  s.StepUntil(78, DropAtLeftEdge);
  EXPECT_EQ(s.game.Field.Cells[5][1], 16);
  s.Step(DropAtLeftEdge);  // frame 79: removed
  EXPECT_EQ(s.game.Phase, PlayPhase::Spawn);
  EXPECT_EQ(s.game.Field.Cells[5][1], 0);
  EXPECT_EQ(s.game.Field.Cells[2][1], kZ);  // the Z's top cell fell to row 1
  EXPECT_EQ(s.game.Clears.Counts[2], 1);
  s.StepUntil(100, DropAtLeftEdge);
  EXPECT_EQ(s.spawnFrames, (std::vector<int>{61, 80, 90, 100}));
}

TEST(PlayStep, AFasterRequestBelowTheTimerLocksInTheNextFrame) {
  Session s(15);
  s.StepUntil(72, DropAtSpawn);
  EXPECT_EQ(s.game.PhaseTimer, 12);
  s.requests.SpeedRequest = PanelRequest::Lower;  // posted between frames 72 and 73
  s.Step(DropAtSpawn);
  EXPECT_EQ(s.game.InForce.FallInterval, 10);
  EXPECT_EQ(s.game.Phase, PlayPhase::LockDelay);
  s.Step(DropAtSpawn);  // timer 14 >= 10
  EXPECT_EQ(s.game.Phase, PlayPhase::Spawn);
  EXPECT_EQ(s.settings.FallInterval, 10);
}

TEST(PlayStep, ARequestInTheLockFrameDoesNotChangeThatClearsCountdown) {
  Session s(10);
  s.game.Random.Override = testing::AlwaysZero;
  FillRow(s.game.Field, 1, 2, 10);
  FillRow(s.game.Field, 2, 3, 10);
  s.StepUntil(69, DropAtLeftEdge);
  s.requests.SpeedRequest = PanelRequest::Lower;
  s.StepUntil(79, DropAtLeftEdge);
  EXPECT_EQ(s.game.InForce.FallInterval, 9);
  EXPECT_EQ(s.game.Clears.Counts[2], 1);
  s.StepUntil(98, DropAtLeftEdge);
  EXPECT_EQ(s.spawnFrames, (std::vector<int>{61, 80, 89, 98}));
}

Game* garbageGame = nullptr;
std::vector<std::int32_t> garbagePieces;
std::int32_t RecordGarbage(std::int32_t n) {
  if (n == 9) garbagePieces.push_back(garbageGame->PieceCount);  // only the gap draw asks for 0..9
  return n / 2;
}

// Empties the field before each drop, so that a game runs for as many pieces as a test likes.
void DropOnEmptiedField(Game& game) {
  game.Field = Playfield{};
  DropAtSpawn(game);
}

// Two full intervals of 55 and more: "off" must never raise a row, however long the game.
TEST(PlayStep, GarbageRisesAfterEveryIntervalthPieceAndNeverAt55) {
  for (std::int32_t interval : {5, 55}) {
    Session s(1);
    s.settings.GarbageInterval = interval;
    ResetGame(s.game, s.settings, s.requests, s.map);
    s.game.Random.Override = RecordGarbage;
    garbageGame = &s.game;
    garbagePieces.clear();
    s.StepUntil(60 + 115, DropOnEmptiedField);
    ASSERT_EQ(s.game.PieceCount, 115);
    std::vector<std::int32_t> expected;
    for (std::int32_t piece = interval; interval < 55 && piece <= 115; piece += interval) {
      expected.push_back(piece);
    }
    EXPECT_EQ(garbagePieces, expected) << "interval " << interval;
  }
}

// The garbage row comes after the cleared rows are gone: it rises under what is left of them.
TEST(PlayStep, GarbageAfterAClearingPieceRisesUnderTheClosedUpRows) {
  Session s(10);
  s.settings.GarbageInterval = 5;
  ResetGame(s.game, s.settings, s.requests, s.map);
  s.game.Random.Override = testing::AlwaysZero;  // bags deal Z J S T O I L, the gap is column 1
  s.game.PieceCount = 4;                         // the first piece is the fifth
  FillRow(s.game.Field, 1, 2, 10);
  FillRow(s.game.Field, 2, 3, 10);
  FillRow(s.game.Field, 3, 5, 6, kT);
  s.StepUntil(79, DropAtLeftEdge);  // locked in frame 70, rows 1 and 2 removed in frame 79
  ASSERT_EQ(s.game.Phase, PlayPhase::Spawn);
  EXPECT_EQ(s.game.Clears.Counts[2], 1);
  for (int c = 1; c <= 10; ++c) {
    EXPECT_EQ(s.game.Field.Cells[c][1], c == 1 ? 0 : kGreyCell) << c;
    EXPECT_EQ(s.game.Field.Cells[c][2], c == 2 ? kZ : c == 5 || c == 6 ? kT : 0) << c;
    for (int r = 3; r <= 24; ++r) EXPECT_EQ(s.game.Field.Cells[c][r], 0) << c << "," << r;
  }
}

// The last animation step leaves the timer set; the next game's first piece still gets its full
// lock delay. A blocked spawn takes its piece from the queue like any other.
TEST(PlayStep, GameOverAnimationSpans441FramesAtInterval10) {
  Session s(10);
  FillRow(s.game.Field, 19, 4, 7);
  FillRow(s.game.Field, 20, 4, 7);
  s.StepUntil(60, DropAtSpawn);
  const std::int32_t second = s.game.Queue.Slots[2];
  s.Step(DropAtSpawn);
  EXPECT_EQ(s.game.Phase, PlayPhase::GameOver);
  EXPECT_EQ(s.game.PieceCount, 1);
  EXPECT_EQ(s.game.Queue.Slots[1], second);
  EXPECT_EQ(s.game.GameOverStep, 1);
  for (int c = 1; c <= 10; ++c) EXPECT_EQ(s.game.Field.Cells[c][1], kGreyCell);

  s.requests.SpeedRequest = PanelRequest::Raise;  // not applied during the animation
  auto frameOfStep = [](int step) { return 61 + (step - 1) * 11; };
  s.StepUntil(frameOfStep(20), DropAtSpawn);
  EXPECT_EQ(s.game.GameOverStep, 20);
  for (int r = 1; r <= 20; ++r) EXPECT_EQ(s.game.Field.Cells[7][r], kGreyCell) << r;
  s.StepUntil(frameOfStep(21), DropAtSpawn);
  EXPECT_EQ(s.game.Field.Cells[7][20], 0);
  EXPECT_EQ(s.game.Field.Cells[7][19], kGreyCell);
  s.StepUntil(frameOfStep(40), DropAtSpawn);
  EXPECT_EQ(s.game.Field.Cells[7][1], 0);
  EXPECT_EQ(s.game.InForce.FallInterval, 10);
  s.StepUntil(frameOfStep(41) - 1, DropAtSpawn);
  EXPECT_EQ(s.outcome, PlayOutcome::Playing);
  s.Step(DropAtSpawn);
  EXPECT_EQ(s.frame - 61 + 1, 441);
  EXPECT_EQ(s.outcome, PlayOutcome::GameOverFinished);
  EXPECT_EQ(s.game.Phase, PlayPhase::Ready);
  EXPECT_EQ(s.game.ReadyCounter, 0);
  EXPECT_EQ(s.requests.SpeedRequest, PanelRequest::Raise);
  EXPECT_EQ(s.game.PhaseTimer, 10);

  // The program starts over with ResetGame, which applies the pending request (15) and leaves
  // the timer alone.
  ResetGame(s.game, s.settings, s.requests, s.map);
  const int start = s.frame;
  s.spawnFrames.clear();
  s.StepUntil(start + 61, DropAtSpawn);
  EXPECT_EQ(s.game.Phase, PlayPhase::LockDelay);
  EXPECT_EQ(s.game.PhaseTimer, 1);
  s.StepUntil(start + 61 + 15, DropAtSpawn);
  EXPECT_EQ(s.spawnFrames, (std::vector<int>{start + 61, start + 76}));
}

}  // namespace
}  // namespace zorvel
