/*
 * Lifts every play-area column one row, losing row 20, and refills row 1 with grey except one
 * random gap.
 */
#include "field/garbage.h"

namespace zorvel {

std::int32_t RaiseGarbageRow(Playfield& field, RandomSource& random) {
  // Random gives 0..9, so the gap is a column 1..10.
  const std::int32_t gap = Random(random, 9) + 1;
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    std::int32_t* column = field.Cells[c];
    for (std::int32_t r = kRows; r >= 2; --r) column[r] = column[r - 1];
    column[1] = c == gap ? kEmptyCell : kGreyCell;
  }
  return gap;
}

}  // namespace zorvel
