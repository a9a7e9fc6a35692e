#include "field/movement.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/test_game.h"

namespace zorvel {
namespace {

using testing::FillRow;
using testing::MakeGame;

void Drop(Game& game) {
  DropPiece(game.Field, game.Piece, game.PieceShown, game.PieceLanded);
}

SpawnOutcome Spawn(Game& game) {
  return SpawnPiece(game.Field, game.Queue, game.Piece, game.PieceShown, game.PieceCount);
}

Game WithPiece(std::int32_t kind) {
  Game game = MakeGame();
  game.Piece = ActivePiece{kind, 1, kSpawnColumn, SpawnRow(kind)};
  return game;
}

TEST(PieceCollides, BoundsAndCellCodes) {
  struct Case {
    std::int32_t kind, rotation, column, row;
    std::int32_t blockedCode;  // code written at (5, 5), or 0
    bool collides;
  };
  const Case cases[] = {
      {kI, 1, 4, 21, 0, false},                            // spawn: cells in row 20
      {kI, 2, 4, 21, 0, true},                             // a cell in row 21 is above the ceiling
      {kI, 4, 4, 21, 0, true},  {kO, 1, 0, 20, 0, false},  // reference column 0, cells in columns 1 and 2
      {kO, 1, -1, 20, 0, true},                            // left wall
      {kO, 1, 9, 20, 0, true},                             // right wall
      {kI, 2, -1, 4, 0, false},                            // vertical I at column 1, rows 1..4
      {kI, 2, -1, 3, 0, true},                             // floor
      {kT, 1, 4, 6, 8, true},                              // (5, 5) grey is occupied
      {kT, 1, 4, 6, 1, true},   {kT, 1, 4, 6, 9, false},   // highlighted codes pass
      {kT, 1, 4, 6, 16, false}, {kT, 1, 4, 6, 17, false},  // odd values from a loaded layout pass too
      {kT, 1, 4, 6, -3, false},
  };
  for (const Case& c : cases) {
    Game game = WithPiece(c.kind);
    game.Field.Cells[5][5] = c.blockedCode;
    EXPECT_EQ(PieceCollides(game.Field, game.Piece, c.column, c.row, c.rotation), c.collides)
        << PieceLetter(c.kind) << " r" << c.rotation << " at " << c.column << "," << c.row << " code "
        << c.blockedCode;
  }
}

TEST(DropPiece, EveryKindFromSpawnRestsOnTheFloor) {
  for (std::int32_t kind = 1; kind <= 7; ++kind) {
    Game game = WithPiece(kind);
    Drop(game);
    EXPECT_TRUE(game.PieceLanded);
    int lowest = 99, shown = 0;
    for (const CellOffset& cell : ShapeCells(kind, 1).Cells) {
      const int c = game.Piece.Column + cell.Dc, r = game.Piece.Row + cell.Dr;
      lowest = std::min(lowest, r);
      shown += game.Field.Cells[c][r] == kind + kHighlight;
    }
    EXPECT_EQ(lowest, 1) << PieceLetter(kind);
    EXPECT_EQ(shown, 4) << PieceLetter(kind);
  }
  Game game = WithPiece(kI);
  Drop(game);
  EXPECT_EQ(game.Piece.Row, 2);
  for (int c = 4; c <= 7; ++c) EXPECT_EQ(game.Field.Cells[c][1], kI + kHighlight);
}

TEST(DropPiece, SecondCallInTheSameFrameDoesNothing) {
  Game game = WithPiece(kT);
  Drop(game);
  game.Field.Cells[1][1] = kGreyCell;
  game.Piece.Row = 15;  // would move if the drop ran again
  Drop(game);
  EXPECT_EQ(game.Piece.Row, 15);
}

TEST(DropPiece, PieceThatCannotMoveLeavesTheFieldUnchanged) {
  Game game = WithPiece(kO);
  FillRow(game.Field, 18, 1, 10);
  const Playfield before = game.Field;
  Drop(game);
  EXPECT_TRUE(game.PieceLanded);
  EXPECT_EQ(game.Piece.Row, 20);
  EXPECT_EQ(std::memcmp(&before, &game.Field, sizeof before), 0);
}

// A start position overlapping layout cells must not erase them when the piece moves off.
TEST(DropPiece, FirstStepFromTheStartPositionErasesNothing) {
  Game game = WithPiece(kI);
  game.Piece.Rotation = 2;
  game.Piece.Column = 2;  // vertical I in column 4, rows 17..20
  game.Piece.Row = 20;
  game.Field.Cells[4][20] = kGreyCell;  // overlapped by the start position only
  Drop(game);
  EXPECT_EQ(game.Piece.Row, 4);
  EXPECT_EQ(game.Field.Cells[4][20], kGreyCell);
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(game.Field.Cells[4][r], kI + kHighlight);
  for (int r = 5; r <= 19; ++r) EXPECT_EQ(game.Field.Cells[4][r], 0);
}

TEST(SpawnPiece, BlockedSpawnReportsItAndShowsThePiece) {
  Game game = MakeGame();
  game.Queue.Slots[1] = kT;
  game.PieceCount = 4;
  game.Field.Cells[5][19] = kGreyCell;
  game.Field.Cells[5][20] = 11;
  EXPECT_EQ(Spawn(game), SpawnOutcome::Blocked);
  EXPECT_EQ(game.PieceCount, 5);
  for (auto [c, r] : {std::pair{5, 20}, {4, 19}, {5, 19}, {6, 19}}) EXPECT_EQ(game.Field.Cells[c][r], kT);
}

// The piece before was written into the field; the new one is not yet, so its first step must
// not erase what lies under its start position.
TEST(SpawnPiece, FreeSpawnWritesNothingEvenAfterAShownPiece) {
  Game game = MakeGame();
  game.Queue.Slots[1] = kL;
  game.PieceShown = true;
  game.Field.Cells[6][20] = kJ + kHighlight;  // a layout code that passes as empty
  EXPECT_EQ(Spawn(game), SpawnOutcome::Free);
  EXPECT_EQ(game.Piece.Kind, kL);
  EXPECT_EQ(game.Piece.Row, 20);
  EXPECT_FALSE(game.PieceShown);
  for (int c = 1; c <= 10; ++c) {
    EXPECT_EQ(game.Field.Cells[c][19], 0);
    EXPECT_EQ(game.Field.Cells[c][20], c == 6 ? kJ + kHighlight : 0);
  }
  Drop(game);
  EXPECT_EQ(game.Field.Cells[6][20], kJ + kHighlight);
}

TEST(LockPiece, WritesTheKindAndKeepsThePieceRecord) {
  Game game = WithPiece(kS);
  Drop(game);
  const ActivePiece piece = game.Piece;
  LockPiece(game.Field, game.Piece);
  for (const CellOffset& cell : ShapeCells(kS, 1).Cells) {
    EXPECT_EQ(game.Field.Cells[piece.Column + cell.Dc][piece.Row + cell.Dr], kS);
  }
  EXPECT_EQ(game.Piece.Row, piece.Row);
}

}  // namespace
}  // namespace zorvel
