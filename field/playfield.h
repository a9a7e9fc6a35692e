// The grid, its cell codes, the seven piece shapes and the falling piece.
#pragma once

#include <cstdint>

namespace zorvel {

// Grid size with the unused index 0 kept, so that columns 1..10 and rows 1..20 index directly.
inline constexpr std::int32_t kColumns = 10;      // play area columns 1..10
inline constexpr std::int32_t kRows = 20;         // play area rows 1..20, row 1 at the bottom
inline constexpr std::int32_t kGridColumns = 11;  // columns 0..10
inline constexpr std::int32_t kGridRows = 25;     // rows 0..24; rows 21..24 stay empty

// CellCode: 0 empty, 1..7 locked block of that kind, 8 grey, 9..16 highlighted (code + 8).
inline constexpr std::int32_t kEmptyCell = 0;
inline constexpr std::int32_t kGreyCell = 8;
inline constexpr std::int32_t kHighlight = 8;  // added to a block's code to highlight it

// Only codes 1..8 block a piece or make a row full; everything else passes as empty.
constexpr bool IsOccupied(std::int32_t code) {
  return code >= 1 && code <= 8;
}

// PieceKind 1..7; 0 is an empty queue slot.
enum PieceKind : std::int32_t { kNoKind = 0, kZ = 1, kJ = 2, kS = 3, kT = 4, kO = 5, kI = 6, kL = 7 };

// Letter of a kind ('?' outside 1..7), and the kind of a letter (0 when it names none).
char PieceLetter(std::int32_t kind);
std::int32_t PieceKindFromLetter(char letter);

// Indexed [column][row], 1-based; column 0 and row 0 are never written.
struct Playfield {
  std::int32_t Cells[kGridColumns][kGridRows];
};

// One cell of a shape: column offset 0..3 to the right, row offset 0..-3 downward.
struct CellOffset {
  std::int32_t Dc;
  std::int32_t Dr;
};

struct ShapeCellSet {
  CellOffset Cells[4];
};

// The four cells of a kind (1..7) in a rotation (1..4), relative to the reference point
// (the top-left corner of the rotation box). The O piece ignores the rotation.
const ShapeCellSet& ShapeCells(std::int32_t kind, std::int32_t rotation);

// Where a kind in a rotation may stand: the reference columns (and rows) for which all four of its
// cells lie in the play area, columns 1..10 (rows 1..20).
struct ReferenceSpan {
  std::int32_t First;
  std::int32_t Last;
};
ReferenceSpan ReferenceColumns(std::int32_t kind, std::int32_t rotation);
ReferenceSpan ReferenceRows(std::int32_t kind, std::int32_t rotation);

// The falling piece: its cells are (Column + Dc, Row + Dr).
struct ActivePiece {
  std::int32_t Kind;
  std::int32_t Rotation;
  std::int32_t Column;
  std::int32_t Row;
};

// Spawn position: rotation 1, column 4, row 20 (row 21 for I, whose cells sit one row lower).
inline constexpr std::int32_t kSpawnColumn = 4;
constexpr std::int32_t SpawnRow(std::int32_t kind) {
  return kind == kI ? 21 : 20;
}

}  // namespace zorvel
