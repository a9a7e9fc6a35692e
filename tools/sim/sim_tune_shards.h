// A tuning generation's games as shards: --shard K/N plays share K of them and writes their results,
// naming the state they were played from; --from closes the generation from all shards' results.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sim/sim_tune_search.h"

namespace zorvel::sim {

// Writes the results of `tasks` of the next generation whole to `path`; false with the reason in
// `error` when the file cannot be written, and nothing is left then.
bool WriteShard(const std::string& path, const TuneSettings& settings, const TuneState& state,
                std::int32_t index, std::int32_t count, const std::vector<std::int64_t>& tasks,
                const std::vector<GameResult>& results, std::string& error);

// Every task's result of the next generation, in order, from the shards' files. Results of another
// state, a task given twice or missing, and a line out of range throw InputError in one line.
std::vector<GameResult> ReadShards(const std::vector<std::string>& paths, const TuneSettings& settings,
                                   const TuneState& state);

}  // namespace zorvel::sim
