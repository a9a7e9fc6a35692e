/*
 * Builds the run line a trace states about the program and its settings, and compares the run and
 * start lines of traces that must come from one run or play the same games. RunOf copies the
 * settings into fixed-size text and number fields, and WriteRunLine formats that record and writes
 * it. The Difference functions check fields in a fixed order and return the first mismatch as a
 * short phrase, or "" when there is none. PartialNote joins a reader's truncation error with a
 * shortfall of complete games against the count the run line states for its shard.
 */
#include "tools/sim/sim_run.h"

#include <cstdio>
#include <cstring>

#include "tools/sim/sim_weights.h"

#ifndef ZORVEL_VERSION
// Used when the build gives no version, so ProgramName yields "zorvel-sim unknown".
#define ZORVEL_VERSION "unknown"
#endif

namespace zorvel::sim {
namespace {

std::string Number(std::int64_t value) {
  return std::to_string(value);
}

}  // namespace

const char* ProgramName() {
  // The adjacent literals join at compile time into one static string, so the returned pointer
  // stays valid for the whole program.
  return "zorvel-sim " ZORVEL_VERSION;
}

RunRecord RunOf(const PlayConfig& config) {
  RunRecord run{};
  // With "%s", snprintf cuts the name to the field's size and still ends it with a terminating
  // zero.
  std::snprintf(run.Program, sizeof run.Program, "%s", ProgramName());
  run.Seed = config.Seed;
  run.Games = config.Games;
  run.MaxPieces = config.MaxPieces;
  run.ShardIndex = config.ShardIndex;
  run.ShardCount = config.ShardCount;
  run.LookAhead = config.LookAhead;
  run.Garbage = config.Garbage;
  // Only the digest text of the weights is stored, so traces are compared by their digests.
  std::snprintf(run.Weights, sizeof run.Weights, "%s", WeightsDigest(config.Weights.Weights).c_str());
  return run;
}

bool WriteRunLine(RecordWriter& writer, const PlayConfig& config) {
  RecordLineBuffer line;
  return writer.Write(line, FormatRunLine(RunOf(config), line));
}

std::string RunDifference(const RunRecord& a, const RunRecord& b) {
  // The order of these checks decides which difference is reported. ShardIndex is never compared,
  // because shards of one run differ only there.
  if (std::strcmp(a.Program, b.Program) != 0)
    return std::string("made by ") + a.Program + " and by " + b.Program;
  if (a.Seed != b.Seed) return "seed " + std::to_string(a.Seed) + " and " + std::to_string(b.Seed);
  if (a.Games != b.Games) return Number(a.Games) + " and " + Number(b.Games) + " games";
  if (a.MaxPieces != b.MaxPieces) return "max-pieces " + Number(a.MaxPieces) + " and " + Number(b.MaxPieces);
  if (a.ShardCount != b.ShardCount)
    return "shards of " + Number(a.ShardCount) + " and of " + Number(b.ShardCount);
  if (a.LookAhead != b.LookAhead) return "look-ahead " + Number(a.LookAhead) + " and " + Number(b.LookAhead);
  if (a.Garbage != b.Garbage) return "garbage " + Number(a.Garbage) + " and " + Number(b.Garbage);
  if (std::strcmp(a.Weights, b.Weights) != 0)
    return std::string("weights ") + a.Weights + " and " + b.Weights;
  return "";
}

std::string StartDifference(const StartRecord& a, const StartRecord& b) {
  if (a.Seed != b.Seed) return "seed " + std::to_string(a.Seed) + " and " + std::to_string(b.Seed);
  // Rows and columns count from 1, and Cells is indexed [column][row]. The scan goes row by row,
  // so the difference reported is the one in the lowest row, then the leftmost column.
  for (std::int32_t r = 1; r <= kEditMapRows; ++r) {
    for (std::int32_t c = 1; c <= kColumns; ++c) {
      if (a.Map.Cells[c][r] != b.Map.Cells[c][r])
        return "starting layouts that differ at column " + Number(c) + ", row " + Number(r);
    }
  }
  // A game played from its own start (FromGame 0) leaves From unused, so its bytes are not
  // compared.
  const bool samePosition = a.FromGame == 0 || std::memcmp(&a.From, &b.From, sizeof a.From) == 0;
  if (a.FromGame != b.FromGame || a.FromPiece != b.FromPiece || !samePosition)
    return "games that start from other positions";
  return "";
}

std::string ContinuedGameError(const std::string& path, const RecordGame& game) {
  // A game with no start line, or with FromGame 0, counts as played from its start.
  if (!game.Start.has_value() || game.Start->FromGame == 0) return "";
  return path + ": game " + std::to_string(game.Game) + " plays on from piece " +
         std::to_string(game.Start->FromPiece) + " of game " + std::to_string(game.Start->FromGame) +
         ": only games played from their start count";
}

std::string PartialNote(const RecordGameReader& reader, std::size_t complete) {
  std::string note = reader.Truncated() ? reader.Error() : "";
  // Without a run line there is no stated count, so only the truncation error, if any, is
  // returned.
  if (!reader.Run().has_value()) return note;
  PlayConfig run;
  run.Games = reader.Run()->Games;
  run.ShardIndex = reader.Run()->ShardIndex;
  run.ShardCount = reader.Run()->ShardCount;
  // ShardGameCount reads only Games, ShardIndex and ShardCount here; the other settings keep their
  // defaults.
  const std::size_t stated = static_cast<std::size_t>(ShardGameCount(run));
  if (complete >= stated) return note;
  // A trace cut off after 3 of 5 games reads "<reader error>; 3 complete games of the 5 its run
  // line states". When the trace was not cut off, the path replaces the error and is followed by
  // ": ".
  return (note.empty() ? reader.Path() + ": " : note + "; ") + std::to_string(complete) + " complete " +
         (complete == 1 ? "game" : "games") + " of the " + std::to_string(stated) + " its run line states";
}

}  // namespace zorvel::sim
