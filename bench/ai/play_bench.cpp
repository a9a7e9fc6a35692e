// Simulator throughput: a fixed set of seeded games played as zorvel-sim play plays them, one
// thread, reported as pieces per CPU second. Games start from seeds 1.. of run seed 1 and stop
// at their piece limit or when they top out. Besides the game's own weights, a set like a tuning
// result (weights below zero) and generated sets within the weights' ranges: each plays its own
// games from the same seeds.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "ai/reference/board_generator.h"
#include "tools/sim/sim_play.h"

namespace zorvel {
namespace {

constexpr std::int32_t kGames = 6;
constexpr std::int32_t kMaxPieces = 300;

// 0: the game's own; 1: the tuned-like set; above: the generated set of that seed.
SearchWeights WeightSet(std::int64_t set) {
  if (set == 0) return kBuiltInSearchWeights;
  if (set == 1) return SearchWeights(testing::TunedLikeWeights());
  return SearchWeights(testing::GenerateWeights(static_cast<std::uint64_t>(set)));
}

void PlayFixedGames(benchmark::State& state) {
  sim::PlayConfig config;
  config.LookAhead = static_cast<std::int32_t>(state.range(0));
  config.Garbage = static_cast<std::int32_t>(state.range(1));
  config.MaxPieces = kMaxPieces;
  config.Weights = WeightSet(state.range(2));
  std::int64_t pieces = 0;
  for (auto _ : state) {
    for (std::int32_t game = 1; game <= kGames; ++game) {
      pieces += sim::PlayGame(config, game, LineSink{}, nullptr).Pieces;
    }
  }
  state.counters["pieces"] = benchmark::Counter(static_cast<double>(pieces), benchmark::Counter::kIsRate);
}

void WeightSets(benchmark::internal::Benchmark* b) {
  for (const std::int64_t lookAhead : {2, 1}) {
    for (const std::int64_t set : {0, 1, 4, 5, 13}) b->Args({lookAhead, 10, set});
  }
}

BENCHMARK(PlayFixedGames)
    ->ArgNames({"lookahead", "garbage", "weights"})
    ->Apply(WeightSets)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace
}  // namespace zorvel

BENCHMARK_MAIN();
