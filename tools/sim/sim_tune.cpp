#include "tools/sim/sim_tune.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include "base/digest.h"
#include "field/random.h"
#include "files/safe_file.h"
#include "record/record_io.h"
#include "tools/sim/sim_compare.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/sim_play.h"
#include "tools/sim/sim_run.h"
#include "tools/sim/sim_stats.h"
#include "tools/sim/sim_weights.h"

namespace zorvel::sim {
namespace {

using Json = nlohmann::ordered_json;

// Streams of the run's seed: each use draws from its own, so none repeats another's numbers.
constexpr std::uint64_t kGameStream = 0x67616d6573;   // the generations' games
constexpr std::uint64_t kSampleStream = 0x73616d70;   // the candidates' samples
constexpr std::uint64_t kHeldOutStream = 0x686f6c64;  // the closing comparison's games

inline constexpr SettingRange kGenerationsRange{1, 100000, 1};
inline constexpr SettingRange kPopulationRange{2, 10000, 1};
inline constexpr SettingRange kEliteRange{1, 10000, 1};
inline constexpr SettingRange kCompareGamesRange{0, std::numeric_limits<std::int32_t>::max(), 1};

// What every generation's entry in the history holds for the report's learning curve.
constexpr const char* kHistoryScores[] = {"generation", "mean_score", "best_score", "elite_score"};

const char* ObjectiveName(TuneObjective objective) {
  return objective == TuneObjective::Pieces ? "pieces" : "rows";
}

const char* ObjectiveText(TuneObjective objective) {
  return objective == TuneObjective::Pieces ? "pieces survived" : "rows per piece";
}

// (0, 1), from 31 bits of the game's own generator.
double Uniform(RandomSource& random) {
  return (Random(random, 0x7FFFFFFE) + 0.5) / 2147483647.0;
}

// Box-Muller: one standard normal value.
double Gaussian(RandomSource& random) {
  const double u = Uniform(random);
  const double v = Uniform(random);
  return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * 3.14159265358979323846 * v);
}

const WeightField& TunedField(const TuneSettings& settings, std::size_t i) {
  return kWeightFields[settings.Tuned[i]];
}

double FirstSigma(const TuneSettings& settings, std::size_t i) {
  const WeightField& field = TunedField(settings, i);
  const double size = std::abs(static_cast<double>(settings.Start.*field.Member));
  return std::clamp(settings.Spread * size, 1.0, static_cast<double>(field.Max) - field.Min);
}

std::int32_t Rounded(double value, const WeightField& field) {
  return static_cast<std::int32_t>(std::llround(std::clamp(value, double(field.Min), double(field.Max))));
}

Json WeightsObject(const TuneSettings& settings, const EvaluationWeights& weights) {
  Json json = Json::object();
  for (std::size_t i = 0; i < settings.Tuned.size(); ++i)
    json[TunedField(settings, i).Name] = weights.*TunedField(settings, i).Member;
  return json;
}

Json ValuesObject(const TuneSettings& settings, const std::vector<double>& values) {
  Json json = Json::object();
  for (std::size_t i = 0; i < settings.Tuned.size(); ++i) json[TunedField(settings, i).Name] = values[i];
  return json;
}

Json SettingsJson(const TuneSettings& s) {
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
              {"compare_games", s.CompareGames}};
}

// What the next generation plays depends on the settings and the state's mean and spread only.
std::string StateDigest(const TuneSettings& settings, const TuneState& state) {
  return TextDigest(Json{
      {"settings", SettingsJson(settings)},
      {"generation", state.Generation},
      {"mean", state.Mean},
      {"sigma",
       state.Sigma}}.dump());
}

std::int32_t ResolvedThreads(std::int32_t threads) {
  if (threads != 0) return threads;
  return std::max(1, static_cast<std::int32_t>(std::thread::hardware_concurrency()));
}

PlayConfig GameConfig(const TuneSettings& settings, std::uint64_t runSeed) {
  PlayConfig config;
  config.Seed = runSeed;
  config.LookAhead = settings.LookAhead;
  config.Garbage = settings.Garbage;
  config.MaxPieces = settings.MaxPieces;
  return config;
}

// Plays the evaluations `tasks` (candidate c's game j is task c * Games + j - 1) of one
// generation over `threads` threads; the results come in the order of `tasks`, whatever the
// threads did first.
std::vector<GameResult> PlayTasks(const TuneSettings& settings, const std::vector<EvaluationWeights>& sets,
                                  std::uint64_t runSeed, const std::vector<std::int64_t>& tasks,
                                  std::int32_t threads) {
  std::vector<PlayConfig> configs;
  for (const EvaluationWeights& weights : sets) {
    configs.push_back(GameConfig(settings, runSeed));
    configs.back().Weights = SearchWeights(weights);
  }
  std::vector<GameResult> results(tasks.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < tasks.size();) {
      const std::int64_t task = tasks[i];
      results[i] = PlayGame(configs[static_cast<std::size_t>(task / settings.Games)],
                            static_cast<std::int32_t>(task % settings.Games) + 1, LineSink{}, nullptr);
    }
  };
  const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(threads), tasks.size());
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < workers; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
  return results;
}

std::int64_t TaskCount(const TuneSettings& settings) {
  return static_cast<std::int64_t>(settings.Population + 1) * settings.Games;
}

// Refits the Gaussians to the generation's elite and adds its entry to the history.
void CloseGeneration(const TuneSettings& settings, TuneState& state,
                     const std::vector<EvaluationWeights>& sets, const std::vector<GameResult>& results,
                     double seconds) {
  const std::int32_t generation = state.Generation + 1;
  std::vector<double> scores(sets.size(), 0.0);
  for (std::size_t c = 0; c < sets.size(); ++c) {
    for (std::int32_t j = 0; j < settings.Games; ++j)
      scores[c] += ObjectiveOf(settings.Objective, results[c * settings.Games + j]);
    scores[c] /= settings.Games;
  }
  std::vector<std::size_t> order;
  for (std::size_t c = 1; c < sets.size(); ++c) order.push_back(c);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
  const std::size_t elite = static_cast<std::size_t>(settings.Elite);
  double eliteScore = 0;
  for (std::size_t e = 0; e < elite; ++e) eliteScore += scores[order[e]];
  eliteScore /= static_cast<double>(elite);

  for (std::size_t i = 0; i < settings.Tuned.size(); ++i) {
    const auto member = TunedField(settings, i).Member;
    double mean = 0;
    for (std::size_t e = 0; e < elite; ++e) mean += sets[order[e]].*member;
    mean /= static_cast<double>(elite);
    double variance = 0;
    for (std::size_t e = 0; e < elite; ++e) {
      const double d = sets[order[e]].*member - mean;
      variance += d * d;
    }
    variance /= static_cast<double>(elite);
    const double noise = settings.Noise * FirstSigma(settings, i);
    state.Mean[i] = mean;
    state.Sigma[i] = std::sqrt(variance + noise * noise);
  }
  state.Generation = generation;
  Json sampled = Json::array();
  for (std::size_t c = 1; c < scores.size(); ++c) sampled.push_back(scores[c]);
  state.History.push_back(Json{{"generation", generation},
                               {"seed", GenerationSeed(settings, generation)},
                               {"mean_score", scores[0]},
                               {"best_score", scores[order[0]]},
                               {"elite_score", eliteScore},
                               {"scores", sampled},
                               {"mean_set", WeightsObject(settings, sets[0])},
                               {"best_set", WeightsObject(settings, sets[order[0]])},
                               {"seconds", seconds}});
}

std::string Fixed(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

std::string ProgressText(const TuneSettings& settings, const Json& entry) {
  const int digits = settings.Objective == TuneObjective::Pieces ? 1 : 4;
  return "generation " + std::to_string(entry["generation"].get<std::int32_t>()) + "/" +
         std::to_string(settings.Generations) + ": mean set " +
         Fixed(entry["mean_score"].get<double>(), digits) + ", best " +
         Fixed(entry["best_score"].get<double>(), digits) + ", elite " +
         Fixed(entry["elite_score"].get<double>(), digits) + " " + ObjectiveText(settings.Objective) + " (" +
         Fixed(entry["seconds"].get<double>(), 1) + " s)";
}

bool WriteCheckpoint(const std::string& path, const Json& json, std::ostream& err) {
  std::string error;
  if (WriteFileAtomically(path, json.dump(1) + "\n", error)) return true;
  err << "zorvel-sim: " << error << "\n";
  return false;
}

// ---- Reading a checkpoint back ----

template <class T>
T Field(const Json& json, const char* key) {
  if (!json.contains(key)) throw InputError{std::string("\"") + key + "\" is missing"};
  return json.at(key).get<T>();
}

// A whole number written as one: a fraction or an exponent would be cut to one (or overflow).
std::int64_t WholeNumber(const Json& json, const char* key) {
  if (!json.contains(key) || !json.at(key).is_number_integer() ||
      (json.at(key).is_number_unsigned() && json.at(key).get<std::uint64_t>() > INT64_MAX))
    throw InputError{std::string("\"") + key + "\" is missing or no whole number"};
  return json.at(key).get<std::int64_t>();
}

std::int32_t CheckedNumber(const Json& json, const char* key, const SettingRange& range) {
  const std::int64_t value = WholeNumber(json, key);
  if (!InRange(range, value)) throw InputError{std::string("\"") + key + "\" is out of range"};
  return static_cast<std::int32_t>(value);
}

// The history as tune writes it, and the report reads it: one entry per generation, in order, each
// with its scores.
void CheckHistory(const Json& history) {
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

const WeightField* FieldNamed(const std::string& name) {
  for (const WeightField& field : kWeightFields)
    if (name == field.Name) return &field;
  return nullptr;
}

std::int32_t FieldIndex(const WeightField* field) {
  return static_cast<std::int32_t>(field - kWeightFields);
}

TuneSettings SettingsFrom(const Json& json) {
  TuneSettings s;
  if (!json.contains("seed") || !json.at("seed").is_number_unsigned())
    throw InputError{"\"seed\" is no whole number from 0 to 18446744073709551615"};
  s.Seed = json.at("seed").get<std::uint64_t>();
  s.Generations = CheckedNumber(json, "generations", kGenerationsRange);
  s.Population = CheckedNumber(json, "population", kPopulationRange);
  s.Elite = CheckedNumber(json, "elite", kEliteRange);
  s.Games = CheckedNumber(json, "games", kGamesRange);
  s.MaxPieces = CheckedNumber(json, "max_pieces", kMaxPiecesRange);
  s.LookAhead = CheckedNumber(json, "lookahead", kLookAheadRange);
  s.Garbage = CheckedNumber(json, "garbage", kGarbageIntervalRange);
  const std::string objective = Field<std::string>(json, "objective");
  if (objective != "pieces" && objective != "rows") throw InputError{"\"objective\" is unknown"};
  s.Objective = objective == "pieces" ? TuneObjective::Pieces : TuneObjective::Rows;
  s.Spread = Field<double>(json, "spread");
  s.Noise = Field<double>(json, "noise");
  if (!(s.Spread > 0 && s.Spread <= 10) || !(s.Noise >= 0 && s.Noise <= 10) || s.Elite > s.Population)
    throw InputError{"the settings are out of range"};
  for (const std::string& name : Field<std::vector<std::string>>(json, "tuned")) {
    const WeightField* field = FieldNamed(name);
    if (field == nullptr) throw InputError{"unknown weight \"" + name + "\""};
    // As tune keeps them: in the weight file's order, each once.
    if (!s.Tuned.empty() && FieldIndex(field) <= s.Tuned.back())
      throw InputError{"\"tuned\" names \"" + name + "\" twice or out of the weight file's order"};
    s.Tuned.push_back(FieldIndex(field));
  }
  if (s.Tuned.empty()) throw InputError{"no weight is tuned"};
  const Json& start = json.at("start");
  for (const WeightField& field : kWeightFields) {
    const std::int64_t value = WholeNumber(start, field.Name);
    if (value < field.Min || value > field.Max)
      throw InputError{std::string("start ") + field.Name + " is out of range"};
    s.Start.*field.Member = static_cast<std::int32_t>(value);
  }
  s.CompareGames = CheckedNumber(json, "compare_games", kCompareGamesRange);
  return s;
}

}  // namespace

void ReadCheckpoint(const std::string& path, TuneSettings& settings, TuneState& state) {
  std::string text;
  std::string error;
  if (!ReadInputFile(path, 64 << 20, text, nullptr, error)) throw InputError{error};
  try {
    const Json json = Json::parse(text);
    if (!json.is_object() || !json.contains("tune")) throw InputError{"it is no tuning checkpoint"};
    settings = SettingsFrom(json.at("settings"));
    const std::int64_t generation = WholeNumber(json, "generation");
    if (!json.contains("history")) throw InputError{"\"history\" is missing"};
    CheckHistory(json.at("history"));
    if (generation < 0 || generation > settings.Generations ||
        json.at("history").size() != static_cast<std::size_t>(generation))
      throw InputError{"its generations do not add up"};
    state.Generation = static_cast<std::int32_t>(generation);
    state.History = json.at("history");
    for (std::size_t i = 0; i < settings.Tuned.size(); ++i) {
      const WeightField& field = TunedField(settings, i);
      const double mean = Field<double>(json.at("mean"), field.Name);
      const double sigma = Field<double>(json.at("sigma"), field.Name);
      if (!(mean >= field.Min && mean <= field.Max) ||
          !(sigma >= 0 && sigma <= double(field.Max) - field.Min + 1))
        throw InputError{std::string("its state of ") + field.Name + " is out of range"};
      state.Mean.push_back(mean);
      state.Sigma.push_back(sigma);
    }
  } catch (const Json::exception& e) {
    throw InputError{path + ": not a tuning checkpoint that can be read (" + e.what() + ")"};
  } catch (const InputError& e) {
    throw InputError{path + ": not a tuning checkpoint that can be read: " + e.Message};
  }
}

namespace {

// ---- Shards of a generation ----

// False with the reason in `error` when the file cannot be written; nothing is left then.
bool WriteShard(const std::string& path, const TuneSettings& settings, const TuneState& state,
                std::int32_t index, std::int32_t count, const std::vector<std::int64_t>& tasks,
                const std::vector<GameResult>& results, std::string& error) {
  RecordFile file;
  if (!file.Open(path, error)) return false;
  std::string text = Json{{"tune_shard", ProgramName()},
                          {"generation", state.Generation + 1},
                          {"state", StateDigest(settings, state)},
                          {"shard", {index, count}}}
                         .dump() +
                     "\n";
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    const GameResult& r = results[i];
    text += Json{{"task", tasks[i]},
                 {"pieces", r.Pieces},
                 {"lines", r.Lines},
                 {"topout", r.End == GameEnd::TopOut}}
                .dump() +
            "\n";
  }
  if (!file.Writer().Write(text)) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return file.Commit(error);
}

std::vector<GameResult> ReadShards(const std::vector<std::string>& paths, const TuneSettings& settings,
                                   const TuneState& state) {
  const std::int64_t total = TaskCount(settings);
  std::vector<GameResult> results(static_cast<std::size_t>(total));
  std::vector<bool> seen(static_cast<std::size_t>(total), false);
  const std::string digest = StateDigest(settings, state);
  for (const std::string& path : paths) {
    RecordReader reader;
    std::string error;
    if (!reader.Open(path, error)) throw InputError{error};
    std::string_view line;
    bool head = true;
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
        if (head) {
          if (!json.contains("tune_shard"))
            throw InputError{reader.Where() + "not the results of a tuning shard"};
          if (Field<std::string>(json, "state") != digest ||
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
        r.Game = static_cast<std::int32_t>(task % settings.Games) + 1;
        const std::int64_t pieces = whole(json, "pieces");
        const std::int64_t lines = whole(json, "lines");
        r.End = Field<bool>(json, "topout") ? GameEnd::TopOut : GameEnd::MaxPieces;
        // Every piece clears at most four rows.
        if (pieces < 0 || pieces > settings.MaxPieces + 1 || lines < 0 || lines > 4 * pieces)
          throw InputError{reader.Where() + "a result out of range"};
        r.Pieces = static_cast<std::int32_t>(pieces);
        r.Lines = static_cast<std::int32_t>(lines);
      } catch (const Json::exception&) {
        throw InputError{reader.Where() + "not a line of tuning results"};
      }
    }
    if (!reader.Error().empty()) throw InputError{reader.Error()};
    if (head) throw InputError{path + " holds no tuning results"};
  }
  const auto missing = std::count(seen.begin(), seen.end(), false);
  if (missing > 0)
    throw InputError{std::to_string(missing) + " of the generation's " + std::to_string(total) +
                     " games are in none of the shards"};
  return results;
}

// ---- The closing comparison ----

// Writes the final set and compares it with the built-in one; false with `error` when a file
// cannot be written or the games cannot run.
bool CloseRun(const TuneSettings& settings, const TuneState& state, const TuneArgs& args,
              std::int32_t threads, std::ostream& out, Json& result, std::string& error) {
  const EvaluationWeights best = Candidates(settings, state, state.Generation + 1)[0];
  if (!WriteFileAtomically(args.WeightsOut, WeightsJson(best), error)) return false;
  result = Json{{"weights", WeightsObject(settings, best)}};
  out << "tuned " << settings.Tuned.size() << " weights over " << settings.Generations << " generations of "
      << settings.Population << " sets, " << settings.Games << " games each; the final mean set is in "
      << args.WeightsOut << ", the history in " << args.Out << "\n";
  if (settings.CompareGames == 0) return true;

  PlayConfig configs[2] = {GameConfig(settings, HeldOutSeed(settings)),
                           GameConfig(settings, HeldOutSeed(settings))};
  configs[1].Weights = SearchWeights(best);
  std::vector<GameResult> results[2];
  for (int s = 0; s < 2; ++s) {
    configs[s].Games = settings.CompareGames;
    configs[s].Threads = threads;
    PlayProgress progress;
    std::vector<GameResult>& side = results[s];
    if (!PlayGames(
            configs[s], nullptr, [&side](const GameResult& r) { side.push_back(r); }, progress, error))
      return false;
  }
  std::vector<double> a;
  std::vector<double> b;
  for (std::size_t i = 0; i < results[0].size(); ++i) {
    a.push_back(ObjectiveOf(settings.Objective, results[0][i]));
    b.push_back(ObjectiveOf(settings.Objective, results[1][i]));
  }
  const PairedMean d = PairedT(a, b);
  const bool holds = d.Low > 0;
  out << "\nheld-out comparison: " << settings.CompareGames << " games on seeds tuning never played, A the "
      << "built-in set, B the tuned one\n"
      << CompareText(results[0], results[1], settings.MaxPieces) << "\n"
      << (holds ? "the gain holds: " : "the gain does not hold: ") << ObjectiveText(settings.Objective)
      << " B - A " << Fixed(d.Mean, settings.Objective == TuneObjective::Pieces ? 1 : 4) << " ["
      << Fixed(d.Low, settings.Objective == TuneObjective::Pieces ? 1 : 4) << ", "
      << Fixed(d.High, settings.Objective == TuneObjective::Pieces ? 1 : 4) << "]\n";
  Json compare = CompareJson(results[0], results[1], settings.MaxPieces);
  compare.erase("results_a");
  compare.erase("results_b");
  result["compare"] = Json{{"seed", HeldOutSeed(settings)}, {"games", settings.CompareGames}};
  result["compare"].update(compare);
  result["holds"] = holds;
  return true;
}

// Option names and the settings' keys they set, for telling a resumed run's options apart.
constexpr std::pair<const char*, const char*> kSettingOptions[] = {{"--seed", "seed"},
                                                                   {"--population", "population"},
                                                                   {"--elite", "elite"},
                                                                   {"--games", "games"},
                                                                   {"--max-pieces", "max_pieces"},
                                                                   {"--lookahead", "lookahead"},
                                                                   {"--garbage", "garbage"},
                                                                   {"--objective", "objective"},
                                                                   {"--spread", "spread"},
                                                                   {"--noise", "noise"},
                                                                   {"--only", "tuned"},
                                                                   {"--weights", "start"},
                                                                   {"--compare-games", "compare_games"}};

TuneSettings SettingsFromArgs(const TuneArgs& args, std::vector<FileId>& inputs) {
  TuneSettings s = args.Settings;
  s.Seed = ParseSeed(args.Seed);
  s.Objective = args.Objective == "rows" ? TuneObjective::Rows : TuneObjective::Pieces;
  if (s.Elite > s.Population)
    throw InputError{"--elite " + std::to_string(s.Elite) + " is more than --population " +
                     std::to_string(s.Population)};
  s.Start = WeightsOption(args.StartWeights, inputs).Weights;
  s.Tuned.clear();
  for (const std::string& name : args.Names) {
    const WeightField* field = FieldNamed(name);
    if (field == nullptr) throw InputError{"--only: unknown weight \"" + name + "\""};
    if (std::find(s.Tuned.begin(), s.Tuned.end(), FieldIndex(field)) == s.Tuned.end())
      s.Tuned.push_back(FieldIndex(field));
  }
  std::sort(s.Tuned.begin(), s.Tuned.end());
  if (s.Tuned.empty())
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(kWeightFields)); ++i)
      s.Tuned.push_back(i);
  return s;
}

bool Given(const TuneArgs& args, const char* name) {
  for (const CLI::Option* option : args.Given)
    if (option->check_name(name) && option->count() > 0) return true;
  return false;
}

}  // namespace

TuneState StartState(const TuneSettings& settings) {
  TuneState state;
  for (std::size_t i = 0; i < settings.Tuned.size(); ++i) {
    state.Mean.push_back(settings.Start.*TunedField(settings, i).Member);
    state.Sigma.push_back(FirstSigma(settings, i));
  }
  return state;
}

std::uint64_t GenerationSeed(const TuneSettings& settings, std::int32_t generation) {
  return MixSeed(MixSeed(settings.Seed, kGameStream), static_cast<std::uint64_t>(generation));
}

std::uint64_t HeldOutSeed(const TuneSettings& settings) {
  return MixSeed(settings.Seed, kHeldOutStream);
}

std::vector<EvaluationWeights> Candidates(const TuneSettings& settings, const TuneState& state,
                                          std::int32_t generation) {
  RandomSource random =
      SeededRandom(MixSeed(MixSeed(settings.Seed, kSampleStream), static_cast<std::uint64_t>(generation)));
  std::vector<EvaluationWeights> sets(static_cast<std::size_t>(settings.Population) + 1, settings.Start);
  for (std::size_t c = 0; c < sets.size(); ++c) {
    for (std::size_t i = 0; i < settings.Tuned.size(); ++i) {
      const WeightField& field = TunedField(settings, i);
      const double value = c == 0 ? state.Mean[i] : state.Mean[i] + state.Sigma[i] * Gaussian(random);
      sets[c].*field.Member = Rounded(value, field);
    }
  }
  return sets;
}

double ObjectiveOf(TuneObjective objective, const GameResult& result) {
  return objective == TuneObjective::Pieces ? PiecesSurvived(result) : RowsPerPiece(result);
}

nlohmann::ordered_json CheckpointJson(const TuneSettings& settings, const TuneState& state) {
  return Json{{"tune", ProgramName()},
              {"settings", SettingsJson(settings)},
              {"generation", state.Generation},
              {"mean", ValuesObject(settings, state.Mean)},
              {"sigma", ValuesObject(settings, state.Sigma)},
              {"history", state.History}};
}

void AddTuneCommand(CLI::App& command, TuneArgs& args) {
  command.description(
      "Search the AI's weights for a set that plays better (noisy cross-entropy method): every generation "
      "plays sets sampled around the mean on the same seeded games and refits to the best. Writes the "
      "history and checkpoint (--out), the final set (--weights-out), and compares it with the built-in set "
      "on fresh games.");
  TuneSettings& s = args.Settings;
  const auto given = [&args](CLI::Option* option) {
    args.Given.push_back(option);
    return option;
  };
  given(
      command.add_option("--seed", args.Seed, "Seed of the run: the candidates and every game come from it")
          ->capture_default_str());
  given(AddNumberOption(command, "--generations", s.Generations, kGenerationsRange,
                        "Generations in all; a resumed run may be given more"));
  given(AddNumberOption(command, "--population", s.Population, kPopulationRange,
                        "Sets sampled per generation"));
  given(AddNumberOption(command, "--elite", s.Elite, kEliteRange,
                        "Best sets the next generation is fitted to"));
  given(AddNumberOption(command, "--games", s.Games, kGamesRange, "Games per set, the same for every set"));
  given(AddNumberOption(command, "--max-pieces", s.MaxPieces, kMaxPiecesRange,
                        "Pieces after which a game stops"));
  given(AddNumberOption(command, "--lookahead", s.LookAhead, kLookAheadRange,
                        "AI look-ahead, " + RangeText(kLookAheadRange)));
  given(AddNumberOption(command, "--garbage", s.Garbage, kGarbageIntervalRange,
                        "Garbage interval in pieces, " + RangeText(kGarbageIntervalRange) + "; " +
                            std::to_string(kGarbageOff) + " is none"));
  given(command
            .add_option("--objective", args.Objective,
                        "What a set plays for: pieces (survived) or rows (per piece)")
            ->check(CLI::IsMember({"pieces", "rows"}))
            ->capture_default_str());
  given(command
            .add_option("--spread", s.Spread,
                        "A weight's first standard deviation as a share of its size (at least 1)")
            ->check(CLI::Range(0.001, 10.0))
            ->capture_default_str());
  given(
      command
          .add_option("--noise", s.Noise, "Standard deviation added at every refit, as a share of the first")
          ->check(CLI::Range(0.0, 10.0))
          ->capture_default_str());
  given(command
            .add_option("--only", args.Names,
                        "Tune only these weights (names as in a weight file); all by default")
            ->delimiter(','));
  given(command.add_option("--weights", args.StartWeights,
                           "Start from this weight file instead of the built-in set"));
  given(AddNumberOption(command, "--compare-games", s.CompareGames, kCompareGamesRange,
                        "Fresh games of the closing comparison with the built-in set; 0 for none"));
  AddNumberOption(command, "--threads", args.Threads, kThreadsRange, "Worker threads; 0 uses all cores");
  command.add_option("--out", args.Out, "History and checkpoint (JSON), written after every generation")
      ->capture_default_str();
  command.add_option("--weights-out", args.WeightsOut, "The tuned set, as a weight file")
      ->capture_default_str();
  command.add_flag("--resume", args.Resume, "Go on from the checkpoint in --out, with its settings");
  command.add_option("--shard", args.Shard,
                     "Play only share K/N of the next generation's games and write them to --evaluations");
  command.add_option("--evaluations", args.Evaluations,
                     "Where --shard writes its results (JSON Lines, .gz allowed)");
  command.add_option("--from", args.From, "Close the next generation from these shards' results, then stop");
}

int RunTune(const TuneArgs& args, std::ostream& out, std::ostream& err) {
  std::vector<FileId> inputs;
  TuneSettings settings = SettingsFromArgs(args, inputs);
  TuneState state;
  if (args.Resume) {
    TuneSettings saved;
    ReadCheckpoint(args.Out, saved, state);
    const Json asked = SettingsJson(settings);
    const Json kept = SettingsJson(saved);
    for (const auto& [option, key] : kSettingOptions) {
      if (Given(args, option) && asked[key] != kept[key])
        throw InputError{std::string(option) + " differs from the checkpoint's in " + args.Out};
    }
    if (Given(args, "--generations")) {
      if (settings.Generations < state.Generation)
        throw InputError{"--generations " + std::to_string(settings.Generations) + " is fewer than the " +
                         std::to_string(state.Generation) + " already done"};
      saved.Generations = settings.Generations;
    }
    settings = saved;
  } else {
    state = StartState(settings);
  }
  const std::int32_t threads = ResolvedThreads(args.Threads);

  // Every input is known: check the outputs before anything runs.
  for (const std::string& path : args.From) {
    std::string error;
    const int fd = OpenInputFile(path, &inputs.emplace_back(), error);
    if (fd < 0) throw InputError{error};
    ::close(fd);
  }
  if (!args.Shard.empty() && !args.From.empty()) throw InputError{"--shard and --from exclude each other"};
  if (args.Shard.empty() != args.Evaluations.empty())
    throw InputError{"--shard and --evaluations go together"};
  if (args.Out == args.WeightsOut) throw InputError{"--out and --weights-out name the same file"};
  for (const std::string* path : {&args.Out, &args.WeightsOut, &args.Evaluations}) {
    std::string error;
    if (!path->empty() && !CheckOutputPath(*path, inputs, error)) throw InputError{error};
  }
  if ((!args.Shard.empty() || !args.From.empty()) && state.Generation == settings.Generations)
    throw InputError{"all " + std::to_string(settings.Generations) + " generations are done"};

  if (!args.Shard.empty()) {
    RunArgs run;
    run.Shard = args.Shard;
    const PlayConfig shard = RunConfig(run);
    const std::int32_t generation = state.Generation + 1;
    std::vector<std::int64_t> tasks;
    for (std::int64_t t = shard.ShardIndex - 1; t < TaskCount(settings); t += shard.ShardCount)
      tasks.push_back(t);
    const std::vector<GameResult> results = PlayTasks(settings, Candidates(settings, state, generation),
                                                      GenerationSeed(settings, generation), tasks, threads);
    std::string error;
    if (!WriteShard(args.Evaluations, settings, state, shard.ShardIndex, shard.ShardCount, tasks, results,
                    error)) {
      err << "zorvel-sim: " << error << "\n";
      return kExitFailure;
    }
    out << "generation " << generation << ", shard " << args.Shard << ": " << tasks.size() << " of "
        << TaskCount(settings) << " games, written to " << args.Evaluations << "\n";
    return 0;
  }

  while (state.Generation < settings.Generations) {
    const std::int32_t generation = state.Generation + 1;
    const std::vector<EvaluationWeights> sets = Candidates(settings, state, generation);
    const auto begin = std::chrono::steady_clock::now();
    std::vector<GameResult> results;
    if (!args.From.empty()) {
      results = ReadShards(args.From, settings, state);
    } else {
      std::vector<std::int64_t> tasks(static_cast<std::size_t>(TaskCount(settings)));
      for (std::size_t t = 0; t < tasks.size(); ++t) tasks[t] = static_cast<std::int64_t>(t);
      results = PlayTasks(settings, sets, GenerationSeed(settings, generation), tasks, threads);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    CloseGeneration(settings, state, sets, results, seconds);
    err << ProgressText(settings, state.History.back()) << "\n";
    if (!WriteCheckpoint(args.Out, CheckpointJson(settings, state), err)) return kExitFailure;
    if (!args.From.empty() && state.Generation < settings.Generations) {
      out << "generation " << generation << " of " << settings.Generations << " closed; " << args.Out
          << " holds the state the next generation's shards start from\n";
      return 0;
    }
  }
  Json checkpoint = CheckpointJson(settings, state);
  std::string error;
  if (!CloseRun(settings, state, args, threads, out, checkpoint["result"], error)) {
    err << "zorvel-sim: " << error << "\n";
    return kExitFailure;
  }
  if (!WriteCheckpoint(args.Out, checkpoint, err)) return kExitFailure;
  return 0;
}

std::optional<nlohmann::ordered_json> ReadTuneHistory(const std::string& path) {
  // tune writes its history indented, a lone brace on the first line; a trace's lines are whole
  // objects, and a compressed trace starts with gzip's magic.
  std::string text;
  std::string error;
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

std::string LearningCurvePage(const std::vector<std::string>& paths,
                              const std::vector<nlohmann::ordered_json>& histories,
                              std::string_view chartLibrary) {
  Json curves = Json::array();
  for (std::size_t h = 0; h < histories.size(); ++h) {
    const Json& history = histories[h];
    Json curve{
        {"path", paths[h]},
        {"objective", history.at("settings").value("objective", "pieces") == "rows" ? "rows per piece"
                                                                                    : "pieces survived"},
        {"generation", Json::array()},
        {"mean_score", Json::array()},
        {"best_score", Json::array()},
        {"elite_score", Json::array()},
        {"verdict", ""}};
    for (const Json& entry : history.at("history"))
      for (const char* key : kHistoryScores) curve[key].push_back(entry.at(key));
    if (history.contains("result") && history["result"].contains("compare"))
      curve["verdict"] =
          "held-out comparison, A built-in and B tuned: " + history["result"]["compare"].value("verdict", "");
    curves.push_back(curve);
  }
  // '<' only occurs inside strings here: as \u003c no text can close the script element.
  std::string data;
  for (const char ch : curves.dump()) data += ch == '<' ? std::string("\\u003c") : std::string(1, ch);
  return R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>zorvel-sim tuning</title>
<style>
  body { font: 14px/1.4 system-ui, sans-serif; margin: 1.5em auto; max-width: 1100px; padding: 0 1em; color: #222; }
  h2 { font-size: 1.15em; margin: 1.6em 0 0.4em; border-bottom: 1px solid #ccc; }
  .note { color: #555; }
  .chart { position: relative; height: 320px; }
</style>
</head>
<body>
<h1>zorvel-sim tuning</h1>
<p class="note">Per generation, on that generation's games: the score of the mean set it sampled around, of its best set
and the mean score of its elite. Each generation plays other games, so the curve is noisy.</p>
<div id="curves"></div>
<script>)" +
         std::string(chartLibrary) + R"(</script>
<script type="application/json" id="data">)" +
         data + R"page(</script>
<script>
"use strict";
for (const c of JSON.parse(document.getElementById("data").textContent)) {
  const box = document.getElementById("curves");
  const title = document.createElement("h2");
  title.textContent = c.path + " (" + c.objective + ")";
  box.appendChild(title);
  if (c.verdict) { const p = document.createElement("p"); p.textContent = c.verdict; box.appendChild(p); }
  const div = document.createElement("div");
  div.className = "chart";
  const canvas = document.createElement("canvas");
  div.appendChild(canvas);
  box.appendChild(div);
  const line = (label, values, colour) => ({label, data: values, borderColor: colour, backgroundColor: colour, tension: 0.2});
  new Chart(canvas, {type: "line", data: {labels: c.generation, datasets: [
      line("mean set", c.mean_score, "#1f77b4"), line("best set", c.best_score, "#d62728"),
      line("elite mean", c.elite_score, "#2ca02c")]},
    options: {maintainAspectRatio: false, animation: false,
      scales: {x: {title: {display: true, text: "generation"}}, y: {title: {display: true, text: c.objective}}}}});
}
</script>
</body>
</html>
)page";
}

}  // namespace zorvel::sim
