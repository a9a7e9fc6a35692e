/*
 * Tests the simulator tool through Sim, which runs its command line and returns the exit code,
 * output and error text, and also calls PlayGame, PlayGames, SummaryWriter and ParseSimCommandLine
 * directly. Most tests use the SimFiles fixture, whose Path, Put and dir_ give each test its own
 * folder. The trace tests play seeded runs, read the JSON-lines trace back and check that it does
 * not change with the thread count, that each line follows the game before it, and that a failed
 * write leaves the old file as it was. Other tests count allocations through a counting hook,
 * check eval's scores on known boards, and check that every kind of bad input exits with 2, prints
 * one line and touches no file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "field/playfield.h"
#include "tests/sim/sim_test_support.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/file_size_limit.h"
#include "tools/sim/sim_cli.h"
#include "tools/sim/sim_play.h"
#include "tools/sim/sim_summary.h"

namespace zorvel::sim {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using testing::Sim;
using testing::SimFiles;
using testing::SimRun;
using testing::Slurp;

// Parses each line of a trace as its own JSON value and stops at the end of the file; a line that
// is not JSON makes Json::parse throw, which fails the test that called it.
std::vector<Json> ReadLines(const fs::path& path) {
  std::vector<Json> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
  return lines;
}

using Trace = SimFiles;

TEST_F(Trace, SameSeedGivesTheSameTraceOnAnyThreadCount) {
  // The same seed must give byte-for-byte the same trace on 1, 2 and 3 threads, so the first run's
  // text is kept and each later run is compared with it.
  const std::vector<std::string> common{"play",         "--seed", "42",        "--games", "5",
                                        "--max-pieces", "60",     "--garbage", "10"};
  std::string first;
  for (const char* threads : {"1", "2", "3"}) {
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--threads", threads, "--trace", Path("t.jsonl")});
    const SimRun run = Sim(args);
    ASSERT_EQ(run.Code, 0) << run.Err;
    const std::string trace = Slurp(Path("t.jsonl"));
    if (first.empty()) {
      first = trace;
    } else {
      EXPECT_EQ(trace, first) << threads << " threads";
    }
  }
  // A different seed must give a different trace, so the equality above cannot come from output
  // that ignores the seed.
  ASSERT_EQ(Sim({"play", "--seed", "43", "--games", "5", "--max-pieces", "60", "--garbage", "10", "--trace",
                 Path("u.jsonl")})
                .Code,
            0);
  EXPECT_NE(Slurp(Path("u.jsonl")), first);  // the seed matters
}

// Checks every line of a trace against the rules the records must obey.
TEST_F(Trace, LinesFollowTheGame) {
  // The map's first row has 8 in column 1, and the start line and the first board of each game are
  // both checked for that cell.
  Put("start.zvl", "8,8,8,8,8,8,8,8,0,0\n8,0,0,0,0,0,0,0,0,8\n");
  const SimRun run = Sim({"play", "--seed", "3", "--games", "3", "--max-pieces", "120", "--garbage", "5",
                          "--map", Path("start.zvl"), "--threads", "2", "--trace", Path("t.jsonl")});
  ASSERT_EQ(run.Code, 0) << run.Err;
  const std::vector<Json> lines = ReadLines(Path("t.jsonl"));

  // game counts from 1 and piece starts again at 0 after each end line; lines1to4 counts clears of
  // 1 to 4 rows (index 0 unused); previous is the last piece line of the current game and is reset
  // at each end, so a game's first piece is checked against the starting layout.
  std::int32_t game = 1;
  std::int32_t piece = 0;
  std::int32_t lines1to4[5] = {};
  std::int32_t garbageRows = 0;
  const Json* previous = nullptr;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0]["run"], "zorvel-sim " + std::string(ZORVEL_VERSION)) << "the trace says what made it";
  EXPECT_EQ(lines[0]["shard"], Json({1, 1}));
  for (const Json& line : lines) {
    // The run header line belongs to no game and is skipped.
    if (line.contains("run")) continue;
    ASSERT_EQ(line["game"], game);
    if (line.contains("map")) {
      EXPECT_EQ(piece, 0) << "the start line comes first";
      EXPECT_EQ(line["seed"], 3);
      EXPECT_EQ(line["garbage"], 5);
      EXPECT_EQ(line["map"][0][0], 8) << "the starting layout";
      continue;
    }
    if (line.contains("end")) {
      const bool topOut = line["end"] == "topout";
      // A top-out counts the spawn that failed as a piece but writes no piece line for it: for
      // example, 37 piece lines and then a top-out give "pieces":38.
      EXPECT_EQ(line["pieces"], topOut ? piece + 1 : piece) << "game " << game;  // a failed spawn counts
      if (!topOut) {
        // A game that did not top out must have run to --max-pieces, which is 120 here.
        EXPECT_EQ(line["pieces"], 120);
      }
      EXPECT_EQ(line["clears"], Json({lines1to4[1], lines1to4[2], lines1to4[3], lines1to4[4]}));
      ++game;
      piece = 0;
      for (std::int32_t& n : lines1to4) n = 0;
      previous = nullptr;
      continue;
    }
    ASSERT_EQ(line["piece"], ++piece);
    const std::int32_t cleared = line["cleared"];
    ASSERT_TRUE(cleared >= 0 && cleared <= 4);
    if (cleared > 0) ++lines1to4[cleared];

    const Json& board = line["board"];
    ASSERT_EQ(board.size(), 20u);
    for (const Json& row : board) {
      ASSERT_EQ(row.size(), 10u);
      for (const Json& cell : row) EXPECT_TRUE(cell >= 0 && cell <= 8) << cell;  // nothing left highlighted
    }
    // With --garbage 5, pieces 5, 10, 15 and so on carry a garbage field that holds the gap
    // column, and no other piece has one.
    const bool garbageDue = piece % 5 == 0;
    ASSERT_EQ(!line["garbage"].is_null(), garbageDue) << "piece " << piece;
    if (garbageDue) {
      ++garbageRows;
      const std::int32_t gap = line["garbage"];
      // The new garbage row is row 0 of the board: 8 in every column but the 1-based gap, so gap 3
      // gives 8,8,0,8,8,8,8,8,8,8.
      for (std::int32_t c = 1; c <= 10; ++c) EXPECT_EQ(board[0][c - 1], c == gap ? 0 : 8) << "gap " << gap;
    }
    const std::int32_t kind = PieceKindFromLetter(line["kind"].get<std::string>()[0]);
    if (previous != nullptr) {
      // The queue moves on by one piece.
      EXPECT_EQ((*previous)["next"][0], line["kind"]);
      // Without a clear or garbage, the board is the previous one plus this piece where it rests.
      if (cleared == 0 && !garbageDue) {
        // Copies the previous board and writes the kind into each cell of the shape at its
        // rotation, offset from the 1-based column and row; each cell must be empty before it is
        // written, or the piece would overlap.
        Json expected = (*previous)["board"];
        for (const CellOffset& cell : ShapeCells(kind, line["rotation"]).Cells) {
          const std::int32_t c = line["column"].get<std::int32_t>() + cell.Dc;
          const std::int32_t r = line["row"].get<std::int32_t>() + cell.Dr;
          ASSERT_EQ(expected[r - 1][c - 1], 0);
          expected[r - 1][c - 1] = kind;
        }
        EXPECT_EQ(board, expected) << "game " << game << " piece " << piece;
      }
    } else {
      // A game's first piece has no earlier board to compare with, so only the map's cell is
      // checked.
      EXPECT_EQ(board[0][0], 8) << "the starting layout is in the first board";
    }
    previous = &line;
  }
  // After three end lines game has reached 4; at least one garbage row shows that the garbage
  // branch ran.
  EXPECT_EQ(game, 4);
  EXPECT_GT(garbageRows, 0);
}

// Counts allocations across one whole game; the sink is a plain function and a pointer that add to
// an int, so the test itself allocates nothing while the game is played.
TEST(PlayGame, AllocatesNothingWhilePlaying) {
  PlayConfig config;
  config.MaxPieces = 40;
  config.Garbage = 5;
  std::int32_t lines = 0;
  const auto count = [](void* counted, const char*, std::size_t) { ++*static_cast<std::int32_t*>(counted); };
  const std::uint64_t before = zorvel::testing::AllocationCount();
  const GameResult result = PlayGame(config, 1, LineSink{count, &lines}, nullptr);
  EXPECT_EQ(zorvel::testing::AllocationCount(), before);
  // The lines are one start line, one per placed piece and one end line, less one on a top-out
  // because the failed spawn has no line: 40 pieces that reach the limit give 42 lines.
  EXPECT_EQ(lines, 2 + result.Pieces - (result.End == GameEnd::TopOut ? 1 : 0));  // start, pieces, end
}

// Each game of a run draws from its own seed, mixed from the run's and its number: a slip there
// (every game from game 1's seed, an off-by-one in the number) would keep game 1 and pass every
// comparison of two front ends, so the first pieces of games 1 to 3 are written down.
TEST(PlayGame, GamesOfASeededRunDealTheirOwnPieces) {
  // The first ten pieces each game deals for seed 20261213; if games 2 and 3 dealt game 1's
  // pieces, or each game dealt the next one's, these letters would differ.
  const std::pair<std::int32_t, const char*> games[] = {
      {1, "SOIZTJLTSJ"}, {2, "ITZSLJOSOJ"}, {3, "JSLOTIZLJT"}};
  PlayConfig config;
  config.Seed = 20261213;
  config.MaxPieces = 10;
  for (const auto& [game, kinds] : games) {
    std::string dealt;
    const auto deal = [](void* text, const char* line, std::size_t length) {
      RecordLine parsed;
      std::string error;
      // length - 1 drops the newline at the end of each line the sink gets; lines that do not
      // parse or are not piece lines add no letter.
      if (ParseRecordLine(std::string_view(line, length - 1), parsed, error) &&
          parsed.Kind == RecordLineKind::Piece)
        static_cast<std::string*>(text)->push_back(PieceLetter(parsed.Piece.Kind));
    };
    PlayGame(config, game, LineSink{deal, &dealt}, nullptr);
    EXPECT_EQ(dealt, kinds) << "game " << game;
  }
}

TEST(SimSummary, JsonTotalsAddUp) {
  const SimRun run = Sim({"play", "--seed", "5", "--games", "2", "--max-pieces", "50", "--json"});
  ASSERT_EQ(run.Code, 0) << run.Err;
  const Json summary = Json::parse(run.Out);
  ASSERT_EQ(summary["results"].size(), 2u);
  std::int64_t pieces = 0;
  for (const Json& game : summary["results"]) {
    pieces += game["pieces"].get<std::int64_t>();
    const Json& c = game["clears"];
    // clears holds the counts of 1-, 2-, 3- and 4-row clears, so [2,1,0,1] must give 2 + 2 + 0 + 4
    // = 8 rows.
    EXPECT_EQ(game["rows"],
              c[0].get<int>() + 2 * c[1].get<int>() + 3 * c[2].get<int>() + 4 * c[3].get<int>());
  }
  EXPECT_EQ(summary["total"]["pieces"], pieces);
}

// The speed line says what it measures, and the text and the JSON give the same figures.
TEST(SimSummary, SpeedLineStatesCpuAndWallTimeAsTheJsonDoes) {
  const GameResult game{.Game = 1, .Pieces = 300, .Rows = 120, .End = GameEnd::MaxPieces};
  struct Case {
    RunSpeed Speed;
    const char* Line;
  };
  // With 300 pieces: 2.0 s wall and 1.5 s CPU on 1 thread give 300/1.5 = 200 and 300/2 = 150; 1.0
  // s wall and 3.0 s CPU on 4 threads give 100 and 300, and 3.0/4 = 0.750 s CPU per thread.
  for (const Case& c : {Case{{2.0, 1.5, 1},
                             "speed: 200 pieces per CPU second, 150 pieces/s by wall time "
                             "(2.000 s wall, 1.500 s CPU per thread, 1 thread)\n"},
                        Case{{1.0, 3.0, 4},
                             "speed: 100 pieces per CPU second, 300 pieces/s by wall time "
                             "(1.000 s wall, 0.750 s CPU per thread, 4 threads)\n"}}) {
    std::ostringstream text;
    // The same game and speed go through a text writer and a JSON writer, so the two outputs must
    // agree.
    SummaryWriter plain(text, false, Json::object());
    plain.Game(game);
    plain.Finish(&c.Speed);
    EXPECT_TRUE(text.str().ends_with(c.Line)) << text.str();

    std::ostringstream json;
    SummaryWriter structured(json, true, Json::object());
    structured.Game(game);
    structured.Finish(&c.Speed);
    const Json summary = Json::parse(json.str());
    EXPECT_DOUBLE_EQ(summary["seconds"], c.Speed.Seconds);
    EXPECT_DOUBLE_EQ(summary["cpu_seconds"], c.Speed.CpuSeconds);
    EXPECT_DOUBLE_EQ(summary["cpu_seconds_per_thread"], c.Speed.CpuSeconds / c.Speed.Threads);
    EXPECT_DOUBLE_EQ(summary["pieces_per_second"], 300 / c.Speed.Seconds);
    EXPECT_DOUBLE_EQ(summary["pieces_per_cpu_second"], 300 / c.Speed.CpuSeconds);
  }
}

// The expected eval result for one piece and queue on the empty board: the score every rotation-1
// placement must have, how many there are, and the placement eval chooses.
struct EvalCase {
  const char* piece;
  const char* next;
  const char* lookAhead;
  std::int32_t rotation1Score;  // every rotation 1 placement scores this
  std::int32_t rotation1Count;
  Json choice;
};

TEST_F(SimFiles, EvalOnTheEmptyBoard) {
  Put("empty.txt", "");
  // The counts 7, 9 and 8 are the 10 - 4 + 1, 10 - 2 + 1 and 10 - 3 + 1 columns in which a piece
  // 4, 2 or 3 cells wide fits; a two-piece lookahead on O,O scores 158, not 159.
  const EvalCase cases[] = {
      {"I", "O", "1", 159, 7, {{"n", 1}, {"rotation", 1}, {"column", 1}, {"row", 2}}},
      {"O", "O", "1", 159, 9, {{"n", 1}, {"rotation", 1}, {"column", 0}, {"row", 2}}},
      {"I", "O,O", "2", 158, 7, {{"n", 1}, {"rotation", 1}, {"column", 1}, {"row", 2}}},
      {"T", "I", "1", 159, 8, {{"n", 1}, {"rotation", 1}, {"column", 1}, {"row", 2}}},
  };
  for (const EvalCase& c : cases) {
    const SimRun run = Sim({"eval", "--board", Path("empty.txt"), "--piece", c.piece, "--next", c.next,
                            "--lookahead", c.lookAhead, "--json"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    const Json result = Json::parse(run.Out);
    std::int32_t rotation1 = 0;
    for (const Json& p : result["placements"]) {
      if (p["rotation"] != 1) continue;
      ++rotation1;
      EXPECT_EQ(p["score"], c.rotation1Score) << c.piece << " n " << p["n"];
    }
    EXPECT_EQ(rotation1, c.rotation1Count) << c.piece;
    EXPECT_EQ(result["choice"], c.choice) << c.piece;
  }
}

TEST_F(SimFiles, EvalShowsCollidingPlacementsAndRestsOnTheBoard) {
  // Column 1 is filled to row 20: every placement touching it collides at its start.
  std::string board;
  // Rows 1 and 2 are full except column 5; rows 3 to 20 give only column 1, filled with 8.
  for (int r = 1; r <= 20; ++r) board += r <= 2 ? "8,8,8,8,0,8,8,8,8,8\n" : "8\n";
  Put("board.txt", board);
  const SimRun run = Sim({"eval", "--board", Path("board.txt"), "--piece", "I", "--next", "O", "--json"});
  ASSERT_EQ(run.Code, 0) << run.Err;
  const Json result = Json::parse(run.Out);
  // Colliding placements are listed as well: there are 17, and the first one (rotation 1, column
  // 1) carries the score 100000.
  ASSERT_EQ(result["placements"].size(), 17u);
  EXPECT_EQ(result["placements"][0]["score"], 100000);  // rotation 1, column 1
  EXPECT_EQ(result["choice"],
            Json({{"n", 12}, {"rotation", 2}, {"column", 3}, {"row", 4}}));  // fills column 5

  const SimRun text = Sim({"eval", "--board", Path("board.txt"), "--piece", "I", "--next", "O"});
  ASSERT_EQ(text.Code, 0);
  // The text output draws row 1 with the chosen I's cell as 'i' in the gap of column 5.
  EXPECT_NE(text.Out.find(" 1 |####i#####|"), std::string::npos) << text.Out;
}

// Sorting makes two listings of the same folder equal whatever order the directory iterator gives.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(SimFiles, BadInputIsOneLineExitTwoAndWritesNothing) {
  Put("board.txt", "");
  Put("map.zvl", "8,8,8,8,8,8,8,8,0,0\n");
  // A hard link and a symlink to the map let the test check that a trace written to either is
  // refused, since it would overwrite the input.
  fs::create_hard_link(dir_ / "map.zvl", dir_ / "hard.zvl");
  fs::create_symlink("map.zvl", dir_ / "soft.zvl");
  // Reading or writing a named pipe must be refused at once instead of waiting on it.
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  const std::string trace = Path("trace.jsonl");
  const std::string board = Path("board.txt");
  const std::string map = Path("map.zvl");
  const std::string pipe = Path("pipe");
  // Every case must leave exactly these names in the folder, and at the end the map's contents
  // must be unchanged.
  const std::vector<std::string> before = Names(dir_);
  // Seeds of 2^64 and more, a sign, a space, an exponent, hex and empty text are all refused;
  // shards must be k/n with 1 <= k <= n.
  const std::vector<std::vector<std::string>> cases{
      {},
      {"fly"},
      {"play", "--bogus", "--trace", trace},
      {"play", "--garbage", "7", "--trace", trace},
      {"play", "--garbage", "60", "--trace", trace},
      {"play", "--garbage", "0", "--trace", trace},
      {"play", "--lookahead", "3", "--trace", trace},
      {"play", "--games", "0", "--trace", trace},
      {"play", "--games", "x", "--trace", trace},
      {"play", "--max-pieces", "-1", "--trace", trace},
      {"play", "--seed", "-1", "--trace", trace},
      {"play", "--seed", "18446744073709551616", "--trace", trace},
      {"play", "--seed", "99999999999999999999", "--trace", trace},
      {"play", "--seed", "+1", "--trace", trace},
      {"play", "--seed", " 1", "--trace", trace},
      {"play", "--seed", "1e3", "--trace", trace},
      {"play", "--seed", "0x10", "--trace", trace},
      {"play", "--seed", "", "--trace", trace},
      {"play", "--games", "", "--trace", trace},
      {"play", "--threads", "", "--trace", trace},
      {"play", "--max-pieces", "", "--trace", trace},
      {"play", "--map", "", "--trace", trace},
      {"play", "--trace", ""},
      {"play", "--map", Path("missing.zvl"), "--trace", trace},
      {"play", "--map", dir_.string(), "--trace", trace},
      {"play", "--map", pipe, "--trace", trace},
      {"play", "--map", "/dev/null", "--trace", trace},
      {"play", "--map", map, "--trace", map},
      {"play", "--map", map, "--trace", Path("hard.zvl")},
      {"play", "--map", map, "--trace", Path("soft.zvl")},
      {"play", "--map", Path("soft.zvl"), "--trace", map},
      {"play", "--trace", dir_.string()},
      {"play", "--trace", pipe},
      {"play", "--trace", Path("no-folder/trace.jsonl")},
      {"play", "--shard", "0/3", "--trace", trace},
      {"play", "--shard", "4/3", "--trace", trace},
      {"play", "--shard", "1/0", "--trace", trace},
      {"play", "--shard", "1/", "--trace", trace},
      {"play", "--shard", "+1/3", "--trace", trace},
      {"play", "--shard", "1/3/3", "--trace", trace},
      {"play", "--shard", "", "--trace", trace},
      {"merge", "--trace", trace},
      {"merge", Path("missing.jsonl"), "--trace", trace},
      {"merge", pipe, "--trace", trace},
      {"merge", map, "--trace", trace},
      {"merge", map},
      {"eval", "--board", board, "--piece", "X", "--next", "I"},
      {"eval", "--board", board, "--piece", "TT", "--next", "I"},
      {"eval", "--board", board, "--piece", "T", "--next", "I,Q"},
      {"eval", "--board", board, "--piece", "T", "--next", ""},
      {"eval", "--board", board, "--piece", "T", "--next", "I", "--lookahead", "2"},
      {"eval", "--board", Path("missing.txt"), "--piece", "T", "--next", "I"},
      {"eval", "--board", pipe, "--piece", "T", "--next", "I"},
      {"eval", "--board", "", "--piece", "T", "--next", "I"},
      {"eval", "--piece", "T", "--next", "I"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += "'" + a + "' ";
    const SimRun run = Sim(args);
    EXPECT_EQ(run.Code, 2) << shown;
    EXPECT_TRUE(run.Out.empty()) << shown;
    // Exactly one newline in the error text, starting with the tool's prefix; rfind(prefix, 0) ==
    // 0 tests for "starts with".
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << shown << ": " << run.Err;
    EXPECT_EQ(run.Err.rfind("zorvel-sim: ", 0), 0u) << run.Err;
    EXPECT_EQ(Names(dir_), before) << shown;
  }
  // The map is unchanged, so no case wrote to it through the hard link or the symlink.
  EXPECT_EQ(Slurp(map), "8,8,8,8,8,8,8,8,0,0\n");
}

TEST_F(SimFiles, RefusalsNameTheFileAndWhy) {
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  Put("map.zvl", "1\n");
  const std::string pipe = Path("pipe");
  EXPECT_EQ(Sim({"play", "--map", pipe}).Err,
            "zorvel-sim: cannot read " + pipe + ": a named pipe, not a regular file\n");
  EXPECT_EQ(Sim({"eval", "--board", pipe, "--piece", "T", "--next", "I"}).Err,
            "zorvel-sim: cannot read " + pipe + ": a named pipe, not a regular file\n");
  EXPECT_EQ(Sim({"play", "--map", Path("map.zvl"), "--trace", Path("map.zvl")}).Err,
            "zorvel-sim: cannot write " + Path("map.zvl") + ": it is one of the input files\n");
  // The seed range is the whole of an unsigned 64-bit integer, 0 to 2^64 - 1.
  EXPECT_EQ(Sim({"play", "--seed", "-1"}).Err,
            "zorvel-sim: --seed must be a decimal number from 0 to 18446744073709551615, not \"-1\"\n");
  EXPECT_EQ(Sim({"play", "--threads", ""}).Err, "zorvel-sim: --threads: must not be empty\n");
  // Numbers name the option, the value and the range; 0 is no "unset" for a side of compare.
  EXPECT_EQ(Sim({"play", "--garbage", "12"}).Err,
            "zorvel-sim: --garbage must be a multiple of 5 from 5 to 55, not 12\n");
  EXPECT_EQ(Sim({"play", "--games", "x"}).Err,
            "zorvel-sim: --games must be an integer from 1 to 2147483647, not \"x\"\n");
  EXPECT_EQ(Sim({"compare", "--a-lookahead", "0"}).Err, "zorvel-sim: --a-lookahead must be 1 or 2, not 0\n");
}

// Parsing alone ends where a run with bad usage ends, with the same words, and otherwise runs
// nothing: no trace is written.
TEST_F(SimFiles, ParsingAloneRunsNothing) {
  // Puts the program name first, as main would get it; an empty optional means parsing passed and
  // the command would now run, and a value is the exit code to return.
  const auto parse = [](std::vector<std::string> args) {
    args.insert(args.begin(), "zorvel-sim");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out;
    std::ostringstream err;
    const std::optional<int> code = ParseSimCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    return std::make_pair(code, out.str() + err.str());
  };
  EXPECT_EQ(parse({"play", "--games", "1", "--max-pieces", "5", "--trace", Path("t.jsonl")}),
            std::make_pair(std::optional<int>(), std::string()));
  // Parsing a play command with --trace created no file.
  EXPECT_TRUE(Names(dir_).empty());
  const std::vector<std::string> bad = {"play", "--garbage", "12"};
  // A parse alone gives the same code 2 and the same text as a real run with that bad usage.
  EXPECT_EQ(parse(bad), std::make_pair(std::optional<int>(2), Sim(bad).Err));
  EXPECT_EQ(parse({"--version"}).first, 0);
}

TEST(SimCommandLine, VersionNeedsNoSubcommand) {
  const SimRun run = Sim({"--version"});
  EXPECT_EQ(run.Code, 0);
  EXPECT_EQ(run.Out.rfind("zorvel-sim ", 0), 0u) << run.Out;
  EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 1) << run.Out;
  EXPECT_TRUE(run.Err.empty()) << run.Err;
}

TEST_F(SimFiles, SeedTakesTheWholeUnsignedRange) {
  // "007" is read as decimal 7, while "+1" and " 1" are refused above.
  for (const char* seed : {"0", "18446744073709551615", "007"}) {
    const SimRun run = Sim({"play", "--seed", seed, "--games", "1", "--max-pieces", "5"});
    EXPECT_EQ(run.Code, 0) << seed << ": " << run.Err;
  }
  const SimRun json = Sim({"play", "--seed", "18446744073709551615", "--max-pieces", "5", "--json"});
  // The JSON keeps the largest seed exactly, without losing precision as a double would.
  EXPECT_EQ(Json::parse(json.Out)["seed"], 18446744073709551615ull);
}

// A trace that cannot be written whole leaves the old one byte for byte and nothing beside it,
// whether written straight or through the per-game buffers of several threads.
TEST_F(Trace, FailedWriteKeepsTheOldTrace) {
  // The old trace must still be there byte for byte after each failed run.
  const std::string old = "{\"game\":1,\"end\":\"topout\",\"pieces\":3,\"clears\":[0,0,0,0]}\n";
  Put("t.jsonl", old);
  for (const char* threads : {"1", "3"}) {
    SimRun run;
    {
      // The size limit lasts only for the scope of these braces; 64 KiB is too small for 6 games
      // of up to 200 pieces, so the write fails with exit code 1, not the usage code 2.
      zorvel::testing::FileSizeLimit limit(64 * 1024);
      run = Sim(
          {"play", "--games", "6", "--max-pieces", "200", "--threads", threads, "--trace", Path("t.jsonl")});
    }
    EXPECT_EQ(run.Code, 1) << threads;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_NE(run.Err.find("File too large"), std::string::npos) << run.Err;
    EXPECT_EQ(Slurp(Path("t.jsonl")), old);
    // No partial or temporary file is left beside the old trace.
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"t.jsonl"});
  }
}

// Results come in game order as games finish, and what waits for its turn is bounded: ten times
// the games cost not one allocation more.
TEST(PlayGames, ResultsStreamInOrderWithBoundedMemory) {
  // Three pieces keep games short; four threads let games finish out of order, so results must be
  // held back until their turn.
  PlayConfig config;
  config.MaxPieces = 3;
  config.Threads = 4;
  struct Seen {
    std::int32_t Next = 1;
    bool InOrder = true;
  };
  auto run = [&config](std::int32_t games) {
    config.Games = games;
    Seen seen;
    PlayProgress progress;
    std::string error;
    const ResultFn check = [&seen](const GameResult& r) {
      // Each result must carry the next game number in turn; once a number is skipped or repeated,
      // InOrder stays false.
      seen.InOrder = seen.InOrder && r.Game == seen.Next++;
    };
    const std::uint64_t before = zorvel::testing::AllocationCount();
    EXPECT_TRUE(PlayGames(config, nullptr, check, progress, error)) << error;
    const std::uint64_t allocations = zorvel::testing::AllocationCount() - before;
    EXPECT_TRUE(seen.InOrder);
    EXPECT_EQ(seen.Next, games + 1);
    return allocations;
  };
  // 300 games must cost no more allocations than 30, so the results held while they wait for their
  // turn are bounded and do not grow with the number of games.
  EXPECT_EQ(run(30), run(300));
}

}  // namespace
}  // namespace zorvel::sim
