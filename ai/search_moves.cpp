/*
 * Builds each kind's placement table at compile time from the column ranges below, then turns
 * every placement into a Move through per-rotation shape profiles and marks where each rotation's
 * run of moves begins. Tables() builds profiles and moves once, on first use. The trial helpers
 * rebuild a Move at a piece's current row to test or drop it. TrialRemoveRows clears rows full in
 * rows 1..20 by closing up every column's masks.
 */
#include "ai/search_moves.h"

#include "base/assert.h"

namespace zorvel {

namespace {

// Reference-column ranges per kind and rotation; an empty range (first > last) is not tried.
struct ColumnRange {
  std::int32_t First;
  std::int32_t Last;
};

// Indexed [kind 1..7][rotation 1..4]; the zeroed row 0 and rotation 0 entries, {0, 0}, are never
// read, as every loop and InPlacementTable start at 1.
constexpr ColumnRange kRanges[8][5] = {
    {},                                     // no kind
    {{}, {1, 8}, {0, 8}, {1, 0}, {1, 0}},   // Z
    {{}, {1, 8}, {0, 8}, {1, 8}, {1, 9}},   // J
    {{}, {1, 8}, {0, 8}, {1, 0}, {1, 0}},   // S
    {{}, {1, 8}, {0, 8}, {1, 8}, {1, 9}},   // T
    {{}, {0, 8}, {1, 0}, {1, 0}, {1, 0}},   // O
    {{}, {1, 7}, {-1, 8}, {1, 0}, {1, 0}},  // I
    {{}, {1, 8}, {0, 8}, {1, 8}, {1, 9}},   // L
};

struct PlacementTables {
  PlacementList Lists[8];  // [kind 1..7]; [0], empty, stands for any value that is no kind
};

constexpr PlacementTables BuildPlacementTables() {
  PlacementTables tables{};
  for (std::int32_t kind = 1; kind <= 7; ++kind) {
    PlacementList& list = tables.Lists[kind];
    for (std::int32_t rotation = 1; rotation <= 4; ++rotation) {
      for (std::int32_t column = kRanges[kind][rotation].First; column <= kRanges[kind][rotation].Last;
           ++column) {
        // Items is filled from index 1, so a kind's placements sit in Items[1..Count]; Z's
        // rotation 1, columns 1..8, adds eight of them.
        list.Items[++list.Count] = Placement{rotation, column};
      }
    }
  }
  return tables;
}

constexpr PlacementTables kPlacementTables = BuildPlacementTables();

struct SearchTables {
  ShapeProfile Profiles[8][5];
  MoveList Moves[8];  // [kind 1..7]; [0], empty, stands for any value that is no kind
};

ShapeProfile BuildProfile(std::int32_t kind, std::int32_t rotation) {
  ShapeProfile profile{};
  const ShapeCellSet& cells = ShapeCells(kind, rotation);
  for (std::int32_t dc = 0; dc <= 3; ++dc) {
    // The start value 1 marks a column with no cell found; only a cell with Dr below 1 lowers it,
    // and a column left at 1 gets no ShapeColumn.
    std::int32_t bottom = 1;
    for (const CellOffset& cell : cells.Cells) {
      if (cell.Dc == dc) bottom = std::min(bottom, cell.Dr);
    }
    if (bottom == 1) continue;
    ShapeColumn& column = profile.Columns[profile.Count++];
    column.Dc = dc;
    column.Bottom = bottom;
    for (const CellOffset& cell : cells.Cells) {
      // Bits count up from the column's bottom cell: cells at Dr -1 and 0 with bottom -1 give mask
      // 0b11.
      if (cell.Dc == dc) column.Mask |= 1u << (cell.Dr - bottom);
    }
  }
  return profile;
}

SearchTables BuildSearchTables() {
  SearchTables tables{};
  for (std::int32_t kind = 1; kind <= 7; ++kind) {
    for (std::int32_t rotation = 1; rotation <= 4; ++rotation) {
      tables.Profiles[kind][rotation] = BuildProfile(kind, rotation);
    }
    const PlacementList& placements = kPlacementTables.Lists[kind];
    MoveList& moves = tables.Moves[kind];
    moves.Count = placements.Count;
    for (std::int32_t i = 0; i < placements.Count; ++i) {
      const Placement& p = placements.Items[i + 1];
      moves.Items[i] = MakeMove(tables.Profiles[kind][p.Rotation], p.Column, StartRow(kind, p.Rotation),
                                RotationParity(p.Rotation));
      // Items is 1-based, so Items[i] is the placement before Items[i + 1]; a new group opens at
      // each change of rotation, at most four since placements come rotation by rotation.
      if (i == 0 || p.Rotation != placements.Items[i].Rotation) moves.Groups[moves.GroupCount++].First = i;
      ++moves.Groups[moves.GroupCount - 1].Count;
    }
  }
  return tables;
}

const SearchTables& Tables() {
  // A function-local static, built once on the first call; C++ makes that initialization
  // thread-safe.
  static const SearchTables tables = BuildSearchTables();
  return tables;
}

// Removes the rows in `full` (rows 1..20) from one column mask: the rows above close up, and
// the top rows that nothing moves into come in clear.
std::uint32_t CloseUp(std::uint32_t mask, std::uint32_t full) {
  for (std::uint32_t rows = full; rows != 0;) {
    // Rows go highest first so that closing one up never moves a full row still waiting below it.
    // With row 3 full (bit 2), keep holds bits 0..1, bits 3 and up shift down by one and bit 2 is
    // gone.
    const std::int32_t bit = static_cast<std::int32_t>(std::bit_width(rows)) - 1;  // highest first
    rows &= ~(1u << bit);
    const std::uint32_t keep = LowBits(bit);
    mask = (mask & keep) | ((mask >> 1) & ~keep);
  }
  return mask;
}

}  // namespace

const PlacementList& PlacementTable(std::int32_t kind) {
  return kPlacementTables.Lists[kind >= 1 && kind <= 7 ? kind : 0];
}

bool InPlacementTable(std::int32_t kind, std::int32_t rotation, std::int32_t column) {
  return kind >= 1 && kind <= 7 && rotation >= 1 && rotation <= 4 &&
         column >= kRanges[kind][rotation].First && column <= kRanges[kind][rotation].Last;
}

Move MakeMove(const ShapeProfile& shape, std::int32_t column, std::int32_t startRow, std::int32_t parity) {
  Move m{};
  m.Count = shape.Count;
  for (std::int32_t i = 0; i < shape.Count; ++i) {
    const ShapeColumn& sc = shape.Columns[i];
    // Top is Bottom plus the mask's bit width less one: mask 0b111 at bottom -1 gives top 1. Start
    // places the mask with bit 0 at row startRow + Bottom.
    m.Columns[i] = MoveColumn{column + sc.Dc, sc.Bottom,
                              sc.Bottom + static_cast<std::int32_t>(std::bit_width(sc.Mask)) - 1, sc.Mask,
                              sc.Mask << (startRow + sc.Bottom - 1)};
  }
  m.StartRow = startRow;
  m.Parity = parity;
  // The columns come in increasing Dc, as BuildProfile walks dc from 0 to 3, so the first and last
  // are the piece's leftmost and rightmost.
  m.First = m.Columns[0].Column;
  m.Last = m.Columns[shape.Count - 1].Column;
  return m;
}

const ShapeProfile& ProfileOf(std::int32_t kind, std::int32_t rotation) {
  return Tables().Profiles[kind][rotation];
}

const MoveList& MovesOf(std::int32_t kind) {
  return Tables().Moves[kind >= 1 && kind <= 7 ? kind : 0];
}

Move PlacementMove(std::int32_t kind, std::int32_t rotation, std::int32_t column) {
  ZORVEL_ASSERT(InPlacementTable(kind, rotation, column));
  return MakeMove(ProfileOf(kind, rotation), column, StartRow(kind, rotation), RotationParity(rotation));
}

bool TrialCollides(const SearchBoard& board, const TrialPiece& piece) {
  ZORVEL_ASSERT(InPlacementTable(piece.Kind, piece.Rotation, piece.Column));
  // The piece's current Row stands in for the start row; parity 0 is passed as neither Collides
  // nor Drop reads it.
  return Collides(board, MakeMove(ProfileOf(piece.Kind, piece.Rotation), piece.Column, piece.Row, 0));
}

void TrialDrop(SearchBoard& board, TrialPiece& piece) {
  ZORVEL_ASSERT(InPlacementTable(piece.Kind, piece.Rotation, piece.Column));
  piece.Row = Drop(board, MakeMove(ProfileOf(piece.Kind, piece.Rotation), piece.Column, piece.Row, 0));
}

std::int32_t TrialRemoveRows(SearchBoard& board) {
  std::uint32_t full = kPlayRowsMask;
  for (std::int32_t c = 1; c <= kColumns; ++c) full &= board.Occupied[c];
  if (full == 0) return 0;
  const std::int32_t removed = std::popcount(full);
  // Every row above the survivors is empty, also when more than four rows go at once.
  const std::uint32_t top = kSearchRowsMask & ~LowBits(kSearchRows - removed);
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    board.Occupied[c] = CloseUp(board.Occupied[c] & ~full, full);
    // CloseUp shifts a zero into each column's top bit, which suits Occupied; `top` marks those
    // vacated rows open again in Empty.
    board.Empty[c] = CloseUp(board.Empty[c] | full, full) | top;
  }
  return removed;
}

}  // namespace zorvel
