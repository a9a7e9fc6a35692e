// The starting layout that every reset copies into rows 1..15 of the Playfield.
#pragma once

#include <cstdint>

#include "field/playfield.h"

namespace zorvel {

inline constexpr std::int32_t kEditMapRows = 15;

// Indexed [column][row], columns 1..10, rows 1..15, row 1 at the bottom.
struct EditMap {
  std::int32_t Cells[kGridColumns][kEditMapRows + 1];
};

}  // namespace zorvel
