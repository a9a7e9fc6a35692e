// TEST ORACLE: follows the rules step by step on a full grid of cell codes.
#include "ai/reference/reference_ai.h"

#include <cmath>
#include <cstdlib>

#include "field/piece_queue.h"
#include "flow/game.h"

namespace zorvel::reference {

namespace {

// Codes 1..8 are occupied and only 0 is empty; any other code is neither, so it neither blocks a
// piece nor counts as a hole.
bool Occupied(std::int32_t code) {
  return code >= 1 && code <= 8;
}
bool Empty(std::int32_t code) {
  return code == 0;
}
std::int32_t Min(std::int32_t a, std::int32_t b) {
  return a < b ? a : b;
}
std::int32_t Max(std::int32_t a, std::int32_t b) {
  return a > b ? a : b;
}

bool RotationTried(std::int32_t kind, std::int32_t rotation) {
  if (kind == kO) return rotation == 1;
  if (kind == kZ || kind == kS || kind == kI) return rotation <= 2;
  return true;
}

std::int32_t StartRow(std::int32_t kind, std::int32_t rotation) {
  return kind == kI && rotation == 1 ? 21 : 20;
}

std::int32_t RotationParity(std::int32_t rotation) {
  return rotation == 1 || rotation == 3 ? 1 : 0;
}

// Scores a placement whose start position overlaps an occupied cell.
constexpr std::int32_t kCollisionScore = 100000;

// Boards and score arrays are indexed from 1: Snapshots[0] and element 0 of each array are unused,
// and 35 slots hold placement numbers 1..34.
struct Scratch {
  SearchBoard Board;
  SearchBoard Snapshots[3];  // slots 1 and 2
  std::int32_t NextScores[35];
  std::int32_t AfterNextScores[35];
};

// Reads scores[1..count]; an empty list scores as if nothing fitted.
std::int32_t Smallest(const std::int32_t* scores, std::int32_t count) {
  if (count == 0) return kCollisionScore;  // nothing to place: as if nothing fitted
  std::int32_t smallest = scores[1];
  for (std::int32_t i = 2; i <= count; ++i) smallest = Min(smallest, scores[i]);
  return smallest;
}

}  // namespace

const EvaluationWeights kLiteralWeights{
    .Hole = 900,
    .TopHoleCover = 200,
    .TopHoleCoverCap = 5,
    .CrowdedOccupied = 126,
    .BuriedEmpty = 300,
    .BuriedEmptyFree = 3,
    .HoleRun = 500,
    .SameHoleRuns = 100,
    .ExtraHoleRun = 600,
    .SecondWellDepth = 800,
    .ExtraWell = 500,
    .FreeWells = 2,
    .CrowdedWell = 900,
    .InnerWell = 500,
    .SpreadFrom = 4,
    .Spread = 10,
    .SpreadOffset = 20,
    .SteepSpreadFrom = 5,
    .SteepSpread = 200,
    .Roughness = 10,
    .LandingRow = 80,
    .HighFrom = 13,
    .High = 100,
    .ClearBonus = 10,
    .EdgeHeight = 400,
    .BareEdges = 300,
    .QuietScore = 1000,
    .FirstClear = 100,
    .FourRowClear = 50000,
    .HoleClear = 20,
    .HoleClearBusy = 3,
    .HoleClearBusyFrom = 63,
    .HoleClearFull = 2,
    .HoleClearFullFrom = 81,
    .HoleClearFullBase = 61,
    .FullClearFrom = 100,
    .FullClearBase = 50,
    .FullClearRows = 2,
    .DeepWellClear = 30,
    .DeepWellFrom = 3,
    .InnerWellClear2 = 5,
    .InnerWellClear3 = 15,
    .InnerWellClearHeight = 6,
};

// Keeps a column from -3..10 only when every cell of the shape lands in columns 1..10; order is
// rotation ascending, then column left to right, numbered from 1. A value that is no kind gives
// Count 0.
PlacementList PlacementTable(std::int32_t kind) {
  PlacementList list{};
  if (kind < 1 || kind > 7) return list;
  for (std::int32_t rotation = 1; rotation <= 4; ++rotation) {
    if (!RotationTried(kind, rotation)) continue;
    for (std::int32_t column = -3; column <= 10; ++column) {
      bool inside = true;
      for (const CellOffset& cell : ShapeCells(kind, rotation).Cells) {
        if (column + cell.Dc < 1 || column + cell.Dc > 10) inside = false;
      }
      if (inside) list.Items[++list.Count] = Placement{rotation, column};
    }
  }
  return list;
}

// Row and column 0 stay at code 0, and codes are copied as they are, odd ones included.
SearchBoard CopyPlayfield(const Playfield& field) {
  SearchBoard board{};
  for (std::int32_t c = 1; c <= 10; ++c) {
    for (std::int32_t r = 1; r <= 24; ++r) board.Cells[c][r] = field.Cells[c][r];
  }
  return board;
}

// A column's height is its highest occupied row in 1..20, 0 when none; cells in rows 21..24 are
// not counted.
BoardFeatures ComputeFeatures(const SearchBoard& board, std::int32_t rowsRemoved,
                              const EvaluationWeights& w) {
  const auto& cell = board.Cells;
  BoardFeatures f{};
  std::int32_t* h = f.Heights;

  // Heights and occupied cells.
  for (std::int32_t c = 1; c <= 10; ++c) {
    for (std::int32_t r = 1; r <= 20; ++r) {
      if (Occupied(cell[c][r])) {
        ++f.OccupiedCount;
        h[c] = r;
      }
    }
  }

  // Wells.
  bool well[11] = {};
  // An inner column is a well when both neighbours stand at least three rows higher; an edge
  // column needs only its one neighbour.
  well[1] = h[2] - h[1] >= 3;
  for (std::int32_t c = 2; c <= 9; ++c) well[c] = h[c - 1] - h[c] >= 3 && h[c + 1] - h[c] >= 3;
  well[10] = h[9] - h[10] >= 3;
  for (std::int32_t c = 1; c <= 10; ++c) {
    f.WellBottom[c] = well[c] ? h[c] + 1 : 0;
    if (well[c]) ++f.WellCount;
    if (well[c] && c >= 2 && c <= 9) f.InnerWell = 1;
  }
  // Well depth measured to the lower neighbour; depthHigh below uses the higher one.
  auto depthLow = [&](std::int32_t c) {
    if (c == 1) return h[2] - h[1];
    if (c == 10) return h[9] - h[10];
    return Min(h[c - 1], h[c + 1]) - h[c];
  };
  auto depthHigh = [&](std::int32_t c) {
    if (c == 1) return h[2] - h[1];
    if (c == 10) return h[9] - h[10];
    return Max(h[c - 1], h[c + 1]) - h[c];
  };
  // The search for the lowest well bottom runs only when column 1 is a well; otherwise
  // LowestWellBottom is 0 and LowestWellDepth is read at column 1 as h[2] - h[1], which can be
  // zero or negative.
  std::int32_t lowestColumn = 1;
  if (well[1]) {
    f.LowestWellBottom = f.WellBottom[1];
    for (std::int32_t c = 2; c <= 10; ++c) {
      if (well[c] && f.WellBottom[c] < f.LowestWellBottom) {
        f.LowestWellBottom = f.WellBottom[c];
        lowestColumn = c;
      }
    }
  } else {
    f.LowestWellBottom = 0;
  }
  f.LowestWellDepth = depthLow(lowestColumn);
  f.SecondWellBottom = 0;
  // The second well is the lowest-bottomed well strictly above LowestWellBottom, leftmost on ties.
  // With bottoms 3 in column 1, 3 in column 5 and 6 in column 9, it is column 9, its depth taken
  // to its higher neighbour.
  if (f.WellCount >= 2) {
    std::int32_t secondColumn = 0;
    for (std::int32_t c = 1; c <= 10; ++c) {
      if (!well[c] || f.WellBottom[c] <= f.LowestWellBottom) continue;
      if (secondColumn == 0 || f.WellBottom[c] < f.WellBottom[secondColumn]) secondColumn = c;
    }
    if (secondColumn != 0) {
      f.SecondWellBottom = f.WellBottom[secondColumn];
      f.SecondWellDepth = depthHigh(secondColumn);
    }
  }

  // Height extremes.
  f.MaxHeight = h[1];
  for (std::int32_t c = 2; c <= 10; ++c) f.MaxHeight = Max(f.MaxHeight, h[c]);
  // The spread compares the highest column with the lowest of the inner columns 2..9.
  f.MinInnerHeight = h[2];
  for (std::int32_t c = 3; c <= 9; ++c) f.MinInnerHeight = Min(f.MinInnerHeight, h[c]);
  f.HeightSpread = f.MaxHeight - f.MinInnerHeight;

  // Holes.
  std::int32_t topHoleRow[11] = {};
  std::int32_t holeCover[11] = {};
  std::int32_t buriedEmpty[11] = {};
  for (std::int32_t c = 1; c <= 10; ++c) {
    bool first = true;
    // A hole is an empty cell directly below an occupied one; empty cells further down the same
    // gap are not holes. Each scores 1 plus its rise above MinInnerHeight: with MinInnerHeight 3,
    // a hole at row 5 adds 3.
    for (std::int32_t r = 20; r >= 2; --r) {
      if (!Occupied(cell[c][r]) || !Empty(cell[c][r - 1])) continue;
      const std::int32_t hole = r - 1;
      f.HoleScore += 1;
      if (hole > f.MinInnerHeight) f.HoleScore += hole - f.MinInnerHeight;
      // Scanning from the top, the first hole found is the column's topmost: its cover is every
      // row between it and the column's top, and inner columns count all empty cells from row 1 up
      // to it.
      if (first) {
        first = false;
        topHoleRow[c] = hole;
        holeCover[c] = h[c] - hole;
        if (c >= 2 && c <= 9) {
          for (std::int32_t i = 1; i <= hole; ++i) buriedEmpty[c] += Empty(cell[c][i]) ? 1 : 0;
        }
      } else {
        for (std::int32_t i = r + 1; i <= 20; ++i) holeCover[c] += Occupied(cell[c][i]) ? 1 : 0;
      }
    }
  }
  std::int32_t topColumn = 0;
  for (std::int32_t c = 1; c <= 10; ++c) {
    // Strict comparison: the leftmost column wins when top holes share a row.
    if (topHoleRow[c] > 0 && (topColumn == 0 || topHoleRow[c] > topHoleRow[topColumn])) topColumn = c;
  }
  f.TopHoleCover = topColumn == 0 ? 0 : holeCover[topColumn];
  for (std::int32_t c = 1; c <= 10; ++c) f.MaxBuriedEmpty = Max(f.MaxBuriedEmpty, buriedEmpty[c]);

  // Hole runs.
  for (std::int32_t i = 1; i <= 19; ++i) {
    std::int32_t n = 0;
    for (std::int32_t c = 1; c <= 10; ++c) {
      const bool covered = Empty(cell[c][i]) && h[c] > i;
      if (covered && (c == 1 || h[c - 1] <= i || cell[c - 1][i] != 0)) ++n;
    }
    f.HoleRuns += n;
    if (n > 1) f.ExtraHoleRuns += n - 1;
  }

  // Surface.
  std::int32_t steps[14] = {};
  // A step touching a well counts as flat; steps[10..13] stay zero so the lookahead at j + 4 stays
  // in bounds.
  for (std::int32_t j = 1; j <= 9; ++j) steps[j] = well[j] || well[j + 1] ? 0 : h[j + 1] - h[j];
  for (std::int32_t j = 1; j <= 9; ++j) {
    // Each rise above two rows adds its excess, two steep steps in a row add 1, a drop then a rise
    // adds 1, and five rises in a row from columns 1..5 add 1.
    if (steps[j] > 2) f.SurfaceRoughness += steps[j] - 2;
    if (std::abs(steps[j]) > 1 && std::abs(steps[j + 1]) > 1) f.SurfaceRoughness += 1;
    if (steps[j] < -1 && steps[j + 1] > 1) f.SurfaceRoughness += 1;
    if (j <= 5 && steps[j] > 0 && steps[j + 1] > 0 && steps[j + 2] > 0 && steps[j + 3] > 0 &&
        steps[j + 4] > 0) {
      f.SurfaceRoughness += 1;
    }
  }

  // Clear bonus.
  const std::int32_t n = rowsRemoved;
  if (n == 4) {
    f.ClearBonus = w.FourRowClear;
  } else {
    f.ClearBonus = 0;
    // c counts the cells before the clear: those left plus ten per removed row. With the literal
    // weights, holes, two rows removed and 50 cells left, c is 70 and the bonus is 20·2 + 3·2 =
    // 46.
    const std::int32_t c = f.OccupiedCount + 10 * n;
    if (f.HoleScore > 0) {
      f.ClearBonus = w.HoleClear * n;
      if (c > w.HoleClearBusyFrom && n > 0) f.ClearBonus += w.HoleClearBusy * n;
      if (c > w.HoleClearFullFrom && n > 1) f.ClearBonus += w.HoleClearFull * n * (c - w.HoleClearFullBase);
    }
    if (c > w.FullClearFrom && n > 0) f.ClearBonus += (c - w.FullClearBase) * (n + w.FullClearRows);
    if (f.HoleScore == 0 && f.LowestWellDepth > w.DeepWellFrom && f.MinInnerHeight > w.DeepWellFrom) {
      f.ClearBonus += w.DeepWellClear;
    }
    if (f.InnerWell == 1) {
      // Scaled by the highest column, but never by less than InnerWellClearHeight.
      if (n == 2) f.ClearBonus += w.InnerWellClear2 * Max(f.MaxHeight, w.InnerWellClearHeight);
      if (n == 3) f.ClearBonus += w.InnerWellClear3 * Max(f.MaxHeight, w.InnerWellClearHeight);
    }
  }
  return f;
}

std::int32_t EvaluateBoard(const BoardFeatures& f, const EvaluationContext& x, const EvaluationWeights& w) {
  std::int32_t s = 0;
  // Lower is better: each term adds its weighted penalty and the clear bonus is subtracted.
  s += w.Hole * f.HoleScore;  // 1
  if (f.TopHoleCover > 0 && f.OccupiedCount < w.CrowdedOccupied) {
    s += w.TopHoleCover * (Min(f.TopHoleCover, w.TopHoleCoverCap) - 1);  // 2
  }
  if (f.TopHoleCover > 0 && f.MaxBuriedEmpty > w.BuriedEmptyFree) {
    s += w.BuriedEmpty * (f.MaxBuriedEmpty - w.BuriedEmptyFree);  // 3
  }
  // Runs cost only when the placement raised their count above the board before it; an unchanged
  // count with holes costs SameHoleRuns instead.
  if (x.HoleRunsBefore < f.HoleRuns) s += w.HoleRun * f.HoleRuns;                                     // 4
  if (x.HoleRunsBefore == f.HoleRuns && f.HoleScore > 0) s += w.SameHoleRuns;                         // 5
  if (f.ExtraHoleRuns > 0) s += w.ExtraHoleRun * f.ExtraHoleRuns;                                     // 6
  if (f.SecondWellBottom != 0) s += w.SecondWellDepth * f.SecondWellDepth;                            // 7
  if (f.WellCount > w.FreeWells) s += w.ExtraWell * (f.WellCount - w.FreeWells);                      // 8
  if (f.OccupiedCount > w.CrowdedOccupied && f.WellCount > 0) s += w.CrowdedWell;                     // 9
  if (f.InnerWell == 1) s += w.InnerWell;                                                             // 10
  if (f.HeightSpread > w.SpreadFrom) s += w.Spread * f.HeightSpread - w.SpreadOffset;                 // 11
  if (f.HeightSpread > w.SteepSpreadFrom) s += w.SteepSpread * (f.HeightSpread - w.SteepSpreadFrom);  // 12
  s += w.Roughness * f.SurfaceRoughness + w.LandingRow * x.FirstLandingRow;                           // 13
  if (f.MaxHeight > w.HighFrom) {                                                                     // 14
    // The excess height squared through double and truncated back to an integer.
    s += w.High * static_cast<std::int32_t>(std::pow(static_cast<double>(f.MaxHeight - w.HighFrom), 2.0));
  }
  s -= w.ClearBonus * f.ClearBonus;  // 15
  // Boards with any hole skip the edge and first-clear terms.
  if (f.HoleScore != 0) return s;
  if (f.Heights[1] > 0 && f.Heights[10] > 0) s += w.EdgeHeight * Min(f.Heights[1], f.Heights[10]);  // 16
  if (f.Heights[1] + f.Heights[10] == 0) s += w.BareEdges;                                          // 17
  // A first placement that removed rows, on a quiet hole-free board with no inner well, costs
  // FirstClear times rows removed plus one.
  if (s < w.QuietScore && x.FirstRowsRemoved > 0 && f.InnerWell == 0) {
    s += w.FirstClear * x.FirstRowsRemoved + w.FirstClear;  // 18
  }
  return s;
}

bool TrialCollides(const SearchBoard& board, const TrialPiece& piece) {
  for (const CellOffset& o : ShapeCells(piece.Kind, piece.Rotation).Cells) {
    // No bound test: the start position must keep every cell inside the grid.
    if (Occupied(board.Cells[piece.Column + o.Dc][piece.Row + o.Dr])) return true;
  }
  return false;
}

void TrialDrop(SearchBoard& board, TrialPiece& piece) {
  const ShapeCellSet& shape = ShapeCells(piece.Kind, piece.Rotation);
  // Moves down one row while every cell stays at row 1 or above and off occupied cells; odd codes
  // do not stop it and are overwritten by the kind.
  for (;;) {
    const std::int32_t row = piece.Row - 1;
    bool blocked = false;
    for (const CellOffset& o : shape.Cells) {
      const std::int32_t r = row + o.Dr;
      if (r < 1 || Occupied(board.Cells[piece.Column + o.Dc][r])) blocked = true;
    }
    if (blocked) break;
    piece.Row = row;
  }
  for (const CellOffset& o : shape.Cells) board.Cells[piece.Column + o.Dc][piece.Row + o.Dr] = piece.Kind;
}

std::int32_t TrialRemoveRows(SearchBoard& board) {
  bool marked[25] = {};
  std::int32_t count = 0;
  for (std::int32_t r = 1; r <= 20; ++r) {
    bool full = true;
    for (std::int32_t c = 1; c <= 10; ++c) full = full && Occupied(board.Cells[c][r]);
    if (!full) continue;
    for (std::int32_t c = 1; c <= 10; ++c) board.Cells[c][r] = 0;
    marked[r] = true;
    ++count;
  }
  // Rows move up-to-down in rising order, so each destination has already been read. With rows 2
  // and 4 full, row 3 goes to 2, row 5 to 3, row 24 to 22; rows 21..24 can fall into play.
  for (std::int32_t r = 2; r <= 24; ++r) {
    std::int32_t below = 0;
    for (std::int32_t i = 1; i < r; ++i) below += marked[i] ? 1 : 0;
    for (std::int32_t c = 1; c <= 10; ++c) board.Cells[c][r - below] = board.Cells[c][r];
  }
  // The rows nothing moved into are empty, as the game's own row removal leaves them.
  for (std::int32_t r = 25 - count; r <= 24; ++r) {
    for (std::int32_t c = 1; c <= 10; ++c) board.Cells[c][r] = 0;
  }
  return count;
}

// v holds only the placement's own level: the board terms come from the deepest evaluated board.
// Rotations 1 and 3 level one lower, which breaks ties between otherwise equal placements. With
// parity 1, weight 10 and a clear bonus of 30, v is -301.
std::int32_t ScorePlacement(const Game& game, std::int32_t rotation, std::int32_t column,
                            const EvaluationWeights& w) {
  Scratch s{};
  const std::int32_t kind = game.Piece.Kind;
  const std::int32_t nextKind = game.Queue.Slots[1];
  const std::int32_t afterNextKind = KindAfterNext(game.Queue);
  const std::int32_t lookAhead = game.InForce.LookAhead;
  const std::int32_t parity = RotationParity(rotation);

  s.Board = CopyPlayfield(game.Field);  // 1
  EvaluationContext context{};
  context.HoleRunsBefore = ComputeFeatures(s.Board, 0, w).HoleRuns;      // 2
  TrialPiece current{kind, rotation, column, StartRow(kind, rotation)};  // 3
  if (TrialCollides(s.Board, current)) return kCollisionScore;
  TrialDrop(s.Board, current);  // 4
  context.FirstLandingRow = current.Row;
  context.FirstRowsRemoved = TrialRemoveRows(s.Board);
  const BoardFeatures first = ComputeFeatures(s.Board, context.FirstRowsRemoved, w);  // 5
  const std::int32_t v = -parity - w.ClearBonus * first.ClearBonus;
  // A level below -50000 is a four-row clear and ends the search; the extra -1 keeps it below an
  // equal-level result of a look-ahead.
  if (v < -50000) return v - 1;  // 6
  s.Snapshots[1] = s.Board;      // 7

  const PlacementList nextList = PlacementTable(nextKind);  // 8
  const PlacementList afterList = PlacementTable(afterNextKind);
  // Each next placement restarts from the board after the current piece; a colliding one scores
  // kCollisionScore, as does a next kind with no placements.
  for (std::int32_t j = 1; j <= nextList.Count; ++j) {
    s.Board = s.Snapshots[1];
    TrialPiece next{nextKind, nextList.Items[j].Rotation, nextList.Items[j].Column,
                    StartRow(nextKind, nextList.Items[j].Rotation)};
    if (TrialCollides(s.Board, next)) {
      s.NextScores[j] = kCollisionScore;
      continue;
    }
    TrialDrop(s.Board, next);
    const std::int32_t removed = TrialRemoveRows(s.Board);
    const BoardFeatures features = ComputeFeatures(s.Board, removed, w);
    if (lookAhead != 2) {  // any other value looks one piece ahead
      s.NextScores[j] = reference::EvaluateBoard(features, context, w);
      continue;
    }
    const std::int32_t level = -parity - w.ClearBonus * features.ClearBonus;
    if (level < -50000) {
      s.NextScores[j] = level - 1;
      continue;
    }
    s.Snapshots[2] = s.Board;
    for (std::int32_t t = 1; t <= afterList.Count; ++t) {
      s.Board = s.Snapshots[2];
      TrialPiece after{afterNextKind, afterList.Items[t].Rotation, afterList.Items[t].Column,
                       StartRow(afterNextKind, afterList.Items[t].Rotation)};
      if (TrialCollides(s.Board, after)) {
        s.AfterNextScores[t] = kCollisionScore;
        continue;
      }
      TrialDrop(s.Board, after);
      const std::int32_t afterRemoved = TrialRemoveRows(s.Board);
      s.AfterNextScores[t] = reference::EvaluateBoard(ComputeFeatures(s.Board, afterRemoved, w), context, w);
    }
    // Two-piece look-ahead: the next piece's level plus the best board the piece after it can
    // reach.
    s.NextScores[j] = level + Smallest(s.AfterNextScores, afterList.Count);
  }
  return v + Smallest(s.NextScores, nextList.Count);  // 9
}

// Every placement is scored, colliding ones included; the choice takes the lowest score among
// start positions that fit, first on ties. When none fits, placement 1 is chosen if the kind has
// any, else Chosen stays 0.
AiDecision DecidePlacement(const Game& game, const EvaluationWeights& w) {
  AiDecision decision{};
  const std::int32_t kind = game.Piece.Kind;
  const PlacementList list = PlacementTable(kind);
  decision.Count = list.Count;
  const SearchBoard board = CopyPlayfield(game.Field);
  for (std::int32_t i = 1; i <= list.Count; ++i) {
    decision.Scores[i] = ScorePlacement(game, list.Items[i].Rotation, list.Items[i].Column, w);
  }
  for (std::int32_t i = 1; i <= list.Count; ++i) {
    const TrialPiece start{kind, list.Items[i].Rotation, list.Items[i].Column,
                           StartRow(kind, list.Items[i].Rotation)};
    if (TrialCollides(board, start)) continue;
    if (decision.Chosen == 0 || decision.Scores[i] < decision.Scores[decision.Chosen]) decision.Chosen = i;
  }
  if (decision.Chosen == 0 && list.Count > 0) decision.Chosen = 1;
  return decision;
}

}  // namespace zorvel::reference
