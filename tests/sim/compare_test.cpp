#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/sim/sim_test_support.h"
#include "tools/sim/sim_stats.h"

namespace zorvel::sim {
namespace {

using Json = nlohmann::json;
using testing::Sim;
using testing::SimRun;
using testing::Slurp;

TEST(PairedDifference, IntervalAndVerdictFromTheDifferences) {
  // Differences 1, 2, 2, 3: mean 2, standard error sqrt(2/3)/2, t(3) = 3.182.
  const PairedDifference up = Paired({1, 2, 3, 4}, {2, 4, 5, 7}, true);
  EXPECT_DOUBLE_EQ(up.Mean, 2.0);
  EXPECT_NEAR(up.Low, 2.0 - 3.182 * 0.408248, 1e-4);
  EXPECT_NEAR(up.High, 2.0 + 3.182 * 0.408248, 1e-4);
  EXPECT_EQ(up.Judged, Verdict::Better);
  EXPECT_EQ(Paired({1, 2, 3, 4}, {2, 4, 5, 7}, false).Judged, Verdict::Worse);  // e.g. top-outs
  EXPECT_EQ(Paired({2, 4, 5, 7}, {1, 2, 3, 4}, true).Judged, Verdict::Worse);
  // An interval over 0 tells nothing, neither do identical games or a single pair.
  EXPECT_EQ(Paired({1, 2, 3, 4}, {2, 1, 4, 3}, true).Judged, Verdict::NoDifference);
  EXPECT_EQ(Paired({5, 5, 5}, {5, 5, 5}, true).Judged, Verdict::NoDifference);
  EXPECT_EQ(Paired({1}, {9}, true).Judged, Verdict::NoDifference);
  // The same shift in every game is a difference.
  EXPECT_EQ(Paired({1, 2, 3}, {2, 3, 4}, true).Judged, Verdict::Better);
}

TEST(PairedDifference, StudentQuantile) {
  EXPECT_NEAR(StudentT975(1), 12.706, 1e-3);
  EXPECT_NEAR(StudentT975(30), 2.042, 1e-3);
  EXPECT_NEAR(StudentT975(40), 2.0211, 2e-4);
  EXPECT_NEAR(StudentT975(120), 1.9799, 2e-4);
  EXPECT_NEAR(StudentT975(1000000), 1.95997, 1e-4);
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
