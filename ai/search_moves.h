// The placement tables as the search walks them, and trial moves on the search board's bit masks.
// Internal to ai/.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "ai/board_evaluation.h"
#include "ai/placement_search.h"
#include "ai/search_bits.h"

namespace zorvel {

// A start position of the kind's placement table.
bool InPlacementTable(std::int32_t kind, std::int32_t rotation, std::int32_t column);

// A shape seen column by column: every shape's cells in one column are contiguous, so a straight
// drop is stopped only by the cell under each column's bottom cell.
struct ShapeColumn {
  std::int32_t Dc;
  std::int32_t Bottom;  // lowest row offset of the shape's cells in this column
  std::uint32_t Mask;   // the cells of this column, bit 0 at Bottom
};

struct ShapeProfile {
  std::int32_t Count;
  ShapeColumn Columns[4];
};

// One column of a placement.
struct MoveColumn {
  std::int32_t Column;  // 1..10
  std::int32_t Bottom;  // lowest row offset of the piece's cells in this column
  std::int32_t Top;     // highest row offset
  std::uint32_t Mask;   // the cells of this column, bit 0 at Bottom
  std::uint32_t Start;  // the cells of this column at the start row
};

// One placement ready for the search: the piece's columns left to right, at their board columns.
struct Move {
  std::int32_t Count;
  MoveColumn Columns[4];
  std::int32_t StartRow;
  std::int32_t Parity;
  std::int32_t First;  // the leftmost and the rightmost column of the piece
  std::int32_t Last;
};

Move MakeMove(const ShapeProfile& shape, std::int32_t column, std::int32_t startRow, std::int32_t parity);

// The placements of one rotation: the same piece at neighbouring columns, Items[First..First +
// Count - 1] left to right.
struct MoveGroup {
  std::int32_t First;
  std::int32_t Count;
};

struct MoveList {
  std::int32_t Count;
  Move Items[kMaxPlacements];
  std::int32_t GroupCount;
  MoveGroup Groups[4];
};

const ShapeProfile& ProfileOf(std::int32_t kind, std::int32_t rotation);

// The moves of a kind in enumeration order; none for a value that is no kind.
const MoveList& MovesOf(std::int32_t kind);

// The move of a placement of the kind's table, at its start row.
Move PlacementMove(std::int32_t kind, std::int32_t rotation, std::int32_t column);

inline bool Collides(const SearchBoard& board, const Move& m) {
  for (std::int32_t i = 0; i < m.Count; ++i) {
    if (board.Occupied[m.Columns[i].Column] & m.Columns[i].Start) return true;
  }
  return false;
}

// Drops a piece that fits at its start row and writes it; returns its resting reference row.
inline std::int32_t Drop(SearchBoard& board, const Move& m) {
  std::int32_t rest = std::numeric_limits<std::int32_t>::min();
  for (std::int32_t i = 0; i < m.Count; ++i) {
    const MoveColumn& sc = m.Columns[i];
    const std::uint32_t below = board.Occupied[sc.Column] & LowBits(m.StartRow + sc.Bottom - 1);
    rest = std::max(rest, static_cast<std::int32_t>(std::bit_width(below)) + 1 - sc.Bottom);
  }
  for (std::int32_t i = 0; i < m.Count; ++i) {
    const MoveColumn& sc = m.Columns[i];
    const std::uint32_t cells = sc.Mask << (rest + sc.Bottom - 1);
    board.Occupied[sc.Column] |= cells;
    board.Empty[sc.Column] &= ~cells;
  }
  return rest;
}

// A board after one trial placement, with its column scan and what the trial did.
struct Trial {
  SearchBoard Board;
  ColumnScan Scan;
  std::int32_t Row;
  std::int32_t Removed;
};

// Drops a piece that fits onto a copy of the parent. Without removed rows only the piece's
// columns need a new scan.
inline void RunTrial(const SearchBoard& parent, const ColumnScan& parentScan, const Move& m, Trial& trial) {
  trial.Board = parent;
  trial.Row = Drop(trial.Board, m);
  trial.Removed = TrialRemoveRows(trial.Board);
  if (trial.Removed != 0) {
    trial.Scan = ScanColumns(trial.Board);
    return;
  }
  trial.Scan = parentScan;
  RescanColumns(trial.Scan, trial.Board, m.First, m.Last);
}

// The reference row where a piece comes to rest when it lands on top of its columns' heights.
[[gnu::always_inline]] inline std::int32_t RestOnHeights(const std::int32_t* h, const Move& m) {
  std::int32_t rest = std::numeric_limits<std::int32_t>::min();
  for (std::int32_t i = 0; i < m.Count; ++i) {
    const MoveColumn& sc = m.Columns[i];
    rest = std::max(rest, h[sc.Column] + 1 - sc.Bottom);
  }
  return rest;
}

// The column's new height with the piece's cells from row `bottom` up.
[[gnu::always_inline]] inline std::int32_t TopRow(const MoveColumn& sc, std::int32_t bottom) {
  return std::min(bottom + sc.Top - sc.Bottom, kRows);
}

}  // namespace zorvel
