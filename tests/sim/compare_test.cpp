#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "tests/sim/sim_test_support.h"
#include "tools/sim/sim_compare.h"
#include "tools/sim/sim_stats.h"

namespace zorvel::sim {
namespace {

using Json = nlohmann::json;
using testing::Sim;
using testing::SimRun;
using testing::Slurp;

TEST(Statistics, PairedMeansTakeStudentsT) {
  // Differences 1, 2, 2, 3: mean 2, standard error sqrt(2/3)/2, t(3) quantile 3.182446; p from scipy.
  const PairedMean up = PairedT({1, 2, 3, 4}, {2, 4, 5, 7});
  EXPECT_DOUBLE_EQ(up.Mean, 2.0);
  EXPECT_NEAR(up.Low, 2.0 - 3.182446 * 0.408248, 1e-5);
  EXPECT_NEAR(up.High, 2.0 + 3.182446 * 0.408248, 1e-5);
  EXPECT_NEAR(up.P, 0.01627660345942856, 1e-12);
  // No spread: a shift in every game is certain, identical games tell nothing, one pair neither.
  EXPECT_EQ(PairedT({1, 2, 3}, {2, 3, 4}).P, 0.0);
  EXPECT_EQ(PairedT({5, 5, 5}, {5, 5, 5}).P, 1.0);
  EXPECT_EQ(PairedT({1}, {9}).P, 1.0);
}

TEST(Statistics, TopOutsTakeAnExactPairedTestAndTheIntervalThatInvertsIt) {
  struct Case {
    std::int64_t games, onlyA, onlyB, both;
    double p;
  };
  // Five top-outs under A alone in 60 games, two in two: what a t interval called certain.
  for (const Case& c : {Case{60, 5, 0, 0, 0.0625}, Case{2, 2, 0, 0, 0.5}, Case{60, 0, 0, 3, 1.0},
                        Case{40, 3, 12, 5, 0.03515625}, Case{40, 2, 11, 0, 0.0224609375}}) {
    std::vector<bool> a(static_cast<std::size_t>(c.games)), b(a.size());
    std::size_t i = 0;
    for (std::int64_t k = 0; k < c.onlyA; ++k, ++i) a[i] = true;
    for (std::int64_t k = 0; k < c.onlyB; ++k, ++i) b[i] = true;
    for (std::int64_t k = 0; k < c.both; ++k, ++i) a[i] = b[i] = true;
    for (const double confidence : {0.95, 1 - 0.05 / 3}) {
      const PairedRates r = PairedProportions(a, b, confidence);
      EXPECT_NEAR(r.P, c.p, 1e-12) << c.onlyA << " against " << c.onlyB;
      EXPECT_DOUBLE_EQ(r.Difference, static_cast<double>(c.onlyB - c.onlyA) / static_cast<double>(c.games));
      EXPECT_LE(r.Low, r.Difference);
      EXPECT_GE(r.High, r.Difference);
      // The interval leaves out 0 exactly when the test rejects at its level.
      EXPECT_EQ(r.Low > 0 || r.High < 0, r.P <= 1 - confidence) << c.onlyA << " against " << c.onlyB;
    }
  }
  // Clopper-Pearson for 11 of 13 (R's binom.test: [0.5455, 0.9808]), times 13 / 40.
  std::vector<bool> a(40, false), b(40, false);
  for (std::size_t i = 0; i < 13; ++i) (i < 2 ? a : b)[i] = true;
  const PairedRates r = PairedProportions(a, b);
  EXPECT_NEAR(r.Low, 13.0 / 40 * (2 * 0.5455 - 1), 1e-4);
  EXPECT_NEAR(r.High, 13.0 / 40 * (2 * 0.9808 - 1), 1e-4);
}

TEST(Statistics, MedianKaplanMeierAndItsMedian) {
  EXPECT_EQ(Median({600, 100, 371, 460, 200, 500}), 415.5);
  EXPECT_EQ(Median({3, 1, 2}), 2.0);

  // Tied times, and censoring at a time with an event: the censored one is still at risk there.
  const std::vector<SurvivalStep> km =
      KaplanMeier({10, 5, 3, 8, 5, 10}, {false, true, true, true, false, false});
  ASSERT_EQ(km.size(), 3u);
  EXPECT_EQ(km[0].Time, 3);
  EXPECT_EQ(km[0].AtRisk, 6);
  EXPECT_NEAR(km[0].Survival, 5.0 / 6, 1e-15);
  EXPECT_EQ(km[1].AtRisk, 5);
  EXPECT_NEAR(km[1].Survival, 4.0 / 6, 1e-15);
  EXPECT_EQ(km[2].AtRisk, 3);
  EXPECT_NEAR(km[2].Survival, 4.0 / 6 * 2 / 3, 1e-15);
  EXPECT_EQ(KaplanMeierMedian(km), 8.0);  // 4/9 is the first step at or below one half

  // Most games at the limit: the curve never reaches one half, though the plain median is the limit.
  EXPECT_FALSE(KaplanMeierMedian(KaplanMeier({1000, 1000, 1000, 200}, {false, false, false, true})));
  // Exactly one half counts as reached.
  EXPECT_EQ(KaplanMeierMedian(KaplanMeier({100, 300}, {true, false})), 100.0);
}

TEST(Statistics, ZorvelRateCountsZorvelsPerHundredPiecesPlaced) {
  GameResult r{.Game = 1, .Pieces = 1, .Rows = 0, .Clears = {}, .End = GameEnd::TopOut};
  EXPECT_FALSE(ZorvelRate(r).has_value());  // no piece placed: no rate
  r.Pieces = 81;                            // 80 placed
  r.Clears[1] = 4;
  r.Clears[4] = 2;
  EXPECT_DOUBLE_EQ(*ZorvelRate(r), 2.5);
  r.End = GameEnd::MaxPieces;
  r.Pieces = 80;
  EXPECT_DOUBLE_EQ(*ZorvelRate(r), 2.5);
  EXPECT_EQ(FindGameMeasure("zorvels")->Id, GameMeasureId::ZorvelRate);
  EXPECT_FALSE(FindGameMeasure("rows")->Verdict);
  EXPECT_EQ(FindGameMeasure("lines"), nullptr);
}

// Two samples of ONE configuration: the overall verdict may call a difference in at most about 5%
// of comparisons. Games drawn from a model like the simulator's (a chance to top out at every
// piece, a limit that most games reach, rows in zorvels and singly), 60 against 60, many times.
TEST(Statistics, OneConfigurationAgainstItselfIsCalledDifferentInAtMostFivePercent) {
  std::mt19937_64 random(20);
  static constexpr std::int32_t kLimit = 300;
  auto game = [&random](std::int32_t number) {
    std::geometric_distribution<std::int32_t> life(0.002);
    std::normal_distribution<double> rate(0.45, 0.03);
    GameResult r;
    r.Game = number;
    const std::int32_t placed = std::min(life(random), kLimit);
    r.End = placed < kLimit ? GameEnd::TopOut : GameEnd::MaxPieces;
    r.Pieces = placed + (r.End == GameEnd::TopOut ? 1 : 0);
    r.Rows = static_cast<std::int32_t>(std::lround(std::max(0.0, rate(random)) * placed));
    // Some of the rows come in zorvels, the rest singly.
    std::binomial_distribution<std::int32_t> zorvels(r.Rows / 4, 0.5);
    r.Clears[4] = zorvels(random);
    r.Clears[1] = r.Rows - 4 * r.Clears[4];
    return r;
  };
  constexpr int kComparisons = 2000;
  int different = 0;
  for (int k = 0; k < kComparisons; ++k) {
    std::vector<GameResult> a, b;
    for (std::int32_t g = 1; g <= 60; ++g) {
      a.push_back(game(g));
      b.push_back(game(g));
    }
    if (CompareJson(a, b, kLimit)["verdict"] != "no detectable difference between A and B") ++different;
  }
  const double rate = static_cast<double>(different) / kComparisons;
  RecordProperty("called_different", std::to_string(rate));
  EXPECT_LE(rate, 0.06);
  EXPECT_GE(rate, 0.01) << "no test this blunt would tell a real difference";
}

using Compare = testing::SimFiles;

TEST_F(Compare, PlaysTheSameGamesAsPlayUnderEachConfiguration) {
  const std::vector<std::string> run{"--seed", "4", "--games", "6", "--max-pieces", "120"};
  std::vector<std::string> args{"compare",   "--a-garbage",   "10",        "--b-garbage",      "5",
                                "--trace-a", Path("a.jsonl"), "--trace-b", Path("b.jsonl.gz"), "--json"};
  args.insert(args.end(), run.begin(), run.end());
  const SimRun compared = Sim(args);
  ASSERT_EQ(compared.Code, 0) << compared.Err;
  const Json result = Json::parse(compared.Out);

  for (const char* side : {"a", "b"}) {
    std::vector<std::string> play{
        "play",   "--garbage", side[0] == 'a' ? "10" : "5",
        "--json", "--trace",   Path(side[0] == 'a' ? "play-a.jsonl" : "play-b.jsonl")};
    play.insert(play.end(), run.begin(), run.end());
    const SimRun played = Sim(play);
    ASSERT_EQ(played.Code, 0) << played.Err;
    EXPECT_EQ(result[std::string("results_") + side], Json::parse(played.Out)["results"]) << side;
  }
  EXPECT_EQ(Slurp(Path("a.jsonl")), Slurp(Path("play-a.jsonl")));

  // Two traces compare as the games they hold; a compressed one too.
  const SimRun fromTraces = Sim({"compare", Path("a.jsonl"), Path("b.jsonl.gz"), "--json"});
  ASSERT_EQ(fromTraces.Code, 0) << fromTraces.Err;
  EXPECT_EQ(Json::parse(fromTraces.Out)["measures"], result["measures"]);

  const Json& pieces = result["measures"]["pieces_survived"];
  EXPECT_LE(pieces["interval"][0].get<double>(), pieces["difference"].get<double>());
  EXPECT_GE(pieces["interval"][1].get<double>(), pieces["difference"].get<double>());
}

TEST_F(Compare, SameConfigurationShowsNoDifference) {
  const SimRun run = Sim({"compare", "--games", "4", "--max-pieces", "80", "--garbage", "10"});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_NE(run.Out.find("verdict: no detectable difference between A and B"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("A: look-ahead 1, garbage every 10 pieces"), std::string::npos) << run.Out;
}

TEST_F(Compare, ShardsPlayTheirShareOfTheSameGames) {
  const SimRun run = Sim({"compare", "--games", "5", "--max-pieces", "40", "--shard", "2/2", "--json"});
  ASSERT_EQ(run.Code, 0) << run.Err;
  const Json result = Json::parse(run.Out);
  ASSERT_EQ(result["results_a"].size(), 2u);
  EXPECT_EQ(result["results_a"][0]["game"], 2);
  EXPECT_EQ(result["results_b"][1]["game"], 4);
}

// --until-decided plays a batch on each side, tests, and goes on only while the test has not
// decided; the traces hold the games it played, and the same traces tested afterwards agree.
TEST_F(Compare, UntilDecidedPlaysBatchesUntilTheTestDecides) {
  const SimRun run = Sim({"compare", "--until-decided", "--measure", "pieces", "--h1", "6", "--batch", "4",
                          "--max-games", "40", "--max-pieces", "60", "--a-garbage", "5", "--trace-a",
                          Path("a.jsonl"), "--trace-b", Path("b.jsonl"), "--json"});
  ASSERT_EQ(run.Code, 0) << run.Err;
  const Json result = Json::parse(run.Out);
  const Json& sequential = result["sequential"];
  const std::int64_t games = sequential["games"];
  EXPECT_EQ(games % 4, 0);
  EXPECT_EQ(result["paired_games"], games);
  EXPECT_EQ(result["games"], 40);
  EXPECT_NE(sequential["decision"], "none") << run.Out;  // 60 pieces survive either way: no difference
  const SimRun traces = Sim({"compare", Path("a.jsonl"), Path("b.jsonl"), "--json", "--until-decided",
                             "--measure", "pieces", "--h1", "6", "--batch", "4"});
  ASSERT_EQ(traces.Code, 0) << traces.Err;
  EXPECT_EQ(Json::parse(traces.Out)["sequential"], sequential);

  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"compare", "--until-decided", "--shard", "1/2"},
        {"compare", "--until-decided", "--games", "10"},
        {"compare", "--until-decided", "--alpha", "0.5"},
        {"compare", "--until-decided", "--measure", "lines"},
        {"compare", "--until-decided", "--measure", "rows"},
        {"compare", "--until-decided", "--measure", "topout", "--h1", "1.2"},
        {"compare", "--batch", "10"}}) {
    const SimRun refused = Sim(bad);
    EXPECT_EQ(refused.Code, 2) << bad.back();
    EXPECT_EQ(std::count(refused.Err.begin(), refused.Err.end(), '\n'), 1) << refused.Err;
  }
}

// Traces are paired game by game only where they play the same games: same seeds, same layouts.
TEST_F(Compare, TracesOfOtherGamesAreRefusedNamingTheDifference) {
  Put("map.zvl", "8,8,8,8,8,8,8,8,0,0\n");
  const struct {
    const char* Name;
    std::vector<std::string> Options;
  } traces[] = {
      {"a.jsonl", {}},
      {"b.jsonl", {"--lookahead", "2"}},
      {"seed.jsonl", {"--seed", "2"}},
      {"map.jsonl", {"--map", Path("map.zvl")}},
  };
  for (const auto& t : traces) {
    std::vector<std::string> args{"play", "--games", "3", "--max-pieces", "20", "--trace", Path(t.Name)};
    args.insert(args.end(), t.Options.begin(), t.Options.end());
    ASSERT_EQ(Sim(args).Code, 0) << t.Name;
  }
  EXPECT_EQ(Sim({"compare", Path("a.jsonl"), Path("b.jsonl")}).Code, 0);
  const SimRun seed = Sim({"compare", Path("a.jsonl"), Path("seed.jsonl")});
  EXPECT_EQ(seed.Code, 2);
  EXPECT_EQ(seed.Err, "zorvel-sim: " + Path("a.jsonl") + " and " + Path("seed.jsonl") +
                          " do not play the same games: game 1: seed 1 and 2\n");
  EXPECT_TRUE(seed.Out.empty());
  const SimRun map = Sim({"compare", Path("a.jsonl"), Path("map.jsonl")});
  EXPECT_EQ(map.Code, 2);
  EXPECT_NE(
      map.Err.find("do not play the same games: game 1: starting layouts that differ at column 1, row 1"),
      std::string::npos)
      << map.Err;
}

TEST_F(Compare, BadInputIsOneLineExitTwoAndWritesNothing) {
  ASSERT_EQ(Sim({"play", "--games", "2", "--max-pieces", "20", "--trace", Path("two.jsonl")}).Code, 0);
  ASSERT_EQ(Sim({"play", "--games", "3", "--max-pieces", "20", "--trace", Path("three.jsonl")}).Code, 0);
  Put("map.zvl", "8,8,8,8,8,8,8,8,0,0\n");
  const std::string trace = Path("out.jsonl");
  const std::vector<std::vector<std::string>> cases{
      {"compare", "--a-lookahead", "3", "--trace-a", trace},
      {"compare", "--b-garbage", "7", "--trace-a", trace},
      {"compare", "--garbage", "60", "--trace-a", trace},
      {"compare", "--games", "0", "--trace-a", trace},
      {"compare", "--shard", "3/2", "--trace-a", trace},
      {"compare", "--b-map", Path("missing.zvl"), "--trace-a", trace},
      {"compare", "--trace-a", trace, "--trace-b", trace},
      {"compare", "--seed", "-1", "--trace-a", trace},
      {"compare", "--lookahead", "", "--trace-a", trace},
      {"compare", "--map", Path("map.zvl"), "--trace-b", Path("map.zvl")},
      {"compare", Path("two.jsonl")},
      {"compare", Path("two.jsonl"), Path("three.jsonl")},
      {"compare", Path("two.jsonl"), Path("missing.jsonl")},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    const SimRun run = Sim(args);
    EXPECT_EQ(run.Code, 2) << shown;
    EXPECT_TRUE(run.Out.empty()) << shown;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << shown << ": " << run.Err;
    EXPECT_FALSE(std::filesystem::exists(trace)) << shown;
  }
  EXPECT_EQ(Slurp(Path("map.zvl")), "8,8,8,8,8,8,8,8,0,0\n");
}

}  // namespace
}  // namespace zorvel::sim
