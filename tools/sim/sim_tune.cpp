/*
 * Runs the tune command. RunTune builds the settings from the arguments, then either reads the
 * checkpoint in --out for --resume, refusing any explicitly given setting that differs from the
 * saved one, or starts a fresh state. It checks every input and output path before any game runs,
 * then takes one of three paths: --shard plays a strided share of the next generation's tasks and
 * writes them to --evaluations; --from reads shard results and closes one generation; otherwise it
 * loops over generations, playing, refitting and writing the checkpoint after each. Once the last
 * generation is done, CloseRun writes the final weights and the optional held-out comparison into
 * the checkpoint's "result".
 */
#include "tools/sim/sim_tune.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "files/safe_file.h"
#include "tools/sim/sim_compare.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/sim_play.h"
#include "tools/sim/sim_run.h"
#include "tools/sim/sim_stats.h"
#include "tools/sim/sim_tune_shards.h"
#include "tools/sim/sim_weights.h"

namespace zorvel::sim {
namespace {

using Json = nlohmann::ordered_json;

// 0 asks for all cores; hardware_concurrency may report 0, so the max keeps at least one thread.
std::int32_t ResolvedThreads(std::int32_t threads) {
  if (threads != 0) return threads;
  return std::max(1, static_cast<std::int32_t>(std::thread::hardware_concurrency()));
}

// printf-style rounding to `digits` decimals, e.g. Fixed(12.345, 1) gives "12.3".
std::string Fixed(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

// Piece counts read well with one decimal, while rows per piece are small fractions that need
// four. The entry must hold generation, mean_score, best_score, elite_score and seconds, or get
// throws.
std::string ProgressText(const TuneSettings& settings, const Json& entry) {
  const int digits = settings.Objective == TuneObjective::Pieces ? 1 : 4;
  return "generation " + std::to_string(entry["generation"].get<std::int32_t>()) + "/" +
         std::to_string(settings.Generations) + ": mean set " +
         Fixed(entry["mean_score"].get<double>(), digits) + ", best " +
         Fixed(entry["best_score"].get<double>(), digits) + ", elite " +
         Fixed(entry["elite_score"].get<double>(), digits) + " " + ObjectiveText(settings.Objective) + " (" +
         Fixed(entry["seconds"].get<double>(), 1) + " s)";
}

// Why a run stops on ties at the limit, and how to go on.
std::string TiesText(const TuneSettings& settings, const TuneState& state, std::int32_t atTheLimit,
                     const std::string& out) {
  // state.Generation counts closed generations, so the one that tied is the next; with Generation
  // 0 the text says "generation 1" and that nothing was written.
  const std::int32_t generation = state.Generation + 1;
  return "generation " + std::to_string(generation) + ": " + std::to_string(atTheLimit) + " of " +
         std::to_string(settings.Population) + " sampled sets survived all " +
         std::to_string(settings.Games) + " games to --max-pieces " + std::to_string(settings.MaxPieces) +
         ", tied at the limit, and the elite of " + std::to_string(settings.Elite) +
         " would be picked among them; tuning stops with the weights unmoved" +
         (state.Generation == 0
              ? std::string(" and nothing written")
              : " (" + out + " holds generation " + std::to_string(state.Generation) + ")") +
         ". Let games end: raise --max-pieces or add garbage (a lower --garbage), and start a new run";
}

// ---- The closing comparison ----

// Writes the final set and compares it with the built-in one; false with `error` when a file
// cannot be written or the games cannot run.
bool CloseRun(const TuneSettings& settings, const TuneState& state, const TuneArgs& args,
              std::int32_t threads, std::ostream& out, Json& result, std::string& error) {
  // Candidate 0 of the generation after the last is what the line below calls the final mean set.
  const EvaluationWeights best = Candidates(settings, state, state.Generation + 1)[0];
  // The weight file is written before the comparison, so a failed write returns before any game is
  // played.
  if (!WriteFileAtomically(args.WeightsOut, WeightsJson(best), error)) return false;
  result = Json{{"weights", WeightsObject(settings, best)}};
  out << "tuned " << settings.Tuned.size() << " weights over " << settings.Generations << " generations of "
      << settings.Population << " sets, " << settings.Games << " games each; the final mean set is in "
      << args.WeightsOut << ", the history in " << args.Out << "\n";
  // With no comparison, `result` holds only "weights", with neither "compare" nor "holds".
  if (settings.CompareGames == 0) return true;

  // Both sides use the same held-out seed, so game i of A and game i of B start alike; only side
  // B's weights are swapped for the tuned set.
  PlayConfig configs[2] = {GameConfig(settings, HeldOutSeed(settings)),
                           GameConfig(settings, HeldOutSeed(settings))};
  configs[1].Weights = SearchWeights(best);
  std::vector<GameResult> results[2];
  // The sides are played one after the other, each with all threads; the pairing below takes
  // result i of both sides as the same game.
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
  // PairedT works on B - A, game by game. The gain holds only when the whole interval lies above
  // zero: mean 3.2 in [0.5, 5.9] holds, while [-0.4, 6.8] does not.
  const PairedMean d = PairedT(a, b);
  const bool holds = d.Low > 0;
  out << "\nheld-out comparison: " << settings.CompareGames << " games of run seed " << HeldOutSeed(settings)
      << (settings.HoldOutSeed ? " (--holdout-seed)" : " (drawn from --seed; --holdout-seed sets it)")
      << ", which no generation played; A the built-in set, B the tuned one\n"
      << CompareText(results[0], results[1], settings.MaxPieces) << "\n"
      << (holds ? "the gain holds: " : "the gain does not hold: ") << ObjectiveText(settings.Objective)
      << " B - A " << Fixed(d.Mean, settings.Objective == TuneObjective::Pieces ? 1 : 4) << " ["
      << Fixed(d.Low, settings.Objective == TuneObjective::Pieces ? 1 : 4) << ", "
      << Fixed(d.High, settings.Objective == TuneObjective::Pieces ? 1 : 4) << "]\n";
  // The per-game lists are dropped so the checkpoint keeps only the summary; seed and games come
  // first, and update then merges the comparison's keys after them.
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
                                                                   {"--compare-games", "compare_games"},
                                                                   {"--holdout-seed", "holdout_seed"}};

// Any objective other than "rows" becomes Pieces; the option's check allows only those two. --only
// names are deduplicated and sorted into weight-file order, so "b,a,b" gives the indices of a and
// b once each, ascending. With no names, every weight is tuned.
TuneSettings SettingsFromArgs(const TuneArgs& args, std::vector<FileId>& inputs) {
  TuneSettings s = args.Settings;
  s.Seed = ParseSeed(args.Seed);
  if (!args.HoldOutSeed.empty()) s.HoldOutSeed = ParseSeed(args.HoldOutSeed);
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
  // Sorting matches the order SettingsFrom demands of a checkpoint's "tuned" list, so a run's own
  // checkpoint reads back.
  std::sort(s.Tuned.begin(), s.Tuned.end());
  if (s.Tuned.empty())
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(kWeightFields)); ++i)
      s.Tuned.push_back(i);
  return s;
}

// An option counts only when it is one of those recorded in args.Given and actually appeared on
// the command line; a default left alone is not "given".
bool Given(const TuneArgs& args, const char* name) {
  for (const CLI::Option* option : args.Given)
    if (option->check_name(name) && option->count() > 0) return true;
  return false;
}

}  // namespace

// Each option that sets TuneSettings goes through `given`, which records it in args.Given for the
// resume check. --generations is recorded too, but RunTune treats it apart from kSettingOptions so
// a resumed run can be extended.
void AddTuneCommand(CLI::App& command, TuneArgs& args) {
  command.description(
      "Search the AI's weights for a set that plays better (noisy cross-entropy method): every generation "
      "plays sets sampled around the mean on the same seeded games and refits to the best. Writes the "
      "history and checkpoint (--out), the final set (--weights-out), and compares it with the built-in set "
      "on fresh games.");
  TuneSettings& s = args.Settings;
  // Returns the option unchanged so registering and recording fit in one expression.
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
  given(command.add_option("--holdout-seed", args.HoldOutSeed,
                           "Run seed of the closing comparison's games; by default drawn from --seed"));
  // These are left out of args.Given, so a resumed run never compares them with the checkpoint.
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
  // Only options given explicitly are compared, after both sides pass through SettingsJson so
  // equal settings serialize alike. The saved settings then replace the parsed ones entirely,
  // except for --generations: at 5 of 10 done, --generations 20 extends the run, while
  // --generations 3 throws.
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
    // A fresh run starts from the settings' start weights; nothing is written until the first
    // generation closes.
    state = StartState(settings);
  }
  const std::int32_t threads = ResolvedThreads(args.Threads);

  // Every input is known: check the outputs before anything runs.
  for (const std::string& path : args.From) {
    std::string error;
    // Each --from file is opened only to prove it can be read and to add its identity to `inputs`,
    // which the output-path check below compares against; the descriptor is closed at once.
    const int fd = OpenInputFile(path, &inputs.emplace_back(), error);
    if (fd < 0) throw InputError{error};
    ::close(fd);
  }
  if (!args.Shard.empty() && !args.From.empty()) throw InputError{"--shard and --from exclude each other"};
  if (args.Shard.empty() != args.Evaluations.empty())
    throw InputError{"--shard and --evaluations go together"};
  // With one path for both, the final weights and the checkpoint would overwrite each other.
  if (args.Out == args.WeightsOut) throw InputError{"--out and --weights-out name the same file"};
  for (const std::string* path : {&args.Out, &args.WeightsOut, &args.Evaluations}) {
    std::string error;
    // Empty paths are skipped; --evaluations is empty unless --shard is given.
    if (!path->empty() && !CheckOutputPath(*path, inputs, error)) throw InputError{error};
  }
  // Only shard work needs a generation left. A plain run whose generations are all done skips the
  // loop and goes straight to CloseRun, which rewrites the weights and replays the comparison.
  if ((!args.Shard.empty() || !args.From.empty()) && state.Generation == settings.Generations)
    throw InputError{"all " + std::to_string(settings.Generations) + " generations are done"};

  if (!args.Shard.empty()) {
    RunArgs run;
    run.Shard = args.Shard;
    // The "K/N" text is parsed by play's own shard handling; ShardIndex counts from 1.
    const PlayConfig shard = RunConfig(run);
    const std::int32_t generation = state.Generation + 1;
    std::vector<std::int64_t> tasks;
    // Tasks are dealt out by stride: with 10 tasks, shard 2/3 gets tasks 1, 4 and 7. The state is
    // left unchanged and no checkpoint is written.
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
    // A shard run computes the same Candidates and GenerationSeed for the same state, which lets
    // its results stand in for games played here.
    const std::vector<EvaluationWeights> sets = Candidates(settings, state, generation);
    const auto begin = std::chrono::steady_clock::now();
    std::vector<GameResult> results;
    // With --from, no games are played, so `seconds` measures reading the shards.
    if (!args.From.empty()) {
      results = ReadShards(args.From, settings, state);
    } else {
      std::vector<std::int64_t> tasks(static_cast<std::size_t>(TaskCount(settings)));
      for (std::size_t t = 0; t < tasks.size(); ++t) tasks[t] = static_cast<std::int64_t>(t);
      results = PlayTasks(settings, sets, GenerationSeed(settings, generation), tasks, threads);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // The tie check comes before the refit, so on this exit the state and checkpoint stay at the
    // previous generation.
    const std::int32_t atTheLimit = SetsAtTheLimit(settings, results);
    if (EliteAmongTies(settings, atTheLimit)) {
      err << "zorvel-sim: " << TiesText(settings, state, atTheLimit, args.Out) << "\n";
      return kExitTiedAtTheLimit;
    }
    // CloseGeneration refits the state and appends this generation's history entry, which
    // ProgressText reads back.
    CloseGeneration(settings, state, sets, results, seconds);
    err << ProgressText(settings, state.History.back()) << "\n";
    // A checkpoint after each generation means a stopped run resumes from the last one closed.
    if (!WriteCheckpoint(args.Out, CheckpointJson(settings, state), err)) return kExitFailure;
    // --from closes a single generation per invocation; when that generation was the last, the
    // loop ends and the closing comparison runs.
    if (!args.From.empty() && state.Generation < settings.Generations) {
      out << "generation " << generation << " of " << settings.Generations << " closed; " << args.Out
          << " holds the state the next generation's shards start from\n";
      return 0;
    }
  }
  // The final checkpoint is the last one plus "result", filled by CloseRun. If CloseRun fails,
  // --out keeps whatever was last written.
  Json checkpoint = CheckpointJson(settings, state);
  std::string error;
  if (!CloseRun(settings, state, args, threads, out, checkpoint["result"], error)) {
    err << "zorvel-sim: " << error << "\n";
    return kExitFailure;
  }
  if (!WriteCheckpoint(args.Out, checkpoint, err)) return kExitFailure;
  return 0;
}

}  // namespace zorvel::sim
