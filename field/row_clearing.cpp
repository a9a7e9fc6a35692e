#include "field/row_clearing.h"

namespace zorvel {

std::int32_t MarkFullRows(Playfield& field, RowMarks& marks) {
  std::int32_t marked = 0;
  for (std::int32_t r = 1; r <= kRows; ++r) {
    std::int32_t occupied = 0;
    for (std::int32_t c = 1; c <= kColumns; ++c) {
      if (IsOccupied(field.Cells[c][r])) ++occupied;
    }
    marks.Rows[r] = occupied == kColumns ? 1 : 0;
    if (marks.Rows[r] == 1) {
      for (std::int32_t c = 1; c <= kColumns; ++c) field.Cells[c][r] += kHighlight;
      ++marked;
    }
  }
  return marked;
}

void RemoveMarkedRows(Playfield& field, const RowMarks& marks, ClearCounts& clears) {
  std::int32_t removed = 0;
  for (std::int32_t r = 1; r <= kRows; ++r) {
    if (marks.Rows[r] != 1) continue;
    for (std::int32_t c = 1; c <= kColumns; ++c) field.Cells[c][r] = kEmptyCell;
    ++removed;
  }
  if (removed >= 1 && removed <= kCountedClears) clears.Counts[removed] += 1;

  // Rows only move down and the loop goes up, so every source row is read before it is written.
  std::int32_t fallDistance = 0;
  for (std::int32_t r = 2; r < kGridRows; ++r) {
    if (r - 1 <= kRows && marks.Rows[r - 1] == 1) ++fallDistance;
    if (fallDistance == 0) continue;
    for (std::int32_t c = 1; c <= kColumns; ++c) field.Cells[c][r - fallDistance] = field.Cells[c][r];
  }
  // Whatever no surviving row moved into is empty, also when more than four rows went at once.
  for (std::int32_t r = kGridRows - removed; r < kGridRows; ++r) {
    for (std::int32_t c = 1; c <= kColumns; ++c) field.Cells[c][r] = kEmptyCell;
  }
}

std::int32_t MarkedRowCount(const RowMarks& marks) {
  std::int32_t count = 0;
  for (std::int32_t r = 1; r <= kRows; ++r) count += marks.Rows[r] == 1 ? 1 : 0;
  return count;
}

}  // namespace zorvel
