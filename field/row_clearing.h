// Full-row marking and removal.
#pragma once

#include <cstdint>

namespace zorvel {

struct Game;

struct RowMarks {
  std::int32_t Rows[21];  // 1..20: 1 when the row is full and awaits removal
};

struct ClearCounts {
  std::int32_t Counts[5];  // 1..4: how often that many rows were removed at once
};

// Highlights the full rows; with none, sets PhaseTimer to 1 so the clear phase ends at once.
void MarkFullRows(Game& game);

// Removes the marked rows, counts the clear and closes up the rows above.
void RemoveMarkedRows(Game& game);

// The number of rows currently marked.
std::int32_t MarkedRowCount(const RowMarks& marks);

}  // namespace zorvel
