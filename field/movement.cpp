#include "field/movement.h"

#include "base/assert.h"

namespace zorvel {

namespace {

void WriteCells(Playfield& field, const ActivePiece& piece, std::int32_t code) {
  for (const CellOffset& cell : ShapeCells(piece.Kind, piece.Rotation).Cells) {
    // Only a piece that fits, or a blocked one at its spawn, is ever written: inside the play area.
    ZORVEL_ASSERT(piece.Column + cell.Dc >= 1 && piece.Column + cell.Dc <= kColumns);
    ZORVEL_ASSERT(piece.Row + cell.Dr >= 1 && piece.Row + cell.Dr <= kRows);
    field.Cells[piece.Column + cell.Dc][piece.Row + cell.Dr] = code;
  }
}

}  // namespace

bool PieceCollides(const Playfield& field, const ActivePiece& piece, std::int32_t column, std::int32_t row,
                   std::int32_t rotation) {
  for (const CellOffset& cell : ShapeCells(piece.Kind, rotation).Cells) {
    const std::int32_t c = column + cell.Dc;
    const std::int32_t r = row + cell.Dr;
    if (c < 1 || c > kColumns || r < 1 || r > kRows) return true;
    if (IsOccupied(field.Cells[c][r])) return true;
  }
  return false;
}

bool TryMovePiece(Playfield& field, ActivePiece& piece, bool& pieceShown, std::int32_t column,
                  std::int32_t row, std::int32_t rotation) {
  if (PieceCollides(field, piece, column, row, rotation)) return false;
  // A piece that was never written (its start position) has nothing of its own to erase, and
  // erasing there would take away layout cells it merely overlaps.
  if (pieceShown) WriteCells(field, piece, kEmptyCell);
  piece.Column = column;
  piece.Row = row;
  piece.Rotation = rotation;
  WriteCells(field, piece, piece.Kind + kHighlight);
  pieceShown = true;
  return true;
}

void DropPiece(Playfield& field, ActivePiece& piece, bool& pieceShown, bool& pieceLanded) {
  if (pieceLanded) return;
  while (TryMovePiece(field, piece, pieceShown, piece.Column, piece.Row - 1, piece.Rotation)) {
  }
  pieceLanded = true;
}

SpawnOutcome SpawnPiece(Playfield& field, const PieceQueue& queue, ActivePiece& piece, bool& pieceShown,
                        std::int32_t& pieceCount) {
  pieceCount += 1;
  const std::int32_t kind = queue.Slots[1];
  ZORVEL_ASSERT(kind >= kZ && kind <= kL);
  piece = ActivePiece{kind, 1, kSpawnColumn, SpawnRow(kind)};
  pieceShown = false;
  if (!PieceCollides(field, piece, piece.Column, piece.Row, 1)) return SpawnOutcome::Free;
  WriteCells(field, piece, kind);
  return SpawnOutcome::Blocked;
}

void LockPiece(Playfield& field, const ActivePiece& piece) {
  WriteCells(field, piece, piece.Kind);
}

}  // namespace zorvel
