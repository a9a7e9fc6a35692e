// Simulator throughput: a fixed set of seeded games played as zorvel-sim play plays them, one
// thread, reported as pieces per CPU second. Games start from seeds 1.. of run seed 1 and stop
// at their piece limit or when they top out.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "tools/sim/sim_play.h"

namespace zorvel {
namespace {

constexpr std::int32_t kGames = 6;
constexpr std::int32_t kMaxPieces = 300;

void PlayFixedGames(benchmark::State& state) {
  sim::PlayConfig config;
  config.LookAhead = static_cast<std::int32_t>(state.range(0));
  config.Garbage = static_cast<std::int32_t>(state.range(1));
  config.MaxPieces = kMaxPieces;
  std::int64_t pieces = 0;
  for (auto _ : state) {
    for (std::int32_t game = 1; game <= kGames; ++game) {
      pieces += sim::PlayGame(config, game, LineSink{}, nullptr).Pieces;
    }
  }
  state.counters["pieces"] = benchmark::Counter(static_cast<double>(pieces), benchmark::Counter::kIsRate);
}

BENCHMARK(PlayFixedGames)
    ->ArgNames({"lookahead", "garbage"})
    ->Args({2, 10})
    ->Args({1, 10})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace
}  // namespace zorvel

BENCHMARK_MAIN();
