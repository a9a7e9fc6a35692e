// Weight files: `zorvel-sim weights`, and --weights on play, eval and compare.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/sim/sim_test_support.h"

namespace zorvel::sim {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using testing::Sim;
using testing::SimRun;

// Fixture for weight-file tests. Each test starts with its own scratch folder from the base class
// and with the built-in set's text, as `weights` prints it, in builtIn_.
class Weights : public testing::SimFiles {
 protected:
  // The base SetUp must run first so that the folder exists. A fatal failure here means the test
  // body is not run.
  void SetUp() override {
    testing::SimFiles::SetUp();
    const SimRun run = Sim({"weights"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    builtIn_ = run.Out;
  }
  // Hides the base Slurp so that a test passes a name inside dir_ rather than a full path.
  std::string Slurp(const std::string& name) const { return testing::Slurp(dir_ / name); }
  // The built-in set with one change.
  std::string Changed(void (*change)(Json&)) const {
    Json json = Json::parse(builtIn_);
    change(json);
    return json.dump();
  }
  std::string builtIn_;
};

// What `weights` prints is a file --weights takes, and it plays exactly the games of no file; a
// changed weight plays other games.
TEST_F(Weights, TheBuiltInSetRoundTripsAndAChangeMatters) {
  const Json printed = Json::parse(builtIn_);
  // One key per weight, with Hole first.
  EXPECT_EQ(printed.size(), 43u);
  EXPECT_EQ(printed["Hole"], 900);
  EXPECT_EQ(printed.begin().key(), "Hole");  // in the table's order
  const std::string file = Put("w.json", builtIn_);
  const std::string zeroHoles = Put("z.json", Changed([](Json& w) { w["Hole"] = 0; }));
  const std::vector<std::string> play{"play",         "--seed", "7",         "--games", "2",
                                      "--max-pieces", "80",     "--garbage", "10"};
  // The file must match no file at each look-ahead depth, not just one of them.
  for (const char* lookAhead : {"1", "2"}) {
    SCOPED_TRACE(lookAhead);
    std::vector<std::string> args = play;
    args.insert(args.end(), {"--lookahead", lookAhead});
    // Returns the trace the run wrote. Equal traces mean the same games were played.
    auto run = [&](const std::vector<std::string>& extra, const std::string& trace) {
      std::vector<std::string> all = args;
      all.insert(all.end(), extra.begin(), extra.end());
      all.insert(all.end(), {"--trace", Path(trace)});
      const SimRun r = Sim(all);
      EXPECT_EQ(r.Code, 0) << r.Err;
      return Slurp(trace);
    };
    const std::string plain = run({}, "plain.jsonl");
    EXPECT_EQ(run({"--weights", file}, "file.jsonl"), plain);
    EXPECT_NE(run({"--weights", zeroHoles}, "zero.jsonl"), plain);
  }
  const std::vector<std::string> eval{"eval",    "--board",     Put("board.txt", "1,1,1,1,1,1,1,0,1,1\n"),
                                      "--piece", "T",           "--next",
                                      "I,O",     "--lookahead", "2",
                                      "--json"};
  std::vector<std::string> withFile = eval;
  withFile.insert(withFile.end(), {"--weights", file});
  std::vector<std::string> withZero = eval;
  withZero.insert(withZero.end(), {"--weights", zeroHoles});
  // eval's JSON output is compared whole, so a change in any scored placement shows.
  EXPECT_EQ(Sim(withFile).Out, Sim(eval).Out);
  EXPECT_NE(Sim(withZero).Out, Sim(eval).Out);
  // The ends of a range are accepted, and negative weights too.
  const std::string ends = Put("ends.json", Changed([](Json& w) {
                                 w["Hole"] = -10000;
                                 w["ClearBonus"] = 100;
                                 w["TopHoleCoverCap"] = 1;
                                 w["HighFrom"] = 20;
                               }));
  const SimRun endsRun = Sim({"play", "--max-pieces", "30", "--weights", ends});
  EXPECT_EQ(endsRun.Code, 0) << endsRun.Err;
}

// compare takes a weight file for both sides or for each: the built-in set's file plays what no file
// plays, a changed set plays other games, and a bad file is refused before anything is written.
TEST_F(Weights, CompareTakesAWeightFileForEachSide) {
  const std::string file = Put("w.json", builtIn_);
  const std::string zeroHoles = Put("z.json", Changed([](Json& w) { w["Hole"] = 0; }));
  // Both traces go to fixed names, so the checks below can read them and test whether they were
  // written.
  auto compare = [&](const std::vector<std::string>& extra) {
    std::vector<std::string> args{
        "compare",   "--seed", "3",         "--games",       "2",         "--max-pieces", "60",
        "--garbage", "10",     "--trace-a", Path("a.jsonl"), "--trace-b", Path("b.jsonl")};
    args.insert(args.end(), extra.begin(), extra.end());
    return Sim(args);
  };
  // Only side A gets a file, and it is the built-in set, so equal traces show that the file plays
  // as no file does.
  SimRun run = compare({"--a-weights", file});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_NE(run.Out.find("A: look-ahead 1, garbage every 10 pieces, weights " + file + "\n"),
            std::string::npos)
      << run.Out;
  EXPECT_EQ(Slurp("a.jsonl"), Slurp("b.jsonl"));
  // --weights sets both sides and --b-weights replaces it for B. The summary records each side's
  // file.
  run = compare({"--weights", file, "--b-weights", zeroHoles, "--json"});
  ASSERT_EQ(run.Code, 0) << run.Err;
  const Json summary = Json::parse(run.Out);
  EXPECT_EQ(summary["a"]["weights"], file);
  EXPECT_EQ(summary["b"]["weights"], zeroHoles);
  EXPECT_NE(Slurp("a.jsonl"), Slurp("b.jsonl"));
  // Removed so that the last check can tell whether the refused run wrote anything.
  fs::remove(Path("a.jsonl"));
  fs::remove(Path("b.jsonl"));
  const std::string bad = Put("bad.json", Changed([](Json& w) { w.erase("Hole"); }));
  run = compare({"--b-weights", bad});
  EXPECT_EQ(run.Code, 2);
  EXPECT_EQ(run.Err, "zorvel-sim: " + bad + ": \"Hole\" is missing\n");
  EXPECT_FALSE(fs::exists(Path("a.jsonl")));
  EXPECT_FALSE(fs::exists(Path("b.jsonl")));
}

// Every fault of a weight file: exit 2, one line naming the file and what is wrong with which key,
// and nothing written.
TEST_F(Weights, BadFilesNameTheKeyAndWriteNothing) {
  // A named pipe stands for a path that exists but is no regular file.
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  fs::create_directories(dir_ / "folder");
  std::string duplicated = builtIn_;
  // Puts a second Roughness key just after the opening brace, which assumes the printed text
  // starts with "{". The key still appears again further on, so the parser sees it twice.
  duplicated.insert(1, "\n  \"Roughness\": 10,");
  struct BadCase {
    std::string File;
    std::string Why;  // after "zorvel-sim: FILE: "
  };
  // From the cases below: a file cut after 40 bytes fails at byte 41, one past its end, and an
  // empty file fails at byte 1. A key holding a newline is shown escaped so the message stays on
  // one line. The value 2^64-1 is shown in full, not wrapped round. Text of 70000 spaces plus the
  // set is over 64 KiB (65536 bytes), so it is refused for its size even though the JSON in it is
  // sound.
  const BadCase cases[] = {
      {Put("empty.json", ""), "not JSON (at byte 1)"},
      {Put("cut.json", builtIn_.substr(0, 40)), "not JSON (at byte 41)"},
      {Put("array.json", "[900, 200]"), "not a weight file: a JSON object of weights by name is expected"},
      {Put("number.json", "900"), "not a weight file: a JSON object of weights by name is expected"},
      {Put("unknown.json", Changed([](Json& w) { w["Holes"] = 1; })), "unknown weight \"Holes\""},
      {Put("newline.json", Changed([](Json& w) { w["Ho\nle"] = 1; })), "unknown weight \"Ho\\nle\""},
      {Put("missing.json", Changed([](Json& w) { w.erase("QuietScore"); })), "\"QuietScore\" is missing"},
      {Put("twice.json", duplicated), "\"Roughness\" is given more than once"},
      {Put("string.json", Changed([](Json& w) { w["Hole"] = "900"; })),
       "\"Hole\" must be an integer from -10000 to 10000, not \"900\""},
      {Put("fraction.json", Changed([](Json& w) { w["Spread"] = 10.5; })),
       "\"Spread\" must be an integer from -10000 to 10000, not 10.5"},
      {Put("bool.json", Changed([](Json& w) { w["High"] = true; })),
       "\"High\" must be an integer from -10000 to 10000, not true"},
      {Put("null.json", Changed([](Json& w) { w["High"] = nullptr; })),
       "\"High\" must be an integer from -10000 to 10000, not null"},
      {Put("object.json", Changed([](Json& w) {
             w["High"] = Json{{"a", 1}};
           })),
       "\"High\" must be an integer from -10000 to 10000, not a JSON object"},
      {Put("high.json", Changed([](Json& w) { w["Hole"] = 10001; })),
       "\"Hole\" must be an integer from -10000 to 10000, not 10001"},
      {Put("low.json", Changed([](Json& w) { w["ClearBonus"] = -101; })),
       "\"ClearBonus\" must be an integer from -100 to 100, not -101"},
      {Put("cap.json", Changed([](Json& w) { w["TopHoleCoverCap"] = 0; })),
       "\"TopHoleCoverCap\" must be an integer from 1 to 400, not 0"},
      {Put("rows.json", Changed([](Json& w) { w["HighFrom"] = -1; })),
       "\"HighFrom\" must be an integer from 0 to 20, not -1"},
      {Put("huge.json", Changed([](Json& w) { w["FourRowClear"] = 18446744073709551615ull; })),
       "\"FourRowClear\" must be an integer from -1000000 to 1000000, not 18446744073709551615"},
      {Put("overflow.json", "{\"Hole\": 1e400}"), "not JSON that can be read: a number is too large"},
      {Put("big.json", std::string(70000, ' ') + builtIn_), "larger than a weight file can be (64 KiB)"},
  };
  const std::string trace = Path("trace.jsonl");
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.File);
    // Each bad file is tried on play and on eval. eval's board is the empty file from the first
    // case, yet the message expected names only the weight file.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"play", "--max-pieces", "5", "--weights", c.File, "--trace", trace},
          std::vector<std::string>{"eval", "--board", Path("empty.json"), "--piece", "T", "--next", "I",
                                   "--weights", c.File}}) {
      const SimRun run = Sim(args);
      EXPECT_EQ(run.Code, 2);
      EXPECT_TRUE(run.Out.empty());
      // The whole message is fixed: one line, and nothing else on the error stream.
      EXPECT_EQ(run.Err, "zorvel-sim: " + c.File + ": " + c.Why + "\n");
      EXPECT_FALSE(fs::exists(trace));
    }
  }
  // Not a regular file, or none at all; and the weights file is no place for the trace.
  for (const std::string& file : {Path("pipe"), Path("folder"), Path("none.json")}) {
    const SimRun run = Sim({"play", "--weights", file, "--trace", trace});
    EXPECT_EQ(run.Code, 2);
    EXPECT_EQ(run.Err.rfind("zorvel-sim: cannot read " + file + ": ", 0), 0u) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1);
    EXPECT_FALSE(fs::exists(trace));
  }
  const std::string weights = Put("w.json", builtIn_);
  // The trace is aimed at the weights file itself. It is refused, and the file's bytes stay as
  // they were.
  const SimRun over = Sim({"play", "--weights", weights, "--trace", weights});
  EXPECT_EQ(over.Code, 2);
  EXPECT_EQ(over.Err, "zorvel-sim: cannot write " + weights + ": it is one of the input files\n");
  EXPECT_EQ(Slurp("w.json"), builtIn_);
}

}  // namespace
}  // namespace zorvel::sim
