/*
 * Tests the merge subcommand, which joins the traces of shards of one play run into the trace that
 * a single unsharded run writes, byte for byte, from plain or gzip shards given in any order. The
 * Merge fixture holds one fixed play command, and Play appends a test's own options to a copy of
 * it, so every trace here comes from the same run unless a case changes an option on purpose.
 * Other tests check that unknown lines travel with their game, and that mismatched shards or
 * broken traces are refused with exit code 2, a single error line and no output file.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/sim/sim_test_support.h"

namespace zorvel::sim {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing::Sim;
using testing::SimRun;
using testing::Slurp;

// Reads a whole gzip file into a string in 16 KiB chunks, stopping at the first read that returns
// 0 or less.
std::string Gunzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  std::string text;
  char chunk[1 << 14];
  int got;
  while ((got = gzread(file, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(got));
  gzclose(file);
  return text;
}

// Keeps the summary up to "speed: ", since timing differs between runs; if that text is missing,
// find returns npos and the whole summary is kept.
std::string WithoutSpeed(const std::string& summary) {
  return summary.substr(0, summary.find("speed: "));
}

class Merge : public testing::SimFiles {
 protected:
  // The fixed run: seed 11, 7 games, 150 pieces a game, garbage every 10.
  // ShardsOfDifferentRunsAreRefused edits copies of it.
  const std::vector<std::string> run_{"play",         "--seed", "11",        "--games", "7",
                                      "--max-pieces", "150",    "--garbage", "10"};
  // extra is appended after the fixed options, so tests can add options like --shard and --trace.
  SimRun Play(std::vector<std::string> extra) const {
    std::vector<std::string> args = run_;
    args.insert(args.end(), extra.begin(), extra.end());
    return Sim(args);
  }
};

TEST_F(Merge, ShardsJoinIntoTheTraceOfOneRun) {
  const SimRun whole = Play({"--trace", Path("whole.jsonl")});
  ASSERT_EQ(whole.Code, 0) << whole.Err;
  const std::string expected = Slurp(Path("whole.jsonl"));

  // Shards written plain and compressed, on different thread counts, given in any order.
  std::vector<std::string> shards;
  for (const char* shard : {"1/3", "2/3", "3/3"}) {
    // The files are s1.jsonl.gz, s2.jsonl and s3.jsonl.gz: shards 1 and 3 are written compressed,
    // chosen by the .gz suffix, and shard 2 is written plain.
    const std::string name = std::string("s") + shard[0] + (shard[0] == '2' ? ".jsonl" : ".jsonl.gz");
    const SimRun run =
        Play({"--shard", shard, "--threads", shard[0] == '3' ? "2" : "1", "--trace", Path(name.c_str())});
    ASSERT_EQ(run.Code, 0) << run.Err;
    shards.push_back(Path(name.c_str()));
  }
  // Once decompressed, the first shard begins with its run line; the raw file does not begin with
  // {" .
  EXPECT_EQ(Gunzip(shards[0]).substr(0, 7), "{\"run\":");
  EXPECT_NE(Slurp(shards[0]).substr(0, 2), "{\"") << "the .gz shard is compressed";

  // The shards are given in the order 3, 1, 2, so merge has to put the games back in order itself.
  const SimRun merged = Sim({"merge", shards[2], shards[0], shards[1], "--trace", Path("merged.jsonl")});
  ASSERT_EQ(merged.Code, 0) << merged.Err;
  EXPECT_EQ(Slurp(Path("merged.jsonl")), expected);
  // Merge prints the same text summary as the whole run, except for its speed part.
  EXPECT_EQ(merged.Out, WithoutSpeed(whole.Out));

  const SimRun packed =
      Sim({"merge", shards[0], shards[1], shards[2], "--trace", Path("merged.jsonl.gz"), "--json"});
  ASSERT_EQ(packed.Code, 0) << packed.Err;
  EXPECT_EQ(Gunzip(Path("merged.jsonl.gz")), expected);
  // A play run with --json and no trace gives the results and totals that the merged --json
  // summary must match.
  const Json summary = Json::parse(Play({"--json"}).Out);
  const Json joined = Json::parse(packed.Out);
  EXPECT_EQ(joined["results"], summary["results"]);
  EXPECT_EQ(joined["total"], summary["total"]);
}

// Lines of kinds merge does not know (a later version's, or a window's change lines) go along with
// their game and count for nothing.
TEST_F(Merge, LinesOfOtherKindsGoAlongWithTheirGame) {
  const SimRun whole = Play({"--trace", Path("whole.jsonl")});
  ASSERT_EQ(whole.Code, 0) << whole.Err;
  std::string text = Slurp(Path("whole.jsonl"));
  // A change line for game 1 is put in front of game 1's first piece line, and an unknown "note"
  // line in front of game 2's first line; the merged trace must equal this edited text exactly.
  const std::string change = "{\"game\":1,\"change\":2,\"garbage\":10,\"lookahead\":2}\n";
  const std::string later = "{\"game\":2,\"note\":true}\n";
  text.insert(text.find("{\"game\":2"), later);
  text.insert(text.find("{\"game\":1,\"piece\":1,"), change);
  Put("record.jsonl", text);
  const SimRun merged = Sim({"merge", Path("record.jsonl"), "--trace", Path("merged.jsonl")});
  ASSERT_EQ(merged.Code, 0) << merged.Err;
  EXPECT_EQ(Slurp(Path("merged.jsonl")), text);
  // The added lines leave the summary unchanged.
  EXPECT_EQ(merged.Out, WithoutSpeed(whole.Out));
}

// Shards of other runs are refused, naming both files and the first difference.
TEST_F(Merge, ShardsOfDifferentRunsAreRefused) {
  // Shard 1/2 of the fixed run; each case below pairs it with a shard 2/2 written with one option
  // changed.
  ASSERT_EQ(Play({"--shard", "1/2", "--trace", Path("s1.jsonl")}).Code, 0);
  const struct {
    const char* Option;
    const char* Value;  // in place of the run's own
    std::string Says;
  } cases[] = {
      {"--seed", "12", "seed 11 and 12"},
      {"--garbage", "20", "garbage 10 and 20"},
      {"--max-pieces", "31", "max-pieces 150 and 31"},
      {"--games", "8", "7 and 8 games"},
      {"--lookahead", "2", "look-ahead 1 and 2"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = run_;
    // The value after an option already in run_ is replaced; an option not in run_ (here
    // --lookahead) is appended with its value.
    const auto own = std::find(args.begin(), args.end(), c.Option);
    if (own != args.end()) {
      own[1] = c.Value;
    } else {
      args.insert(args.end(), {c.Option, c.Value});
    }
    args.insert(args.end(), {"--shard", "2/2", "--trace", Path("s2.jsonl")});
    ASSERT_EQ(Sim(args).Code, 0) << c.Says;
    const SimRun merged = Sim({"merge", Path("s1.jsonl"), Path("s2.jsonl"), "--trace", Path("m.jsonl")});
    EXPECT_EQ(merged.Code, 2) << c.Says;
    // The whole error line is checked: both file names, then the first field that differs.
    EXPECT_EQ(merged.Err, "zorvel-sim: " + Path("s1.jsonl") + " and " + Path("s2.jsonl") +
                              " are not shards of one run: " + c.Says + "\n");
    EXPECT_FALSE(fs::exists(Path("m.jsonl")));
  }
  // The same run with another starting layout: its start lines tell.
  Put("layout.zvl", "8,8,8,8,8,8,8,8,0,0\n");
  // Same options as shard 1, but a different starting map; only the start lines of the games show
  // the difference.
  ASSERT_EQ(Play({"--shard", "2/2", "--map", Path("layout.zvl"), "--trace", Path("s2.jsonl")}).Code, 0);
  const SimRun merged = Sim({"merge", Path("s1.jsonl"), Path("s2.jsonl"), "--trace", Path("m.jsonl")});
  EXPECT_EQ(merged.Code, 2);
  EXPECT_NE(
      merged.Err.find("are not shards of one run: game 2: starting layouts that differ at column 1, row 1"),
      std::string::npos)
      << merged.Err;
}

TEST_F(Merge, MoreShardsThanGamesLeaveEmptyShards) {
  ASSERT_EQ(Play({"--trace", Path("whole.jsonl")}).Code, 0);
  std::vector<std::string> args{"merge"};
  // Nine shards of a 7-game run, given out of order. The expectation below is that shards 1 to 7
  // hold one game each and shards 8 and 9 hold none.
  for (const char* shard : {"1/9", "8/9", "9/9", "2/9", "3/9", "4/9", "5/9", "6/9", "7/9"}) {
    const std::string name = std::string("s") + shard[0] + ".jsonl";
    const SimRun run = Play({"--shard", shard, "--trace", Path(name.c_str()), "--json"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    // Compares the shard's digit as a char: '1' to '7' expect one result, '8' and '9' expect none.
    EXPECT_EQ(Json::parse(run.Out)["results"].size(), shard[0] <= '7' ? 1u : 0u) << shard;
    args.push_back(Path(name.c_str()));
  }
  args.insert(args.end(), {"--trace", Path("merged.jsonl")});
  ASSERT_EQ(Sim(args).Code, 0);
  // The empty shards add nothing, so the merge still equals the whole run's trace.
  EXPECT_EQ(Slurp(Path("merged.jsonl")), Slurp(Path("whole.jsonl")));
}

// Every fault names the file and, where a line is at fault, the line; no output is left.
TEST_F(Merge, BadTracesAreNamedWithFileAndLine) {
  for (const char* shard : {"1/2", "2/2"}) {
    const std::string name = std::string("s") + shard[0] + ".jsonl";
    ASSERT_EQ(Play({"--shard", shard, "--trace", Path(name.c_str())}).Code, 0);
  }
  // A compressed copy of shard 1/2, cut short below to make a broken gzip stream.
  ASSERT_EQ(Play({"--shard", "1/2", "--trace", Path("s1.jsonl.gz")}).Code, 0);
  const std::string s1 = Slurp(Path("s1.jsonl"));
  const std::string s2 = Slurp(Path("s2.jsonl"));
  const std::string gz = Slurp(Path("s1.jsonl.gz"));
  const std::size_t firstGame = s1.find('\n') + 1;  // after the run line
  // The first "end" key lies on game 1's end line; secondGame is the start of the line after it,
  // the next game in this shard (game 3, as the expected messages show).
  const std::size_t firstEnd = s1.find("\"end\"");
  const std::size_t secondGame = s1.find('\n', firstEnd) + 1;
  // Gives the 1-based number of the line holding offset: the newlines before it, plus one.
  const auto lineOf = [&](std::size_t offset) {
    return std::to_string(std::count(s1.begin(), s1.begin() + static_cast<std::ptrdiff_t>(offset), '\n') + 1);
  };
  // Cutting at the middle of the file most likely ends inside a line, which the first case needs.
  const std::size_t cut = s1.size() / 2;

  struct Case {
    const char* what;
    std::string text;  // written as bad.jsonl, or bad.jsonl.gz for a compressed case
    bool compressed;
    std::vector<std::string> others;
    std::string message;  // expected in the error line
  };
  // "game without its end line" keeps everything before game 1's end line and then skips to game
  // 3; "stops after whole lines" ends cleanly at a newline but in the middle of a game; "a game
  // again" repeats game 1's lines after it; "a game twice" passes a copy of s1 along with s1
  // itself; the compressed case drops the stream's last 40 bytes.
  const std::vector<Case> cases{
      {"last line cut off",
       s1.substr(0, cut),
       false,
       {Path("s2.jsonl")},
       "bad.jsonl:" + lineOf(cut) + ": the last line is cut off"},
      {"game without its end line",
       s1.substr(0, s1.rfind('\n', firstEnd) + 1) + s1.substr(secondGame),
       false,
       {},
       "bad.jsonl:" + lineOf(s1.rfind('\n', firstEnd) + 1) + ": game 1 has no end line before game 3"},
      {"stops after whole lines",
       s1.substr(0, s1.rfind('\n', cut) + 1),
       false,
       {},
       "has no end line: the trace is cut off"},
      {"not JSON",
       s1.substr(0, secondGame) + "{\"game\":3,\n",
       false,
       {},
       "bad.jsonl:" + lineOf(secondGame) + ": not a JSON object"},
      {"a game again",
       s1.substr(0, secondGame) + s1.substr(firstGame, secondGame - firstGame),
       false,
       {Path("s2.jsonl")},
       "bad.jsonl:" + lineOf(secondGame) + ": game 1 comes after game 1"},
      {"a game missing", s1, false, {}, "no trace holds game 2"},
      {"a game twice", s1, false, {Path("s1.jsonl"), Path("s2.jsonl")}, "game 1 is in both"},
      {"compressed stream cut off",
       gz.substr(0, gz.size() - 40),
       true,
       {Path("s2.jsonl")},
       "bad.jsonl.gz: after line"},
      {"empty", "", false, {}, "the traces hold no game"},
  };
  for (const Case& c : cases) {
    const char* name = c.compressed ? "bad.jsonl.gz" : "bad.jsonl";
    Put(name, c.text);
    std::vector<std::string> args{"merge", Path(name)};
    args.insert(args.end(), c.others.begin(), c.others.end());
    args.insert(args.end(), {"--trace", Path("out.jsonl")});
    const SimRun run = Sim(args);
    EXPECT_EQ(run.Code, 2) << c.what;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << c.what << ": " << run.Err;
    EXPECT_NE(run.Err.find(c.message), std::string::npos) << c.what << ": " << run.Err;
    EXPECT_FALSE(fs::exists(Path("out.jsonl"))) << c.what;
    // The bad input is removed so the next case and the file count below start from the three
    // shard files.
    fs::remove(Path(name));
  }
  // Only s1.jsonl, s2.jsonl and s1.jsonl.gz may remain, so no failed merge has left an output or
  // partial file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3)
      << "no temporary file left";

  // The output path is also an input; merge must refuse and leave s2.jsonl as it was.
  const SimRun over = Sim({"merge", Path("s1.jsonl"), Path("s2.jsonl"), "--trace", Path("s2.jsonl")});
  EXPECT_EQ(over.Code, 2) << "an input is not overwritten";
  EXPECT_EQ(Slurp(Path("s2.jsonl")), s2);
}

}  // namespace
}  // namespace zorvel::sim
