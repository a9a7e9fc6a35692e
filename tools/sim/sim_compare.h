// zorvel-sim compare: the same games under two configurations, and what the differences tell.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "flow/settings.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/sim_play.h"

namespace zorvel::sim {

// What one side plays with; an unset value takes the common one.
struct CompareSide {
  std::int32_t LookAhead = 0;  // 0: unset
  std::int32_t Garbage = 0;    // 0: unset
  std::string Map;             // empty: unset
  std::string Trace;           // where this side's trace goes; empty: nowhere
  std::string Weights;         // weight file; empty: unset
};

// compare --until-decided: batches of games on both sides until a sequential test decides.
struct SequentialArgs {
  bool On = false;
  std::string Measure = "pieces";  // pieces, zorvels or topout
  // Unset (NaN): the measure's own. H0 is no difference (0; for topout 0.5, the share of the
  // games that topped out under one side only in which that side was B); H1 one alternative, the
  // test also looking at its mirror 2 H0 - H1.
  double H0 = std::numeric_limits<double>::quiet_NaN();
  double H1 = std::numeric_limits<double>::quiet_NaN();
  double Alpha = 0.05;
  double Beta = 0.05;
  std::int32_t Batch = 20;
  std::int32_t MaxGames = 1000;
};

struct CompareArgs {
  RunArgs Run{"1", 100, 1000, 0, ""};
  CompareSide Common{1, kGarbageOff, "", "", ""};  // --lookahead, --garbage, --map, --weights
  CompareSide A;
  CompareSide B;
  std::vector<std::string> Traces;  // two traces to compare instead of playing
  bool Resume = false;
  bool Json = false;
  SequentialArgs Sequential;
};

void AddCompareCommand(CLI::App& command, CompareArgs& args);

// Exit code: 0, 1 when a trace cannot be written (one line on `err`), or kExitStopped when a signal
// stopped the games (the traces hold the complete ones); bad input throws InputError.
int RunCompare(const CompareArgs& args, std::ostream& out, std::ostream& err);

struct SequentialRun;

// The comparison of games played under A and under B, paired by game number, cut at `limit` pieces.
// After a sequential test's stop (`sequential`), it describes the games and the test's decision is
// the verdict.
std::string CompareText(const std::vector<GameResult>& a, const std::vector<GameResult>& b,
                        std::int32_t limit, const SequentialRun* sequential = nullptr);
nlohmann::ordered_json CompareJson(const std::vector<GameResult>& a, const std::vector<GameResult>& b,
                                   std::int32_t limit, const SequentialRun* sequential = nullptr);

}  // namespace zorvel::sim
