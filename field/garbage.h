// Garbage rows: a grey row with one gap rising from the bottom.
#pragma once

#include "field/playfield.h"
#include "field/random.h"

namespace zorvel {

// Pushes the play area up one row (row 20 is lost) and fills row 1 with grey but one random gap;
// returns the gap's column.
std::int32_t RaiseGarbageRow(Playfield& field, RandomSource& random);

}  // namespace zorvel
