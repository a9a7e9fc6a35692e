// zorvel-sim eval --explain: every placement's terms add up to its score, and explaining changes
// neither the scores nor the choice.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "ai/board_evaluation.h"
#include "tests/sim/sim_test_support.h"

namespace zorvel::sim {
namespace {

using Json = nlohmann::json;
using testing::Sim;
using testing::SimRun;
using EvalExplain = testing::SimFiles;

// A board file of ragged columns with some holes and, at times, grey cells over them.
std::string RandomBoard(std::mt19937& rng) {
  // top is 0 to 13, so the board has up to thirteen lines; a top of 0 writes an empty board file.
  const int top = static_cast<int>(rng() % 14);
  std::string text;
  for (int r = 1; r <= top; ++r) {
    for (int c = 1; c <= 10; ++c) {
      const bool filled = rng() % 100 < static_cast<unsigned>(90 - 5 * r);
      // A filled cell gets a tile code from 1 to 8; an empty one gets 0.
      text += filled ? std::to_string(1 + rng() % 8) : "0";
      // Ten comma-separated cells per line, with a newline after the tenth.
      text += c < 10 ? "," : "\n";
    }
  }
  return text;
}

// Forty random boards, each evaluated twice with arguments that differ only by a trailing
// --explain, so any change in choice or scores can only come from explaining.
TEST_F(EvalExplain, TermsAddUpAndNothingElseChanges) {
  std::mt19937 rng(19);
  const char* const kinds[] = {"Z", "J", "S", "T", "O", "I", "L"};
  for (int i = 0; i < 40; ++i) {
    const std::string board = Put("board.txt", RandomBoard(rng));
    // Boards 0, 8, 16, 24 and 32 use a look-ahead of 2, so five of the forty cases search deeper.
    const bool two = i % 8 == 0;
    const std::vector<std::string> args{"eval",
                                        "--board",
                                        board,
                                        "--piece",
                                        kinds[rng() % 7],
                                        "--next",
                                        std::string(kinds[rng() % 7]) + "," + kinds[rng() % 7],
                                        "--lookahead",
                                        two ? "2" : "1",
                                        "--json"};
    std::vector<std::string> explainArgs = args;
    explainArgs.push_back("--explain");
    const SimRun plain = Sim(args);
    const SimRun explained = Sim(explainArgs);
    ASSERT_EQ(plain.Code, 0) << plain.Err;
    ASSERT_EQ(explained.Code, 0) << explained.Err;
    const Json a = Json::parse(plain.Out);
    const Json b = Json::parse(explained.Out);
    // Every failure below carries the board's number and text, so a failing random board can be
    // rebuilt by hand.
    SCOPED_TRACE(::testing::Message() << "board " << i << "\n" << board);
    EXPECT_EQ(a["choice"], b["choice"]);
    ASSERT_EQ(a["placements"].size(), b["placements"].size());
    for (std::size_t n = 0; n < a["placements"].size(); ++n) {
      const Json& p = b["placements"][n];
      EXPECT_EQ(p["score"], a["placements"][n]["score"]) << "placement " << n + 1;
      // Each explained placement must hold exactly kScoreTermCount terms, read by the names in
      // kScoreTermNames.
      ASSERT_EQ(p["terms"].size(), static_cast<std::size_t>(kScoreTermCount));
      // The terms are summed as 64-bit integers, so the sum is compared exactly with the integer
      // score.
      std::int64_t sum = 0;
      for (std::int32_t t = 0; t < kScoreTermCount; ++t)
        sum += p["terms"][kScoreTermNames[t]].get<std::int64_t>();
      EXPECT_EQ(sum, p["score"].get<std::int64_t>()) << "placement " << n + 1;
    }
  }
}

TEST_F(EvalExplain, TextNamesTheTermsAndTheLine) {
  // Two full lines, each missing only column 10.
  const std::string board = Put("board.txt", "1,1,1,1,1,1,1,1,1,0\n1,1,1,1,1,1,1,1,1,0\n");
  const SimRun run = Sim({"eval", "--board", board, "--piece", "I", "--next", "O", "--explain"});
  ASSERT_EQ(run.Code, 0) << run.Err;
  // The upright I in column 10 clears both rows: the O then lies on the empty floor.
  EXPECT_NE(run.Out.find("RotationParity"), std::string::npos) << run.Out;
  // The explained text also shows the chosen line of placements.
  EXPECT_NE(run.Out.find("line: I R2 C8 row"), std::string::npos) << run.Out;
  // Without --explain, no term names appear in the output.
  EXPECT_EQ(Sim({"eval", "--board", board, "--piece", "I", "--next", "O"}).Out.find("RotationParity"),
            std::string::npos);
}

}  // namespace
}  // namespace zorvel::sim
