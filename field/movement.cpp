#include "field/movement.h"

#include "flow/game.h"

namespace zorvel {

namespace {

void WriteCells(Game& game, std::int32_t code) {
  const ActivePiece& piece = game.Piece;
  for (const CellOffset& cell : ShapeCells(piece.Kind, piece.Rotation).Cells) {
    game.Field.Cells[piece.Column + cell.Dc][piece.Row + cell.Dr] = code;
  }
}

}  // namespace

bool PieceCollides(const Game& game, std::int32_t column, std::int32_t row, std::int32_t rotation) {
  for (const CellOffset& cell : ShapeCells(game.Piece.Kind, rotation).Cells) {
    const std::int32_t c = column + cell.Dc;
    const std::int32_t r = row + cell.Dr;
    if (c < 1 || c > kColumns || r < 1 || r > kRows) return true;
    if (IsOccupied(game.Field.Cells[c][r])) return true;
  }
  return false;
}

bool TryMovePiece(Game& game, std::int32_t column, std::int32_t row, std::int32_t rotation) {
  if (PieceCollides(game, column, row, rotation)) return false;
  // A piece that was never written (its start position) has nothing of its own to erase, and
  // erasing there would take away layout cells it merely overlaps.
  if (game.PieceShown == 1) WriteCells(game, kEmptyCell);
  game.Piece.Column = column;
  game.Piece.Row = row;
  game.Piece.Rotation = rotation;
  WriteCells(game, game.Piece.Kind + kHighlight);
  game.PieceShown = 1;
  return true;
}

void DropPiece(Game& game) {
  if (game.PieceLanded == 1) return;
  while (TryMovePiece(game, game.Piece.Column, game.Piece.Row - 1, game.Piece.Rotation)) {
  }
  game.PieceLanded = 1;
}

void SpawnPiece(Game& game) {
  game.PieceCount += 1;
  const std::int32_t kind = game.Queue.Slots[1];
  game.Piece = ActivePiece{kind, 1, kSpawnColumn, SpawnRow(kind)};
  game.PieceShown = 0;
  if (PieceCollides(game, game.Piece.Column, game.Piece.Row, 1)) {
    WriteCells(game, kind);
    game.Phase = PlayPhase::GameOver;
  }
}

void LockPiece(Game& game) {
  WriteCells(game, game.Piece.Kind);
}

}  // namespace zorvel
