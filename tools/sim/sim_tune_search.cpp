/*
 * Runs the noisy cross-entropy search for tuning. StartState gives each tuned weight a mean and a
 * first sigma, and Candidates draws each generation's sets from them. PlayTasks plays the sets'
 * games across threads, and CloseGeneration scores the sets, refits mean and sigma to the elite
 * and appends a history entry. The state is indexed by position in settings.Tuned. Every random
 * number comes from settings.Seed through a separate stream mixed with the generation number. So,
 * from the same state, a generation's candidates and games come out the same however often they
 * are rebuilt.
 */
#include "tools/sim/sim_tune_search.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "field/random.h"
#include "tools/sim/sim_stats.h"

namespace zorvel::sim {
namespace {

using Json = nlohmann::ordered_json;

// Streams of the run's seed: each use draws from its own, so none repeats another's numbers.
constexpr std::uint64_t kGameStream = 0x67616d6573;   // the generations' games
constexpr std::uint64_t kSampleStream = 0x73616d70;   // the candidates' samples
constexpr std::uint64_t kHeldOutStream = 0x686f6c64;  // the closing comparison's games

// (0, 1), from 31 bits of the game's own generator.
double Uniform(RandomSource& random) {
  // The half offset keeps the result strictly between 0 and 1 for any draw from 0 to 0x7FFFFFFE,
  // so the log in Gaussian never sees zero.
  return (Random(random, 0x7FFFFFFE) + 0.5) / 2147483647.0;
}

// Box-Muller: one standard normal value.
double Gaussian(RandomSource& random) {
  const double u = Uniform(random);
  const double v = Uniform(random);
  // Only the cosine branch is used and the sine value is dropped, so each call consumes exactly
  // two uniforms.
  return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * 3.14159265358979323846 * v);
}

// The first standard deviation is Spread times the start value's size, clamped to at least 1 and
// at most the field's span. Example: Spread 0.5 with start 40 gives 20, and a start of 0 gives 1.
double FirstSigma(const TuneSettings& settings, std::size_t i) {
  const WeightField& field = TunedField(settings, i);
  const double size = std::abs(static_cast<double>(settings.Start.*field.Member));
  return std::clamp(settings.Spread * size, 1.0, static_cast<double>(field.Max) - field.Min);
}

// The value is clamped to the field's range first, then rounded half away from zero. With Min -5,
// the value -7.6 becomes -5, and 3.5 becomes 4.
std::int32_t Rounded(double value, const WeightField& field) {
  return static_cast<std::int32_t>(std::llround(std::clamp(value, double(field.Min), double(field.Max))));
}

}  // namespace

const char* ObjectiveName(TuneObjective objective) {
  return objective == TuneObjective::Pieces ? "pieces" : "rows";
}

const char* ObjectiveText(TuneObjective objective) {
  return objective == TuneObjective::Pieces ? "pieces survived" : "rows per piece";
}

// `i` is a position in settings.Tuned; the number stored there indexes kWeightFields.
const WeightField& TunedField(const TuneSettings& settings, std::size_t i) {
  return kWeightFields[settings.Tuned[i]];
}

// An ordered_json object keeps the keys in the order of settings.Tuned.
nlohmann::ordered_json WeightsObject(const TuneSettings& settings, const EvaluationWeights& weights) {
  Json json = Json::object();
  for (std::size_t i = 0; i < settings.Tuned.size(); ++i)
    json[TunedField(settings, i).Name] = weights.*TunedField(settings, i).Member;
  return json;
}

// Mean starts at the start set's integer weights, and Sigma at FirstSigma, one entry per tuned
// weight.
TuneState StartState(const TuneSettings& settings) {
  TuneState state;
  for (std::size_t i = 0; i < settings.Tuned.size(); ++i) {
    state.Mean.push_back(settings.Start.*TunedField(settings, i).Member);
    state.Sigma.push_back(FirstSigma(settings, i));
  }
  return state;
}

// The seed depends on the generation only, not on the candidate, so every set of a generation
// plays the same deals.
std::uint64_t GenerationSeed(const TuneSettings& settings, std::int32_t generation) {
  return MixSeed(MixSeed(settings.Seed, kGameStream), static_cast<std::uint64_t>(generation));
}

std::uint64_t HeldOutSeed(const TuneSettings& settings) {
  // value_or keeps an explicit hold-out seed, even zero, and falls back to the derived seed only
  // when none was given.
  return settings.HoldOutSeed.value_or(MixSeed(settings.Seed, kHeldOutStream));
}

std::vector<EvaluationWeights> Candidates(const TuneSettings& settings, const TuneState& state,
                                          std::int32_t generation) {
  // The sample generator is reseeded per generation, so rebuilding a generation from the same
  // state yields identical candidates.
  RandomSource random =
      SeededRandom(MixSeed(MixSeed(settings.Seed, kSampleStream), static_cast<std::uint64_t>(generation)));
  // There are Population + 1 copies of Start, so weights outside Tuned keep the start's values in
  // every set.
  std::vector<EvaluationWeights> sets(static_cast<std::size_t>(settings.Population) + 1, settings.Start);
  for (std::size_t c = 0; c < sets.size(); ++c) {
    for (std::size_t i = 0; i < settings.Tuned.size(); ++i) {
      const WeightField& field = TunedField(settings, i);
      // Set 0 draws nothing. Later sets draw one Gaussian per tuned weight in order, so each
      // sample's numbers depend on its index and on the number of tuned weights.
      const double value = c == 0 ? state.Mean[i] : state.Mean[i] + state.Sigma[i] * Gaussian(random);
      sets[c].*field.Member = Rounded(value, field);
    }
  }
  return sets;
}

double ObjectiveOf(TuneObjective objective, const GameResult& result) {
  return objective == TuneObjective::Pieces ? PiecesSurvived(result) : RowsPerPiece(result);
}

PlayConfig GameConfig(const TuneSettings& settings, std::uint64_t runSeed) {
  PlayConfig config;
  config.Seed = runSeed;
  config.LookAhead = settings.LookAhead;
  config.Garbage = settings.Garbage;
  config.MaxPieces = settings.MaxPieces;
  return config;
}

std::int64_t TaskCount(const TuneSettings& settings) {
  // Example: Population 16 and Games 8 give 17 * 8 = 136 tasks.
  return static_cast<std::int64_t>(settings.Population + 1) * settings.Games;
}

std::vector<GameResult> PlayTasks(const TuneSettings& settings, const std::vector<EvaluationWeights>& sets,
                                  std::uint64_t runSeed, const std::vector<std::int64_t>& tasks,
                                  std::int32_t threads) {
  // Every config gets the same runSeed, so a game number deals the same pieces under every set's
  // weights.
  std::vector<PlayConfig> configs;
  for (const EvaluationWeights& weights : sets) {
    configs.push_back(GameConfig(settings, runSeed));
    configs.back().Weights = SearchWeights(weights);
  }
  std::vector<GameResult> results(tasks.size());
  std::atomic<std::size_t> next{0};
  // Each worker takes the next unclaimed index from `next`. Every result slot is written by
  // exactly one thread, and the joins below finish before `results` is read.
  const auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < tasks.size();) {
      const std::int64_t task = tasks[i];
      // A task maps to a set and a game. Example: Games 8 and task 19 give set 2 (19 / 8), game 4
      // (19 % 8 + 1).
      results[i] = PlayGame(configs[static_cast<std::size_t>(task / settings.Games)],
                            static_cast<std::int32_t>(task % settings.Games) + 1, LineSink{}, nullptr);
    }
  };
  // Never more workers than tasks. A thread count of 0 or 1 spawns no threads and the caller does
  // all the work.
  const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(threads), tasks.size());
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < workers; ++t) pool.emplace_back(work);
  // The calling thread works too, so only workers - 1 threads are spawned.
  work();
  for (std::thread& thread : pool) thread.join();
  return results;
}

// This reads `results` in full task order: set c's games start at index c * Games. Index 0, the
// mean set, is skipped.
std::int32_t SetsAtTheLimit(const TuneSettings& settings, const std::vector<GameResult>& results) {
  std::int32_t sets = 0;
  for (std::int32_t c = 1; c <= settings.Population; ++c) {
    const auto games = results.begin() + static_cast<std::ptrdiff_t>(c) * settings.Games;
    sets += std::all_of(games, games + settings.Games, Censored) ? 1 : 0;
  }
  return sets;
}

bool EliteAmongTies(const TuneSettings& settings, std::int32_t setsAtTheLimit) {
  // Example: with the pieces objective and Elite 4, five sampled sets at the limit give true.
  // Under rows per piece it is always false.
  return settings.Objective == TuneObjective::Pieces && setsAtTheLimit > settings.Elite;
}

void CloseGeneration(const TuneSettings& settings, TuneState& state,
                     const std::vector<EvaluationWeights>& sets, const std::vector<GameResult>& results,
                     double seconds) {
  const std::int32_t generation = state.Generation + 1;
  // A set's score is its objective averaged over its Games games, in the task order that PlayTasks
  // and ReadShards produce.
  std::vector<double> scores(sets.size(), 0.0);
  for (std::size_t c = 0; c < sets.size(); ++c) {
    for (std::int32_t j = 0; j < settings.Games; ++j)
      scores[c] += ObjectiveOf(settings.Objective, results[c * settings.Games + j]);
    scores[c] /= settings.Games;
  }
  // The elite are the best of the samples alone, so the refit fits the Gaussians to draws from
  // them. The mean set is their centre, no draw: in the elite it would pull the mean back to where
  // it was and narrow the spread whenever it played well, holding the search where it stands.
  std::vector<std::size_t> order;
  for (std::size_t c = 1; c < sets.size(); ++c) order.push_back(c);
  // Samples are ranked best first. stable_sort leaves tied scores in index order, so the elite is
  // the same on every run.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
  // The elite is taken from the ranked samples, so Elite must not exceed Population.
  const std::size_t elite = static_cast<std::size_t>(settings.Elite);
  double eliteScore = 0;
  for (std::size_t e = 0; e < elite; ++e) eliteScore += scores[order[e]];
  eliteScore /= static_cast<double>(elite);

  for (std::size_t i = 0; i < settings.Tuned.size(); ++i) {
    const auto member = TunedField(settings, i).Member;
    double mean = 0;
    // The refit uses the rounded integer weights the sets actually played, not the raw Gaussian
    // draws.
    for (std::size_t e = 0; e < elite; ++e) mean += sets[order[e]].*member;
    mean /= static_cast<double>(elite);
    double variance = 0;
    for (std::size_t e = 0; e < elite; ++e) {
      const double d = sets[order[e]].*member - mean;
      variance += d * d;
    }
    // This is the population variance (dividing by elite, not elite - 1); it is zero when all
    // elite sets agree on this weight.
    variance /= static_cast<double>(elite);
    // The noise is a fixed share of the first sigma, so sigma never falls below it. Example: first
    // sigma 20 and Noise 0.1 give a floor of 2.
    const double noise = settings.Noise * FirstSigma(settings, i);
    state.Mean[i] = mean;
    state.Sigma[i] = std::sqrt(variance + noise * noise);
  }
  state.Generation = generation;
  Json sampled = Json::array();
  // "scores" lists only the sampled sets, in candidate order; the mean set's score is stored
  // separately as mean_score.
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

}  // namespace zorvel::sim
