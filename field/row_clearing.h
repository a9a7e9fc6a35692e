// Full-row marking and removal.
#pragma once

#include <cstdint>

#include "field/playfield.h"

namespace zorvel {

struct RowMarks {
  std::int32_t Rows[kRows + 1];  // 1..20: 1 when the row is full and awaits removal
};

// Clears of 1..4 rows are counted; more at once can only come from a loaded layout.
inline constexpr std::int32_t kCountedClears = 4;

struct ClearCounts {
  std::int32_t Counts[kCountedClears + 1];  // 1..4: how often that many rows were removed at once
};

// Marks and highlights the full rows; returns how many there are.
std::int32_t MarkFullRows(Playfield& field, RowMarks& marks);

// Removes the marked rows, counts the clear and closes up the rows above.
void RemoveMarkedRows(Playfield& field, const RowMarks& marks, ClearCounts& clears);

// The number of rows currently marked.
std::int32_t MarkedRowCount(const RowMarks& marks);

}  // namespace zorvel
