#include "field/garbage.h"

#include "flow/game.h"

namespace zorvel {

void RaiseGarbageRow(Game& game) {
  const std::int32_t gap = Random(game.Random, 9) + 1;
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    std::int32_t* column = game.Field.Cells[c];
    for (std::int32_t r = kRows; r >= 2; --r) column[r] = column[r - 1];
    column[1] = c == gap ? kEmptyCell : kGreyCell;
  }
}

}  // namespace zorvel
