#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "record/record_lines.h"
#include "tests/sim/sim_test_support.h"
#include "tools/sim/report_assets.h"
#include "tools/sim/sim_report.h"

namespace zorvel::sim {
namespace {

using Json = nlohmann::json;
using testing::Sim;
using testing::SimRun;
using testing::Slurp;

using Report = testing::SimFiles;

TEST_F(Report, DataCountsEveryPieceOfEveryGame) {
  ASSERT_EQ(Sim({"play", "--seed", "8", "--games", "3", "--max-pieces", "70", "--garbage", "5", "--json",
                 "--trace", Path("t.jsonl")})
                .Code,
            0);
  std::string error;
  const Json data = ReportData(Path("t.jsonl"), error);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_TRUE(data["partial"].is_null());
  ASSERT_EQ(data["games"].size(), 3u);
  std::int64_t survived = 0;
  for (const Json& g : data["games"]) survived += g["survived"].get<std::int64_t>();
  std::int64_t placed = 0;
  for (const Json& kind : data["placements"])
    for (const Json& rotation : kind)
      for (const Json& n : rotation) placed += n.get<std::int64_t>();
  EXPECT_EQ(placed, survived);
  const Json& course = data["course"];
  ASSERT_FALSE(course["piece"].empty());
  for (std::size_t i = 0; i < course["piece"].size(); ++i) {
    EXPECT_LE(course["height"][0][i], course["height"][2][i]);  // p10 <= median <= p90
    EXPECT_LE(course["height"][2][i], course["height"][4][i]);
    EXPECT_LE(course["holes"][2][i], course["holes"][4][i]);
  }
}

// The page's summary and compare read a trace's games alike: one rows per piece, one pieces
// survived, one count of games at the limit.
TEST_F(Report, SummaryFiguresAreThoseCompareGives) {
  ASSERT_EQ(Sim({"play", "--seed", "2", "--games", "5", "--max-pieces", "120", "--garbage", "5", "--trace",
                 Path("t.jsonl")})
                .Code,
            0);
  std::string error;
  const Json summary = ReportData(Path("t.jsonl"), error)["summary"];
  ASSERT_TRUE(error.empty()) << error;
  const SimRun compared = Sim({"compare", Path("t.jsonl"), Path("t.jsonl"), "--json"});
  ASSERT_EQ(compared.Code, 0) << compared.Err;
  const Json measures = Json::parse(compared.Out)["measures"];
  EXPECT_EQ(summary["rows_per_piece"], Json::parse(compared.Out)["described"]["rows_per_piece"]["a"]);
  EXPECT_EQ(summary["zorvel_rate"], measures["zorvel_rate"]["a"]);
  EXPECT_EQ(summary["survived_mean"], measures["pieces_survived"]["a"]);
  EXPECT_EQ(summary["survived_median"], measures["pieces_survived"]["median_a"]);
  EXPECT_EQ(summary["censored"], measures["pieces_survived"]["censored_a"]);
  EXPECT_EQ(summary["topout_rate"], measures["topout_rate"]["a"]);
  EXPECT_EQ(summary["limit"], 120);
}

TEST_F(Report, PartialTraceIsShownAndSaidSo) {
  ASSERT_EQ(Sim({"play", "--games", "3", "--max-pieces", "60", "--trace", Path("t.jsonl")}).Code, 0);
  const std::string whole = Slurp(Path("t.jsonl"));
  Put("cut.jsonl", whole.substr(0, whole.size() - 100));
  std::string error;
  const Json data = ReportData(Path("cut.jsonl"), error);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(data["games"].size(), 2u);
  const std::string lastLine = std::to_string(std::count(whole.begin(), whole.end(), '\n') - 1);
  EXPECT_EQ(data["partial"], Path("cut.jsonl") + ":" + lastLine +
                                 ": the last line is cut off (no newline at the end of the file); 2 complete "
                                 "games of the 3 its run line states");
  // Cut just after an end line, the trace reads cleanly but holds fewer games than its run states;
  // compare takes the games both traces hold and says so.
  Put("short.jsonl", whole.substr(0, whole.rfind("{\"game\":3,\"seed\"")));
  error.clear();
  const Json shorter = ReportData(Path("short.jsonl"), error);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(shorter["partial"], Path("short.jsonl") + ": 2 complete games of the 3 its run line states");
  const SimRun compared = Sim({"compare", Path("short.jsonl"), Path("t.jsonl"), "--json"});
  ASSERT_EQ(compared.Code, 0) << compared.Err;
  EXPECT_EQ(Json::parse(compared.Out)["paired_games"], 2);
  EXPECT_EQ(Json::parse(compared.Out)["partial"], shorter["partial"]);
  EXPECT_NE(compared.Err.find("warning: " + Path("short.jsonl") + ": 2 complete games"), std::string::npos);

  // Cut before the first game ends: the message names the file once, with the line.
  Put("early.jsonl", whole.substr(0, whole.find("\"end\"") - 40));
  error.clear();
  ReportData(Path("early.jsonl"), error);
  EXPECT_TRUE(error.starts_with(Path("early.jsonl") + ":")) << error;
  EXPECT_EQ(error.find("early.jsonl", 1 + error.find("early.jsonl")), std::string::npos) << error;

  // A line that is wrong in the middle is bad input, not a cut. Only a report with its charts reads it.
  if (ChartLibrary().empty()) GTEST_SKIP() << "built without the charting library";
  std::string broken = whole;
  broken.replace(broken.find("\"kind\":\""), 9, "\"kind\":\"X");
  Put("broken.jsonl", broken);
  const SimRun run = Sim({"report", Path("broken.jsonl"), "--out", Path("r.html")});
  EXPECT_EQ(run.Code, 2);
  EXPECT_NE(run.Err.find("broken.jsonl:3: \"kind\" is not a piece letter"), std::string::npos) << run.Err;
  EXPECT_FALSE(std::filesystem::exists(Path("r.html")));
}

// A window's record has change lines, and a later version may add kinds of lines: they count for
// nothing, and a fault after them is still named by its own line.
TEST_F(Report, LinesOfOtherKindsAreSkipped) {
  ASSERT_EQ(Sim({"play", "--games", "2", "--max-pieces", "40", "--trace", Path("t.jsonl")}).Code, 0);
  const std::string whole = Slurp(Path("t.jsonl"));
  std::string record = whole;
  record.insert(record.find("{\"game\":2"), "{\"game\":2,\"change\":1,\"garbage\":10,\"lookahead\":2}\n");
  record.insert(record.find("{\"game\":1"), "{\"game\":1,\"note\":\"a later kind\"}\n");
  Put("record.jsonl", record);
  std::string error;
  Json plain = ReportData(Path("t.jsonl"), error);
  Json withOthers = ReportData(Path("record.jsonl"), error);
  ASSERT_TRUE(error.empty()) << error;
  plain.erase("label");
  withOthers.erase("label");
  EXPECT_EQ(withOthers, plain);

  record.replace(record.find("\"kind\":\""), 9, "\"kind\":\"X");
  Put("broken.jsonl", record);
  ReportData(Path("broken.jsonl"), error);
  EXPECT_EQ(error, Path("broken.jsonl") + ":4: \"kind\" is not a piece letter");
}

// A game continued from another's position (C in the window) did not play its first pieces: a
// report refuses it rather than count them as survived.
TEST_F(Report, AContinuedGameIsRefused) {
  ASSERT_EQ(Sim({"play", "--seed", "4", "--max-pieces", "40", "--trace", Path("t.jsonl")}).Code, 0);
  std::string record;
  StartRecord start{};
  std::int32_t clears[5] = {};
  std::string continued;
  std::istringstream lines(Slurp(Path("t.jsonl")));
  for (std::string text; std::getline(lines, text);) {
    record += text + "\n";
    RecordLine line;
    std::string error;
    ASSERT_TRUE(ParseRecordLine(text, line, error)) << error;
    if (line.Kind == RecordLineKind::Start) start = line.Start;
    if (line.Kind == RecordLineKind::Piece && line.Piece.Piece <= 20) ++clears[line.Piece.Cleared];
    // Game 2 goes on from piece 20 of game 1 as game 1 went on.
    if (line.Kind == RecordLineKind::End || (line.Kind == RecordLineKind::Piece && line.Piece.Piece > 20))
      continued += "{\"game\":2," + text.substr(text.find(',') + 1) + "\n";
  }
  start.Game = 2;
  start.FromGame = 1;
  start.FromPiece = start.From.Pieces = 20;
  for (std::int32_t i = 1; i <= kBagSize; ++i)
    start.From.Queue.Slots[i] = start.From.Queue.Slots[i + kBagSize] = i;
  for (std::int32_t n = 1; n <= 4; ++n) start.From.Clears.Counts[n] = clears[n];
  RecordLineBuffer buffer;
  Put("continued.jsonl", record + std::string(buffer, FormatStartLine(start, buffer)) + continued);

  std::string error;
  ReportData(Path("continued.jsonl"), error);
  const std::string refusal =
      Path("continued.jsonl") +
      ": game 2 plays on from piece 20 of game 1: only games played from their start count";
  EXPECT_EQ(error, refusal);
  // compare takes a trace as report does.
  const SimRun compared = Sim({"compare", Path("continued.jsonl"), Path("continued.jsonl")});
  EXPECT_EQ(compared.Code, 2);
  EXPECT_EQ(compared.Err, "zorvel-sim: " + refusal + "\n");
  error.clear();
  ReportData(Path("t.jsonl"), error);
  EXPECT_EQ(error, "");
}

TEST_F(Report, PageHoldsTheLibraryAndNoTextCanCloseItsScripts) {
  if (ChartLibrary().empty()) GTEST_SKIP() << "built without the charting library";
  ASSERT_EQ(Sim({"play", "--games", "2", "--max-pieces", "30", "--trace", Path("a<b.jsonl")}).Code, 0);
  const SimRun run = Sim({"report", Path("a<b.jsonl"), "--out", Path("r.html")});
  ASSERT_EQ(run.Code, 0) << run.Err;
  const std::string page = Slurp(Path("r.html"));
  EXPECT_NE(page.find(std::string(ChartLibrary())), std::string::npos);
  EXPECT_EQ(page.find("a<b"), std::string::npos);
  EXPECT_NE(page.find("a\\u003cb.jsonl"), std::string::npos);
  EXPECT_EQ(page.find("/*zorvel:"), std::string::npos);
  EXPECT_EQ(page.find("<script src"), std::string::npos);
}

}  // namespace
}  // namespace zorvel::sim
