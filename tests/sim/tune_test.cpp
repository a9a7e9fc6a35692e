// zorvel-sim tune: one result per seed whatever runs it (threads, a resume, shards), every
// candidate within the weights' ranges, the elite drawn from the samples alone, and no refit on
// ties at the piece limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "tests/sim/sim_test_support.h"
#include "tools/sim/report_assets.h"
#include "tools/sim/sim_tune.h"

namespace zorvel::sim {
namespace {

using testing::Sim;
using testing::SimFiles;
using testing::SimRun;
using testing::Slurp;
using Json = nlohmann::ordered_json;

class TuneTest : public SimFiles {
 protected:
  // A small run: a few weights, short games with garbage, and rows per piece, which tells the
  // sets apart where short games all survive.
  std::vector<std::string> Small(const std::string& out, const std::string& weights) const {
    return {"tune",
            "--seed",
            "5",
            "--population",
            "4",
            "--elite",
            "2",
            "--games",
            "2",
            "--max-pieces",
            "60",
            "--garbage",
            "5",
            "--objective",
            "rows",
            "--only",
            "Hole,HoleRun,LandingRow,TopHoleCoverCap",
            "--spread",
            "2",
            "--compare-games",
            "2",
            "--out",
            Path(out),
            "--weights-out",
            Path(weights)};
  }
  SimRun Run(std::vector<std::string> args, std::initializer_list<std::string> more) const {
    args.insert(args.end(), more);
    return Sim(args);
  }
  // The checkpoint without the times it took.
  Json Result(const std::string& name) const {
    Json json = Json::parse(Slurp(Path(name)));
    for (Json& entry : json["history"]) entry.erase("seconds");
    return json;
  }
};

TEST_F(TuneTest, TheSameOnOneAndTwoThreads) {
  const SimRun one = Run(Small("one.json", "one-w.json"), {"--generations", "2", "--threads", "1"});
  const SimRun two = Run(Small("two.json", "two-w.json"), {"--generations", "2", "--threads", "2"});
  ASSERT_EQ(one.Code, 0) << one.Err;
  ASSERT_EQ(two.Code, 0) << two.Err;
  EXPECT_EQ(Result("one.json"), Result("two.json"));
  EXPECT_EQ(Slurp(Path("one-w.json")), Slurp(Path("two-w.json")));
  EXPECT_EQ(Result("one.json")["history"].size(), 2u);
  EXPECT_NE(one.Out.find("held-out comparison: 2 games"), std::string::npos) << one.Out;
}

TEST_F(TuneTest, AResumedRunEndsAsAnUninterruptedOne) {
  ASSERT_EQ(Run(Small("whole.json", "whole-w.json"), {"--generations", "3"}).Code, 0);
  ASSERT_EQ(Run(Small("part.json", "part-w.json"), {"--generations", "1"}).Code, 0);
  // The settings come from the checkpoint; only more generations are asked for.
  const SimRun resumed = Sim({"tune", "--resume", "--generations", "3", "--out", Path("part.json"),
                              "--weights-out", Path("part-w.json")});
  ASSERT_EQ(resumed.Code, 0) << resumed.Err;
  EXPECT_EQ(Result("whole.json"), Result("part.json"));
  EXPECT_EQ(Slurp(Path("whole-w.json")), Slurp(Path("part-w.json")));

  // A setting that differs from the checkpoint's is refused, and the checkpoint kept.
  const std::string kept = Slurp(Path("part.json"));
  const SimRun other = Sim(
      {"tune", "--resume", "--games", "3", "--out", Path("part.json"), "--weights-out", Path("part-w.json")});
  EXPECT_EQ(other.Code, 2);
  EXPECT_NE(other.Err.find("--games differs"), std::string::npos) << other.Err;
  EXPECT_EQ(Slurp(Path("part.json")), kept);
}

// A checkpoint other than tune writes it is refused in one line before anything runs, and kept.
TEST_F(TuneTest, ACheckpointOutOfShapeIsRefusedInOneLine) {
  ASSERT_EQ(Run(Small("good.json", "good-w.json"), {"--generations", "2"}).Code, 0);
  const Json good = Json::parse(Slurp(Path("good.json")));
  struct Case {
    const char* Name;
    std::function<void(Json&)> Change;
    const char* Says;
  };
  const Case cases[] = {
      {"a history that is no list", [](Json& j) { j["history"] = 2; }, "\"history\" is no list"},
      {"history entries out of order", [](Json& j) { j["history"][1]["generation"] = 1; },
       "history entry 2 is not that generation's scores"},
      {"a history entry without its scores", [](Json& j) { j["history"][0].erase("best_score"); },
       "history entry 1 is not that generation's scores"},
      {"a negative seed", [](Json& j) { j["settings"]["seed"] = -1; }, "\"seed\" is no whole number"},
      {"a seed beyond 64 bits", [](Json& j) { j["settings"]["seed"] = 1e30; }, "\"seed\" is no whole number"},
      {"a generation that is a fraction", [](Json& j) { j["generation"] = 1.5; },
       "\"generation\" is missing or no whole number"},
      {"a setting beyond any integer", [](Json& j) { j["settings"]["games"] = 1e300; },
       "\"games\" is missing or no whole number"},
      {"a starting weight that is a fraction", [](Json& j) { j["settings"]["start"]["Hole"] = 900.5; },
       "\"Hole\" is missing or no whole number"},
      {"a weight tuned twice", [](Json& j) { j["settings"]["tuned"][1] = "Hole"; },
       "\"tuned\" names \"Hole\" twice or out of the weight file's order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Json bad = good;
    c.Change(bad);
    const std::string text = bad.dump(1) + "\n";
    { std::ofstream(Path("bad.json"), std::ios::trunc) << text; }
    const SimRun run =
        Sim({"tune", "--resume", "--out", Path("bad.json"), "--weights-out", Path("bad-w.json")});
    EXPECT_EQ(run.Code, 2);
    EXPECT_NE(run.Err.find("bad.json: not a tuning checkpoint that can be read"), std::string::npos)
        << run.Err;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_EQ(Slurp(Path("bad.json")), text);
  }
}

TEST_F(TuneTest, ShardsOfAGenerationCloseItAsOneRunDoes) {
  ASSERT_EQ(Run(Small("local.json", "local-w.json"), {"--generations", "2"}).Code, 0);
  for (const std::string generation : {"1", "2"}) {
    for (const std::string shard : {"1/3", "2/3", "3/3"}) {
      std::vector<std::string> args = Small("sharded.json", "sharded-w.json");
      args.insert(args.end(), {"--generations", "2", "--shard", shard, "--evaluations",
                               Path("shard-" + shard.substr(0, 1) + ".jsonl.gz")});
      if (generation == "2") args.push_back("--resume");
      const SimRun run = Sim(args);
      ASSERT_EQ(run.Code, 0) << run.Err;
    }
    std::vector<std::string> close = Small("sharded.json", "sharded-w.json");
    close.insert(close.end(), {"--generations", "2", "--from", Path("shard-3.jsonl.gz"),
                               Path("shard-1.jsonl.gz"), Path("shard-2.jsonl.gz")});
    if (generation == "2") close.push_back("--resume");
    const SimRun run = Sim(close);
    ASSERT_EQ(run.Code, 0) << run.Err;
  }
  EXPECT_EQ(Result("local.json"), Result("sharded.json"));
  EXPECT_EQ(Slurp(Path("local-w.json")), Slurp(Path("sharded-w.json")));

  // A shard missing is told, and nothing is closed.
  ASSERT_EQ(Run(Small("third.json", "third-w.json"),
                {"--generations", "3", "--shard", "1/2", "--evaluations", Path("half.jsonl")})
                .Code,
            0);
  const SimRun half =
      Run(Small("third.json", "third-w.json"), {"--generations", "3", "--from", Path("half.jsonl")});
  EXPECT_EQ(half.Code, 2);
  EXPECT_NE(half.Err.find("games are in none of the shards"), std::string::npos) << half.Err;

  // A result that is no whole number, or more rows than its pieces can clear, is refused at its line.
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"\"pieces\":", "\"pieces\":1e300,\"was\":"},
        {"\"lines\":", "\"lines\":100000,\"was\":"}}) {
    std::string text = Slurp(Path("half.jsonl"));
    const std::size_t second = text.find('\n') + 1;
    text.replace(text.find(from, second), from.size(), to);
    std::ofstream(Path("bad-half.jsonl"), std::ios::trunc) << text;
    const SimRun bad =
        Run(Small("third.json", "third-w.json"), {"--generations", "3", "--from", Path("bad-half.jsonl")});
    EXPECT_EQ(bad.Code, 2) << to;
    EXPECT_NE(bad.Err.find("bad-half.jsonl:2: "), std::string::npos) << bad.Err;
    EXPECT_EQ(std::count(bad.Err.begin(), bad.Err.end(), '\n'), 1) << bad.Err;
  }
}

TEST_F(TuneTest, ReportDrawsTheLearningCurve) {
  if (ChartLibrary().empty()) GTEST_SKIP() << "built without the charting library";
  ASSERT_EQ(Run(Small("tune.json", "w.json"), {"--generations", "2"}).Code, 0);
  const SimRun report = Sim({"report", Path("tune.json"), "--out", Path("curve.html")});
  ASSERT_EQ(report.Code, 0) << report.Err;
  const std::string page = Slurp(Path("curve.html"));
  const Json history = Result("tune.json")["history"];
  const std::string scores = Json{history[0]["mean_score"], history[1]["mean_score"]}.dump();
  EXPECT_NE(page.find("\"generation\":[1,2]"), std::string::npos);
  EXPECT_NE(page.find("\"mean_score\":" + scores), std::string::npos) << scores;

  // A trace among histories is refused.
  ASSERT_EQ(Sim({"play", "--max-pieces", "5", "--trace", Path("t.jsonl")}).Code, 0);
  const SimRun mixed = Sim({"report", Path("tune.json"), Path("t.jsonl"), "--out", Path("mixed.html")});
  EXPECT_EQ(mixed.Code, 2);
  EXPECT_FALSE(std::filesystem::exists(Path("mixed.html")));
}

// Games that all reach the limit tie every set: the run says so and stops before moving a weight,
// and writes nothing it has not got.
TEST_F(TuneTest, AllSetsAtTheLimitStopTheRunWithAdvice) {
  const SimRun run = Sim({"tune", "--seed", "1", "--generations", "3", "--population", "4", "--elite", "1",
                          "--games", "2", "--max-pieces", "20", "--only", "Hole", "--out", Path("tune.json"),
                          "--weights-out", Path("w.json")});
  EXPECT_EQ(run.Code, kExitTiedAtTheLimit) << run.Err;
  EXPECT_NE(run.Err.find("zorvel-sim: generation 1: 4 of 4 sampled sets survived all 2 games to --max-pieces "
                         "20, tied at the limit"),
            std::string::npos)
      << run.Err;
  EXPECT_NE(run.Err.find("raise --max-pieces or add garbage"), std::string::npos) << run.Err;
  EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  EXPECT_FALSE(std::filesystem::exists(Path("tune.json")));
  EXPECT_FALSE(std::filesystem::exists(Path("w.json")));
}

// The held-out games come from --holdout-seed, printed and stored, whatever --seed is; a checkpoint
// written before it resumes with the seed its run drew.
TEST_F(TuneTest, TheHeldOutGamesComeFromTheirOwnSeed) {
  ASSERT_EQ(Run(Small("given.json", "given-w.json"), {"--generations", "1", "--holdout-seed", "77"}).Code, 0);
  const Json given = Result("given.json");
  EXPECT_EQ(given["settings"]["holdout_seed"], 77);
  EXPECT_EQ(given["result"]["compare"]["seed"], 77);

  const SimRun drawn = Run(Small("old.json", "old-w.json"), {"--generations", "1"});
  ASSERT_EQ(drawn.Code, 0) << drawn.Err;
  const Json whole = Result("old.json");
  EXPECT_NE(drawn.Out.find("2 games of run seed " + whole["settings"]["holdout_seed"].dump() +
                           " (drawn from --seed; --holdout-seed sets it)"),
            std::string::npos)
      << drawn.Out;
  // As an older tune wrote it: no held-out seed of its own, and not yet closed.
  Json old = whole;
  old["settings"].erase("holdout_seed");
  old.erase("result");
  std::ofstream(Path("old.json"), std::ios::trunc) << old.dump(1) << "\n";
  const SimRun resumed =
      Sim({"tune", "--resume", "--out", Path("old.json"), "--weights-out", Path("old-w.json")});
  ASSERT_EQ(resumed.Code, 0) << resumed.Err;
  EXPECT_EQ(Result("old.json"), whole);

  const SimRun other = Sim({"tune", "--resume", "--holdout-seed", "78", "--out", Path("given.json"),
                            "--weights-out", Path("given-w.json")});
  EXPECT_EQ(other.Code, 2);
  EXPECT_NE(other.Err.find("--holdout-seed differs"), std::string::npos) << other.Err;
}

TEST(TuneCandidates, StayWithinTheWeightsRanges) {
  TuneSettings settings;
  settings.Population = 200;
  settings.Spread = 10;
  settings.Start.TopHoleCoverCap = 1;  // at its least
  settings.Start.FreeWells = 10;       // at its most
  settings.Start.ClearBonus = 90;      // near its most
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(kWeightFields)); ++i)
    settings.Tuned.push_back(i);
  const TuneState state = StartState(settings);
  bool atBound = false;
  for (const EvaluationWeights& set : Candidates(settings, state, 1)) {
    for (const WeightField& field : kWeightFields) {
      EXPECT_GE(set.*field.Member, field.Min) << field.Name;
      EXPECT_LE(set.*field.Member, field.Max) << field.Name;
    }
    atBound = atBound || set.TopHoleCoverCap == 1 || set.FreeWells == 10 || set.ClearBonus == 100;
  }
  EXPECT_TRUE(atBound);  // the samples reached past the bounds and were held to them
  EXPECT_EQ(Candidates(settings, state, 1)[0], settings.Start);  // the first set is the mean
}

// A generation of `sets` (the mean set first) with `games` each; a set's games reach the limit or
// end by a top-out after `pieces` pieces survived.
std::vector<GameResult> Generation(const std::vector<std::vector<bool>>& atLimit, std::int32_t pieces) {
  std::vector<GameResult> results;
  for (const std::vector<bool>& set : atLimit)
    for (const bool limit : set)
      results.push_back(limit ? GameResult{.Pieces = 60, .End = GameEnd::MaxPieces}
                              : GameResult{.Pieces = pieces + 1, .End = GameEnd::TopOut});
  return results;
}

// More sampled sets tied at the piece limit than the elite holds stop the run: the elite would be
// picked among ties. As many as the elite, or ties under an objective the limit does not cap, do not.
TEST(TuneTies, StopTheRunWhenTheEliteWouldBePickedAmongThem) {
  struct Case {
    const char* Name;
    TuneObjective Objective;
    std::vector<std::vector<bool>> AtLimit;  // per set, the mean set first: each game at the limit
    std::int32_t Tied;
    bool Stops;
  };
  const bool y = true;
  const bool n = false;
  const Case cases[] = {
      {"as many as the elite", TuneObjective::Pieces, {{n, n}, {y, y}, {y, y}, {n, n}, {n, y}}, 2, false},
      {"one more than the elite", TuneObjective::Pieces, {{n, n}, {y, y}, {y, y}, {y, y}, {n, n}}, 3, true},
      {"the mean set is no candidate",
       TuneObjective::Pieces,
       {{y, y}, {y, y}, {y, y}, {n, y}, {y, n}},
       2,
       false},
      {"rows per piece are not capped",
       TuneObjective::Rows,
       {{y, y}, {y, y}, {y, y}, {y, y}, {y, y}},
       4,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TuneSettings settings;
    settings.Population = 4;
    settings.Elite = 2;
    settings.Games = 2;
    settings.MaxPieces = 60;
    settings.Objective = c.Objective;
    const std::int32_t tied = SetsAtTheLimit(settings, Generation(c.AtLimit, 30));
    EXPECT_EQ(tied, c.Tied);
    EXPECT_EQ(EliteAmongTies(settings, tied), c.Stops);
  }
}

// The elite are the best of the samples: the mean set, best on these games, is not among them.
TEST(TuneRefit, TheMeanSetNeverEntersTheElite) {
  TuneSettings settings;
  settings.Population = 2;
  settings.Elite = 1;
  settings.Games = 1;
  settings.Noise = 0;
  settings.Tuned = {FieldIndex(FieldNamed("Hole"))};
  TuneState state = StartState(settings);
  std::vector<EvaluationWeights> sets(3, settings.Start);
  sets[0].Hole = 100;
  sets[1].Hole = 200;
  sets[2].Hole = 300;
  std::vector<GameResult> results{{.Pieces = 51, .End = GameEnd::TopOut},
                                  {.Pieces = 41, .End = GameEnd::TopOut},
                                  {.Pieces = 31, .End = GameEnd::TopOut}};
  CloseGeneration(settings, state, sets, results, 0);
  EXPECT_EQ(state.Mean[0], 200);  // refitted to the best sample alone
  EXPECT_EQ(state.History[0]["best_score"], 40);
  EXPECT_EQ(state.History[0]["elite_score"], 40);
  EXPECT_EQ(state.History[0]["mean_score"], 50);
}

}  // namespace
}  // namespace zorvel::sim
