// Decision time of the game's AI against the literal oracle, at look-ahead 1 and 2, one benchmark
// per position: DecideReport (the choice and the best alternatives with exact scores, what the
// window and the page decide per piece), ChoosePlacement (the choice alone, as the simulator
// plays), DecidePlacement (every placement's exact score, as `zorvel-sim eval` prints them), and a
// trial of a placement started and moved on (what T and each move of its ghost cost in the window).
// The positions come from seeded games played by the real PlayStep at fall interval 1: every 25th
// piece, from games with and without garbage rows. After the runs a summary gives the median and
// slowest position per AI and depth and the literal-to-fast ratio of the medians. The choice is
// also timed under other weight sets on the same positions (a tuned-like set with weights below
// zero and generated sets), each against the game's own set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ai/ai_driver.h"
#include "ai/placement_explain.h"
#include "ai/reference/board_generator.h"
#include "ai/reference/reference_ai.h"
#include "flow/play_step.h"
#include "tests/support/test_game.h"

namespace zorvel {
namespace {

constexpr int kPositionsPerGame = 8;
// Seeds of the generated weight sets timed (each with weights below zero), and their names.
constexpr std::uint64_t kGeneratedSets[] = {4, 5, 13};
constexpr const char* kGeneratedNames[] = {"Generated4", "Generated5", "Generated13"};
constexpr int kEvery = 25;

// Keeps every kEvery-th position the AI decides, until `wanted` are kept.
struct PositionRecorder {
  std::vector<Game>& Recorded;
  int Pieces = 0;
  int Wanted = 0;
  void operator()(Game& game) {
    if (++Pieces % kEvery == 0 && Wanted > 0) {
      Recorded.push_back(game);
      --Wanted;
    }
    AiPlacePiece(game);
  }
};

// One seeded game per entry of the garbage intervals, `kPositionsPerGame` positions from each;
// a game that ends early is followed by the next seed.
std::vector<Game> RecordPositions() {
  std::vector<Game> positions;
  PositionRecorder recorder{positions};
  std::uint64_t seed = 1;
  for (std::int32_t garbage : {55, 55, 20, 10, 5}) {
    recorder.Wanted = kPositionsPerGame;
    while (recorder.Wanted > 0) {
      Game game = testing::MakeGame(seed++);
      GameSettings settings{1, garbage, 1, 1};
      PanelRequests requests{};
      const EditMap map{};
      ResetGame(game, settings, requests, map);
      recorder.Pieces = 0;
      PlayOutcome outcome = PlayOutcome::Playing;
      for (int frame = 0; frame < 200000 && recorder.Wanted > 0 && outcome == PlayOutcome::Playing; ++frame) {
        outcome = PlayStep(game, settings, requests, recorder);
      }
    }
  }
  return positions;
}

using DecideFn = void (*)(const Game&, const SearchWeights&);

void Decide(benchmark::State& state, const Game* position, DecideFn decide, std::int32_t lookAhead,
            const SearchWeights* weights) {
  Game game = *position;
  game.InForce.LookAhead = lookAhead;
  for (auto _ : state) decide(game, *weights);
}

// The weight sets the choice is timed with besides the game's own: one like a tuning result, with
// weights below zero, and generated sets within the weights' ranges.
struct NamedWeights {
  const char* Name;
  SearchWeights Weights;
};

std::vector<NamedWeights> OtherWeightSets() {
  std::vector<NamedWeights> sets{{"Tuned", SearchWeights(testing::TunedLikeWeights())}};
  for (const std::uint64_t seed : {kGeneratedSets[0], kGeneratedSets[1], kGeneratedSets[2]}) {
    sets.push_back({kGeneratedNames[sets.size() - 1], SearchWeights(testing::GenerateWeights(seed))});
  }
  return sets;
}

// Collects the time per decision of every run, grouped by AI and depth.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string& name = run.run_name.function_name;
      const std::string group = name.substr(0, name.rfind('/'));
      real_[group].push_back(run.GetAdjustedRealTime());  // microseconds
      cpu_[group].push_back(run.GetAdjustedCPUTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Median and slowest position per group, by wall-clock and by CPU time (the machine is shared,
  // so CPU time is the steadier figure), and the literal-to-fast ratio of the medians.
  void PrintSummary() const {
    std::map<std::string, double> medians;
    std::printf("\n%-14s %10s %10s %10s %10s %6s\n", "group", "median", "max", "cpu median", "cpu max",
                "count");
    for (const auto& [group, real] : real_) {
      const Spread wall = SpreadOf(real);
      const Spread cpu = SpreadOf(cpu_.at(group));
      medians[group] = cpu.Median;
      std::printf("%-14s %8.0fus %8.0fus %8.0fus %8.0fus %6zu\n", group.c_str(), wall.Median, wall.Max,
                  cpu.Median, cpu.Max, real.size());
    }
    // Scores gives every placement's exact score, as the literal oracle does; Decide only those
    // of the choice and the best alternatives; Choose only the choice.
    for (const char* depth : {"LA1", "LA2"}) {
      for (const char* ai : {"Decide", "Choose", "Scores"}) {
        const auto fast = medians.find(std::string(ai) + "/" + depth);
        const auto literal = medians.find(std::string("Literal/") + depth);
        if (fast == medians.end() || literal == medians.end()) continue;
        RatioLine(ai, depth, *literal, *fast);
      }
    }
    // The choice under other weight sets against the game's own, on the same positions.
    for (const char* depth : {"LA1", "LA2"}) {
      const auto own = medians.find(std::string("Choose/") + depth);
      if (own == medians.end()) continue;
      for (const auto& [group, median] : medians) {
        if (group.rfind("Choose-", 0) != 0 || group.substr(group.rfind('/') + 1) != depth) continue;
        std::printf("%s / Choose at %s: %.2fx by cpu medians\n", group.c_str(), depth, median / own->second);
      }
    }
  }

 private:
  // The literal oracle's median over the AI's, and the same per position.
  void RatioLine(const char* ai, const char* depth, const std::pair<const std::string, double>& literal,
                 const std::pair<const std::string, double>& fast) const {
    std::printf("literal / %s at %s: %.1fx by cpu medians", ai, depth, literal.second / fast.second);
    const std::vector<double>& fastTimes = cpu_.at(fast.first);
    const std::vector<double>& literalTimes = cpu_.at(literal.first);
    if (fastTimes.size() == literalTimes.size()) {  // both ran every position, in the same order
      std::vector<double> ratios;
      for (std::size_t i = 0; i < fastTimes.size(); ++i) ratios.push_back(literalTimes[i] / fastTimes[i]);
      std::sort(ratios.begin(), ratios.end());
      std::printf("; per position: median %.1fx, lowest %.1fx", SpreadOf(ratios).Median, ratios.front());
    }
    std::printf("\n");
  }

  struct Spread {
    double Median;
    double Max;
  };
  static Spread SpreadOf(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    return {n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2, times.back()};
  }

  std::map<std::string, std::vector<double>> real_;
  std::map<std::string, std::vector<double>> cpu_;
};

}  // namespace
}  // namespace zorvel

int main(int argc, char** argv) {
  using namespace zorvel;
  static const std::vector<Game> positions = RecordPositions();

  // The two AIs must choose alike before their speed means anything.
  int disagreements = 0;
  for (const Game& position : positions) {
    for (std::int32_t lookAhead : {1, 2}) {
      Game game = position;
      game.InForce.LookAhead = lookAhead;
      const AiDecision fast = DecidePlacement(game);
      const AiDecision literal = reference::DecidePlacement(game);
      const DecisionReport report = ReportDecision(game, fast);
      const DecisionReport ranked = DecideReport(game);
      bool same = fast.Chosen == literal.Chosen && fast.Count == literal.Count &&
                  ChoosePlacement(game) == fast.Chosen && std::memcmp(&report, &ranked, sizeof report) == 0;
      for (std::int32_t i = 1; i <= fast.Count; ++i) same = same && fast.Scores[i] == literal.Scores[i];
      disagreements += same ? 0 : 1;
    }
  }
  // Under the other weight sets the choice must be the literal oracle's with the same weights.
  static const std::vector<NamedWeights> otherSets = OtherWeightSets();
  for (const NamedWeights& set : otherSets) {
    for (const Game& position : positions) {
      for (std::int32_t lookAhead : {1, 2}) {
        Game game = position;
        game.InForce.LookAhead = lookAhead;
        const AiDecision literal = reference::DecidePlacement(game, set.Weights.Weights);
        disagreements += ChoosePlacement(game, set.Weights) == literal.Chosen ? 0 : 1;
      }
    }
  }
  // A signature of every decision: an optimisation that changes it has changed the play.
  std::uint64_t signature = 14695981039346656037ull;
  auto mix = [&signature](std::int32_t value) {
    signature = (signature ^ static_cast<std::uint32_t>(value)) * 1099511628211ull;
  };
  for (const Game& position : positions) {
    for (std::int32_t lookAhead : {1, 2}) {
      Game game = position;
      game.InForce.LookAhead = lookAhead;
      const AiDecision decision = DecidePlacement(game);
      mix(decision.Chosen);
      for (std::int32_t i = 1; i <= decision.Count; ++i) mix(decision.Scores[i]);
    }
  }
  std::printf("%zu positions; fast and literal decisions disagree on %d; decision signature %016llx\n",
              positions.size(), disagreements, static_cast<unsigned long long>(signature));
  // The committed signature: a change of play must come with a new value in a reviewed commit.
  constexpr std::uint64_t kExpectedSignature = 0x271c0fb244274e2dull;
  if (signature != kExpectedSignature) {
    std::printf("the decision signature differs from the committed %016llx\n",
                static_cast<unsigned long long>(kExpectedSignature));
    return 1;
  }

  struct Variant {
    const char* Name;
    DecideFn Fn;
    std::int32_t LookAhead;
    double MinTime;
  };
  const DecideFn decide = [](const Game& game, const SearchWeights& w) {
    benchmark::DoNotOptimize(DecideReport(game, w));
  };
  const DecideFn choose = [](const Game& game, const SearchWeights& w) {
    benchmark::DoNotOptimize(ChoosePlacement(game, w));
  };
  const DecideFn scores = [](const Game& game, const SearchWeights& w) {
    benchmark::DoNotOptimize(DecidePlacement(game, w));
  };
  // A trial of a placement: started (every exact score, the choice and the tried one explained) and
  // moved on (one placement explained and ranked), as the window does on T and on each move.
  const DecideFn trial = [](const Game& game, const SearchWeights& w) {
    PlacementTrial started;
    benchmark::DoNotOptimize(StartPlacementTrial(started, game, 1, w));
  };
  const DecideFn move = [](const Game& game, const SearchWeights& w) {
    PlacementTrial moved{};
    moved.Decision.Count = PlacementTable(game.Piece.Kind).Count;
    TryPlacement(moved, game, moved.Decision.Count, w);
    benchmark::DoNotOptimize(moved.Why);
  };
  const DecideFn literal = [](const Game& game, const SearchWeights& w) {
    benchmark::DoNotOptimize(reference::DecidePlacement(game, w.Weights));
  };
  const Variant variants[] = {
      {"Decide/LA1", decide, 1, 0.05}, {"Decide/LA2", decide, 2, 0.1},    {"Choose/LA1", choose, 1, 0.05},
      {"Choose/LA2", choose, 2, 0.1},  {"Scores/LA1", scores, 1, 0.05},   {"Scores/LA2", scores, 2, 0.1},
      {"Trial/LA1", trial, 1, 0.05},   {"Trial/LA2", trial, 2, 0.1},      {"Move/LA1", move, 1, 0.05},
      {"Move/LA2", move, 2, 0.1},      {"Literal/LA1", literal, 1, 0.05}, {"Literal/LA2", literal, 2, 0.2}};
  for (const Variant& v : variants) {
    for (std::size_t i = 0; i < positions.size(); ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "%s/pos%02zu", v.Name, i);
      benchmark::RegisterBenchmark(name, Decide, &positions[i], v.Fn, v.LookAhead, &kBuiltInSearchWeights)
          ->Unit(benchmark::kMicrosecond)
          ->MinTime(v.MinTime);
    }
  }
  for (const NamedWeights& set : otherSets) {
    for (std::int32_t lookAhead : {1, 2}) {
      for (std::size_t i = 0; i < positions.size(); ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Choose-%s/LA%d/pos%02zu", set.Name, lookAhead, i);
        benchmark::RegisterBenchmark(name, Decide, &positions[i], choose, lookAhead, &set.Weights)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(lookAhead == 1 ? 0.05 : 0.1);
      }
    }
  }

  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return disagreements == 0 ? 0 : 1;
}
