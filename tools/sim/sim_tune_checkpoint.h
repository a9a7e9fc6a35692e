// Tune's checkpoint: the settings, the search's state and the history, written whole after every
// generation (--out) and read back to resume, to play or close a generation's shards, and for the
// report's learning curves.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>

#include "tools/sim/sim_options.h"
#include "tools/sim/sim_tune_search.h"

namespace zorvel::sim {

// What every generation's entry in the history holds for the report's learning curve.
inline constexpr const char* kHistoryScores[] = {"generation", "mean_score", "best_score", "elite_score"};

nlohmann::ordered_json SettingsJson(const TuneSettings& settings);

// What the next generation plays depends on the settings and the state's mean and spread only.
std::string StateDigest(const TuneSettings& settings, const TuneState& state);

// The checkpoint: the settings, the state and the history, as --out holds it.
nlohmann::ordered_json CheckpointJson(const TuneSettings& settings, const TuneState& state);

// Writes `json` whole to `path`; false after one line on `err` when it cannot.
bool WriteCheckpoint(const std::string& path, const nlohmann::ordered_json& json, std::ostream& err);

// Reads a checkpoint back (--resume, --shard, --from): every setting and the state within the ranges
// a run starts from, the history one entry per generation. Anything else throws InputError, one line
// naming `path`.
void ReadCheckpoint(const std::string& path, TuneSettings& settings, TuneState& state);

// A tuning history (tune's --out) read for the report; nothing when `path` holds something else,
// such as a trace. A history that cannot be read throws InputError.
std::optional<nlohmann::ordered_json> ReadTuneHistory(const std::string& path);

// `json[key]`; throws InputError naming `key` when it is missing, and the JSON library's exception
// when it is of another type.
template <class T>
T RequiredField(const nlohmann::ordered_json& json, const char* key) {
  if (!json.contains(key)) throw InputError{std::string("\"") + key + "\" is missing"};
  return json.at(key).get<T>();
}

// `json[key]` as a whole number written as one; else throws InputError naming `key`.
std::int64_t WholeNumber(const nlohmann::ordered_json& json, const char* key);

// The weight a weight file names `name`, and its index in kWeightFields; nullptr when none.
const WeightField* FieldNamed(const std::string& name);
std::int32_t FieldIndex(const WeightField* field);

}  // namespace zorvel::sim
