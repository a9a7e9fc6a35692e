/*
 * Stores and reloads the game results of one tuning generation split into shards. WriteShard
 * writes a header naming the next generation and a digest of settings and state, then one line per
 * task. ReadShards accepts a file only if its header matches the current state, and places each
 * line by its task number. It rejects out-of-range, duplicate and missing tasks. Between them, the
 * separate runs' results rebuild the full task order that CloseGeneration and SetsAtTheLimit read.
 */
#include "tools/sim/sim_tune_shards.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "record/record_io.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/sim_run.h"
#include "tools/sim/sim_tune_checkpoint.h"

namespace zorvel::sim {
namespace {

using Json = nlohmann::ordered_json;

}  // namespace

bool WriteShard(const std::string& path, const TuneSettings& settings, const TuneState& state,
                std::int32_t index, std::int32_t count, const std::vector<std::int64_t>& tasks,
                const std::vector<GameResult>& results, std::string& error) {
  RecordFile file;
  if (!file.Open(path, error)) return false;
  // The header records the generation about to close and the state digest, which ReadShards checks
  // before trusting any line.
  std::string text = Json{{"tune_shard", ProgramName()},
                          {"generation", state.Generation + 1},
                          {"state", StateDigest(settings, state)},
                          {"shard", {index, count}}}
                         .dump() +
                     "\n";
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    const GameResult& r = results[i];
    // Each task's Rows is written under the key "lines", the name ReadShards reads back.
    text +=
        Json{
            {"task", tasks[i]}, {"pieces", r.Pieces}, {"lines", r.Rows}, {"topout", r.End == GameEnd::TopOut}}
            .dump() +
        "\n";
  }
  if (!file.Writer().Write(text)) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // The text is written in one piece and only then committed.
  return file.Commit(error);
}

std::vector<GameResult> ReadShards(const std::vector<std::string>& paths, const TuneSettings& settings,
                                   const TuneState& state) {
  const std::int64_t total = TaskCount(settings);
  std::vector<GameResult> results(static_cast<std::size_t>(total));
  // `seen` marks each task once, so a task in two shards and a task in none can both be caught.
  std::vector<bool> seen(static_cast<std::size_t>(total), false);
  const std::string digest = StateDigest(settings, state);
  for (const std::string& path : paths) {
    RecordReader reader;
    std::string error;
    if (!reader.Open(path, error)) throw InputError{error};
    std::string_view line;
    bool head = true;
    // This wraps WholeNumber so that its errors carry the file position of the offending line.
    const auto whole = [&reader](const Json& json, const char* key) {
      try {
        return WholeNumber(json, key);
      } catch (const InputError& e) {
        throw InputError{reader.Where() + e.Message};
      }
    };
    while (reader.Next(line)) {
      try {
        const Json json = Json::parse(line);
        // The first line of each file must be a shard header; only after it passes do the result
        // lines count.
        if (head) {
          if (!json.contains("tune_shard"))
            throw InputError{reader.Where() + "not the results of a tuning shard"};
          // A shard from another state or generation is refused even when its tasks fit, since its
          // games were played from different candidates.
          if (RequiredField<std::string>(json, "state") != digest ||
              whole(json, "generation") != state.Generation + 1)
            throw InputError{reader.Where() + "the results of another tuning state than generation " +
                             std::to_string(state.Generation + 1) + " of this one"};
          head = false;
          continue;
        }
        const std::int64_t task = whole(json, "task");
        if (task < 0 || task >= total) throw InputError{reader.Where() + "no game of this generation"};
        if (seen[static_cast<std::size_t>(task)])
          throw InputError{reader.Where() + "game " + std::to_string(task) + " is given twice"};
        seen[static_cast<std::size_t>(task)] = true;
        GameResult& r = results[static_cast<std::size_t>(task)];
        // The game number follows PlayTasks's numbering: task % Games + 1.
        r.Game = static_cast<std::int32_t>(task % settings.Games) + 1;
        const std::int64_t pieces = whole(json, "pieces");
        const std::int64_t lines = whole(json, "lines");
        r.End = RequiredField<bool>(json, "topout") ? GameEnd::TopOut : GameEnd::MaxPieces;
        // Every piece clears at most four rows.
        if (pieces < 0 || pieces > settings.MaxPieces + 1 || lines < 0 || lines > 4 * pieces)
          throw InputError{reader.Where() + "a result out of range"};
        // Only values that passed the range check get here. Example: with MaxPieces 500, a line
        // with 120 pieces may carry 0 to 480 lines.
        r.Pieces = static_cast<std::int32_t>(pieces);
        r.Rows = static_cast<std::int32_t>(lines);
      } catch (const Json::exception&) {
        throw InputError{reader.Where() + "not a line of tuning results"};
      }
    }
    if (!reader.Error().empty()) throw InputError{reader.Error()};
    // A file that ended while still expecting its header, including an empty one, is refused.
    if (head) throw InputError{path + " holds no tuning results"};
  }
  // Example message: "3 of the generation's 136 games are in none of the shards."
  const auto missing = std::count(seen.begin(), seen.end(), false);
  if (missing > 0)
    throw InputError{std::to_string(missing) + " of the generation's " + std::to_string(total) +
                     " games are in none of the shards"};
  return results;
}

}  // namespace zorvel::sim
