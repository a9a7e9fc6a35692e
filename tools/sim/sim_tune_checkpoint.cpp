/*
 * Turns tune's settings and search state into JSON and reads them back with checks. SettingsJson
 * names weights rather than indices and records every start weight; CheckpointJson adds the
 * generation, the mean and sigma keyed by tuned weight names, and the history. ReadCheckpoint
 * checks every field against the same ranges the command-line options use, then turns any JSON or
 * InputError failure into one InputError naming the file. StateDigest hashes only what the next
 * generation's games depend on. ReadTuneHistory looks at the first two bytes to tell a checkpoint
 * apart from other files.
 */
#include "tools/sim/sim_tune_checkpoint.h"

#include <algorithm>
#include <iterator>

#include "base/digest.h"
#include "files/safe_file.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/sim_run.h"

namespace zorvel::sim {
namespace {

using Json = nlohmann::ordered_json;

// values[i] belongs to Tuned[i], so `values` needs at least Tuned.size() entries; keys are weight
// names.
Json ValuesObject(const TuneSettings& settings, const std::vector<double>& values) {
  Json json = Json::object();
  for (std::size_t i = 0; i < settings.Tuned.size(); ++i) json[TunedField(settings, i).Name] = values[i];
  return json;
}

// The number is range-checked as int64 before narrowing, so a huge value throws instead of
// wrapping.
std::int32_t CheckedNumber(const Json& json, const char* key, const SettingRange& range) {
  const std::int64_t value = WholeNumber(json, key);
  if (!InRange(range, value)) throw InputError{std::string("\"") + key + "\" is out of range"};
  return static_cast<std::int32_t>(value);
}

// The history as tune writes it, and the report reads it: one entry per generation, in order, each
// with its scores.
void CheckHistory(const Json& history) {
  // Entry i must carry generation i + 1 (the third entry says 3), and each kHistoryScores key must
  // be a number.
  if (!history.is_array()) throw InputError{"\"history\" is no list"};
  for (std::size_t i = 0; i < history.size(); ++i) {
    const Json& entry = history[i];
    const bool scored =
        entry.is_object() && entry.contains("generation") && entry.at("generation") == i + 1 &&
        std::all_of(std::begin(kHistoryScores), std::end(kHistoryScores),
                    [&entry](const char* key) { return entry.contains(key) && entry.at(key).is_number(); });
    if (!scored)
      throw InputError{"history entry " + std::to_string(i + 1) + " is not that generation's scores"};
  }
}

// Only unsigned JSON integers pass, so negative or fractional seeds throw.
std::uint64_t SeedField(const Json& json, const char* key) {
  if (!json.contains(key) || !json.at(key).is_number_unsigned())
    throw InputError{std::string("\"") + key + "\" is no whole number from 0 to 18446744073709551615"};
  return json.at(key).get<std::uint64_t>();
}

// Mirrors SettingsJson key by key, applying the option ranges; spread must be in (0, 10] and noise
// in [0, 10].
TuneSettings SettingsFrom(const Json& json) {
  TuneSettings s;
  s.Seed = SeedField(json, "seed");
  s.Generations = CheckedNumber(json, "generations", kGenerationsRange);
  s.Population = CheckedNumber(json, "population", kPopulationRange);
  s.Elite = CheckedNumber(json, "elite", kEliteRange);
  s.Games = CheckedNumber(json, "games", kGamesRange);
  s.MaxPieces = CheckedNumber(json, "max_pieces", kMaxPiecesRange);
  s.LookAhead = CheckedNumber(json, "lookahead", kLookAheadRange);
  s.Garbage = CheckedNumber(json, "garbage", kGarbageIntervalRange);
  const std::string objective = RequiredField<std::string>(json, "objective");
  if (objective != "pieces" && objective != "rows") throw InputError{"\"objective\" is unknown"};
  s.Objective = objective == "pieces" ? TuneObjective::Pieces : TuneObjective::Rows;
  s.Spread = RequiredField<double>(json, "spread");
  s.Noise = RequiredField<double>(json, "noise");
  if (!(s.Spread > 0 && s.Spread <= 10) || !(s.Noise >= 0 && s.Noise <= 10) || s.Elite > s.Population)
    throw InputError{"the settings are out of range"};
  for (const std::string& name : RequiredField<std::vector<std::string>>(json, "tuned")) {
    const WeightField* field = FieldNamed(name);
    if (field == nullptr) throw InputError{"unknown weight \"" + name + "\""};
    // As tune keeps them: in the weight file's order, each once.
    if (!s.Tuned.empty() && FieldIndex(field) <= s.Tuned.back())
      throw InputError{"\"tuned\" names \"" + name + "\" twice or out of the weight file's order"};
    s.Tuned.push_back(FieldIndex(field));
  }
  if (s.Tuned.empty()) throw InputError{"no weight is tuned"};
  // "start" must hold every weight, not only the tuned ones; at throws a JSON exception when it is
  // missing, which ReadCheckpoint rewraps.
  const Json& start = json.at("start");
  for (const WeightField& field : kWeightFields) {
    const std::int64_t value = WholeNumber(start, field.Name);
    if (value < field.Min || value > field.Max)
      throw InputError{std::string("start ") + field.Name + " is out of range"};
    s.Start.*field.Member = static_cast<std::int32_t>(value);
  }
  s.CompareGames = CheckedNumber(json, "compare_games", kCompareGamesRange);
  // Checkpoints written before --holdout-seed draw it from the seed, as their runs did.
  if (json.contains("holdout_seed")) s.HoldOutSeed = SeedField(json, "holdout_seed");
  return s;
}

}  // namespace

// holdout_seed is written as HeldOutSeed(s), the resolved seed, so a checkpoint read without the
// key holds it explicitly once rewritten.
nlohmann::ordered_json SettingsJson(const TuneSettings& s) {
  Json tuned = Json::array();
  for (const std::int32_t index : s.Tuned) tuned.push_back(kWeightFields[index].Name);
  Json start = Json::object();
  for (const WeightField& field : kWeightFields) start[field.Name] = s.Start.*field.Member;
  return Json{{"seed", s.Seed},
              {"generations", s.Generations},
              {"population", s.Population},
              {"elite", s.Elite},
              {"games", s.Games},
              {"max_pieces", s.MaxPieces},
              {"lookahead", s.LookAhead},
              {"garbage", s.Garbage},
              {"objective", ObjectiveName(s.Objective)},
              {"spread", s.Spread},
              {"noise", s.Noise},
              {"tuned", tuned},
              {"start", start},
              {"compare_games", s.CompareGames},
              {"holdout_seed", HeldOutSeed(s)}};
}

// Covers the settings, the generation and the raw mean and sigma vectors, but not the history or
// timings; ordered_json keeps the key order, and so the dumped text, fixed.
std::string StateDigest(const TuneSettings& settings, const TuneState& state) {
  return TextDigest(Json{
      {"settings", SettingsJson(settings)},
      {"generation", state.Generation},
      {"mean", state.Mean},
      {"sigma",
       state.Sigma}}.dump());
}

// "tune" marks the file as a checkpoint; the readers require only that the key exists, not its
// value.
nlohmann::ordered_json CheckpointJson(const TuneSettings& settings, const TuneState& state) {
  return Json{{"tune", ProgramName()},
              {"settings", SettingsJson(settings)},
              {"generation", state.Generation},
              {"mean", ValuesObject(settings, state.Mean)},
              {"sigma", ValuesObject(settings, state.Sigma)},
              {"history", state.History}};
}

bool WriteCheckpoint(const std::string& path, const nlohmann::ordered_json& json, std::ostream& err) {
  std::string error;
  // dump(1) puts the opening brace alone on the first line, the "{\n" ReadTuneHistory checks for.
  if (WriteFileAtomically(path, json.dump(1) + "\n", error)) return true;
  err << "zorvel-sim: " << error << "\n";
  return false;
}

// A whole number written as one: a fraction or an exponent would be cut to one (or overflow).
std::int64_t WholeNumber(const nlohmann::ordered_json& json, const char* key) {
  // Only integers pass, so 3.0 or 1e3 throws; unsigned values above INT64_MAX are rejected before
  // get<std::int64_t> could wrap them.
  if (!json.contains(key) || !json.at(key).is_number_integer() ||
      (json.at(key).is_number_unsigned() && json.at(key).get<std::uint64_t>() > INT64_MAX))
    throw InputError{std::string("\"") + key + "\" is missing or no whole number"};
  return json.at(key).get<std::int64_t>();
}

const WeightField* FieldNamed(const std::string& name) {
  for (const WeightField& field : kWeightFields)
    if (name == field.Name) return &field;
  return nullptr;
}

std::int32_t FieldIndex(const WeightField* field) {
  // Pointer difference, so `field` must point into kWeightFields, as FieldNamed's results do.
  return static_cast<std::int32_t>(field - kWeightFields);
}

void ReadCheckpoint(const std::string& path, TuneSettings& settings, TuneState& state) {
  std::string text;
  std::string error;
  // Reads at most 64 << 20 bytes (64 MiB).
  if (!ReadInputFile(path, 64 << 20, text, nullptr, error)) throw InputError{error};
  try {
    const Json json = Json::parse(text);
    if (!json.is_object() || !json.contains("tune")) throw InputError{"it is no tuning checkpoint"};
    settings = SettingsFrom(json.at("settings"));
    const std::int64_t generation = WholeNumber(json, "generation");
    if (!json.contains("history")) throw InputError{"\"history\" is missing"};
    CheckHistory(json.at("history"));
    // The generation must lie within 0..Generations and equal the history's length: generation 4
    // needs exactly 4 entries.
    if (generation < 0 || generation > settings.Generations ||
        json.at("history").size() != static_cast<std::size_t>(generation))
      throw InputError{"its generations do not add up"};
    state.Generation = static_cast<std::int32_t>(generation);
    state.History = json.at("history");
    // Mean and sigma are read by tuned name in Tuned order, matching ValuesObject. Sigma may reach
    // the weight's range width plus one: for Min 0 and Max 100, up to 101.
    for (std::size_t i = 0; i < settings.Tuned.size(); ++i) {
      const WeightField& field = TunedField(settings, i);
      const double mean = RequiredField<double>(json.at("mean"), field.Name);
      const double sigma = RequiredField<double>(json.at("sigma"), field.Name);
      if (!(mean >= field.Min && mean <= field.Max) ||
          !(sigma >= 0 && sigma <= double(field.Max) - field.Min + 1))
        throw InputError{std::string("its state of ") + field.Name + " is out of range"};
      state.Mean.push_back(mean);
      state.Sigma.push_back(sigma);
    }
  } catch (const Json::exception& e) {
    // Parse, type and missing-key errors from the JSON library all become one InputError naming
    // the path.
    throw InputError{path + ": not a tuning checkpoint that can be read (" + e.what() + ")"};
  } catch (const InputError& e) {
    throw InputError{path + ": not a tuning checkpoint that can be read: " + e.Message};
  }
}

std::optional<nlohmann::ordered_json> ReadTuneHistory(const std::string& path) {
  // tune writes its history indented, a lone brace on the first line; a trace's lines are whole
  // objects, and a compressed trace starts with gzip's magic.
  std::string text;
  std::string error;
  // Reads just two bytes; only "{\n", the start of a checkpoint, leads to the full read, and
  // anything else yields nullopt.
  if (!ReadInputFile(path, 2, text, nullptr, error)) throw InputError{error};
  if (text != "{\n") return std::nullopt;
  if (!ReadInputFile(path, 64 << 20, text, nullptr, error)) throw InputError{error};
  try {
    Json json = Json::parse(text);
    if (!json.is_object() || !json.contains("tune") || !json.contains("history"))
      throw InputError{path + ": neither a trace nor a tuning history"};
    CheckHistory(json.at("history"));
    return json;
  } catch (const Json::exception&) {
    throw InputError{path + ": a tuning history that cannot be read"};
  } catch (const InputError& e) {
    throw InputError{path + ": a tuning history that cannot be read: " + e.Message};
  }
}

}  // namespace zorvel::sim
