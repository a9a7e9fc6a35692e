/*
 * Holds the shape table and the kind letters behind the piece helpers. ShapeCells looks up a
 * kind's four offsets. The span functions use those offsets to find where the reference point may
 * stand with every cell inside the play area. The letter functions map kinds to and from the
 * letters in kLetters.
 */
#include "field/playfield.h"

#include <algorithm>

#include "base/assert.h"

namespace zorvel {

namespace {

// [kind][rotation], both 1-based; offsets (dc, dr) from the top-left corner of the rotation box.
constexpr ShapeCellSet kShapeTable[8][5] = {
    {},
    {{},  // Z
     {{{0, 0}, {1, 0}, {1, -1}, {2, -1}}},
     {{{2, 0}, {1, -1}, {2, -1}, {1, -2}}},
     {{{0, -1}, {1, -1}, {1, -2}, {2, -2}}},
     {{{1, 0}, {0, -1}, {1, -1}, {0, -2}}}},
    {{},  // J
     {{{0, 0}, {0, -1}, {1, -1}, {2, -1}}},
     {{{2, 0}, {1, -1}, {1, 0}, {1, -2}}},
     {{{2, -2}, {0, -1}, {1, -1}, {2, -1}}},
     {{{0, -2}, {1, -1}, {1, 0}, {1, -2}}}},
    {{},  // S
     {{{1, 0}, {2, 0}, {0, -1}, {1, -1}}},
     {{{1, 0}, {1, -1}, {2, -1}, {2, -2}}},
     {{{1, -1}, {2, -1}, {0, -2}, {1, -2}}},
     {{{0, 0}, {0, -1}, {1, -1}, {1, -2}}}},
    {{},  // T
     {{{1, 0}, {0, -1}, {1, -1}, {2, -1}}},
     {{{1, 0}, {1, -2}, {1, -1}, {2, -1}}},
     {{{1, -2}, {0, -1}, {1, -1}, {2, -1}}},
     {{{1, 0}, {0, -1}, {1, -1}, {1, -2}}}},
    {{},  // O: the same in every rotation
     {{{1, 0}, {2, 0}, {1, -1}, {2, -1}}},
     {{{1, 0}, {2, 0}, {1, -1}, {2, -1}}},
     {{{1, 0}, {2, 0}, {1, -1}, {2, -1}}},
     {{{1, 0}, {2, 0}, {1, -1}, {2, -1}}}},
    {{},  // I
     {{{0, -1}, {1, -1}, {2, -1}, {3, -1}}},
     {{{2, 0}, {2, -1}, {2, -2}, {2, -3}}},
     {{{0, -2}, {1, -2}, {2, -2}, {3, -2}}},
     {{{1, 0}, {1, -1}, {1, -2}, {1, -3}}}},
    {{},  // L
     {{{2, 0}, {0, -1}, {1, -1}, {2, -1}}},
     {{{1, 0}, {1, -1}, {1, -2}, {2, -2}}},
     {{{0, -2}, {0, -1}, {1, -1}, {2, -1}}},
     {{{1, 0}, {1, -1}, {1, -2}, {0, 0}}}},
};

// Indexed by kind; index 0 '?' is never matched by PieceKindFromLetter, whose search starts at 1.
constexpr char kLetters[] = "?ZJSTOIL";

}  // namespace

const ShapeCellSet& ShapeCells(std::int32_t kind, std::int32_t rotation) {
  ZORVEL_ASSERT(kind >= kZ && kind <= kL);
  ZORVEL_ASSERT(rotation >= 1 && rotation <= 4);
  if (kind == kO) rotation = 1;
  return kShapeTable[kind][rotation];
}

ReferenceSpan ReferenceColumns(std::int32_t kind, std::int32_t rotation) {
  std::int32_t left = 3, right = 0;
  for (const CellOffset& cell : ShapeCells(kind, rotation).Cells) {
    left = std::min(left, cell.Dc);
    right = std::max(right, cell.Dc);
  }
  return {1 - left, kColumns - right};
}

ReferenceSpan ReferenceRows(std::int32_t kind, std::int32_t rotation) {
  std::int32_t top = -3, bottom = 0;
  for (const CellOffset& cell : ShapeCells(kind, rotation).Cells) {
    top = std::max(top, cell.Dr);
    bottom = std::min(bottom, cell.Dr);
  }
  return {1 - bottom, kRows - top};
}

char PieceLetter(std::int32_t kind) {
  // Any value outside 1..7, 0 included, gives '?' without indexing the table.
  return kind >= 1 && kind <= 7 ? kLetters[kind] : '?';
}

std::int32_t PieceKindFromLetter(char letter) {
  // Lower-case letters are folded to upper case, so 'z' and 'Z' both give kZ.
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  for (std::int32_t kind = 1; kind <= 7; ++kind) {
    if (kLetters[kind] == letter) return kind;
  }
  return kNoKind;
}

}  // namespace zorvel
