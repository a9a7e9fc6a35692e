// What the simulator states about the traces it writes, and the checks of traces that must come
// from one run (merge) or play the same games (compare).
#pragma once

#include <string>

#include "record/record_io.h"
#include "tools/sim/sim_play.h"

namespace zorvel::sim {

// "zorvel-sim <version>".
const char* ProgramName();

// The run line of a trace of `config`'s games.
RunRecord RunOf(const PlayConfig& config);

// Writes `config`'s run line; false on a write error (errno tells why).
bool WriteRunLine(RecordWriter& writer, const PlayConfig& config);

// The first difference between two run lines apart from the shard index ("seed 7 and 8"), or ""
// when the traces are shards of one run.
std::string RunDifference(const RunRecord& a, const RunRecord& b);

// The first difference between two games' start lines that makes them other games: the seed or the
// starting layout or the position a continued game starts from; "" when both play the same game.
std::string StartDifference(const StartRecord& a, const StartRecord& b);

// Why `game` of the trace at `path` cannot count as played from its start, or "" when it can. A
// game continued from another's position did not play its first pieces, perhaps under other
// settings or weights: its survival and course would count them as its own.
std::string ContinuedGameError(const std::string& path, const RecordGame& game);

// What makes a trace partial once `reader` has read its `complete` games, or "": the reader's
// error for a trace cut off, and fewer complete games than its run line states for its shard.
std::string PartialNote(const RecordGameReader& reader, std::size_t complete);

}  // namespace zorvel::sim
