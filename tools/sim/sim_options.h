// What the simulator's subcommands share on their command lines: the run of seeded games (seed,
// games, pieces, threads, shard), the settings a game is played with, and how bad input is told.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <limits>
#include <string>

#include "base/exit_status.h"
#include "flow/settings.h"

namespace zorvel::sim {

struct PlayConfig;

inline constexpr int kExitFailure = 1;
// SIGINT or SIGTERM stopped the games; what was complete is kept, and --resume plays the rest.
inline constexpr int kExitStopped = 3;

// Bad input: reported in one line, exit code 2, nothing written.
struct InputError {
  std::string Message;
};

// The games of a run, as play and compare take them.
struct RunArgs {
  std::string Seed = "1";  // parsed by ParseSeed
  std::int32_t Games = 1;
  std::int32_t MaxPieces = 1000;
  std::int32_t Threads = 0;  // 0: all cores
  std::string Shard;         // "K/N"; empty: the whole run
};

inline constexpr SettingRange kGamesRange{1, std::numeric_limits<std::int32_t>::max(), 1};
inline constexpr SettingRange kMaxPiecesRange{1, std::numeric_limits<std::int32_t>::max(), 1};
inline constexpr SettingRange kThreadsRange{0, std::numeric_limits<std::int32_t>::max(), 1};  // 0: all cores

void AddRunOptions(CLI::App& command, RunArgs& args);

inline constexpr const char* kWeightsHelp =
    "The AI's weights and thresholds: a JSON object of every name that `zorvel-sim weights` prints";

// The config of the run with its seed, games, pieces, threads and shard set, all checked.
PlayConfig RunConfig(const RunArgs& args);

// Only plain decimal digits: no sign, no space, nothing that a wider or signed parse would bend.
std::uint64_t ParseSeed(const std::string& text);

// An option whose value, read as text, must be a number within `range`; a bad one is told with
// the option, the value and the range. `value` keeps its default (shown in the help) when the
// option is not given.
CLI::Option* AddNumberOption(CLI::App& command, const std::string& name, std::int32_t& value,
                             const SettingRange& range, const std::string& help);

// An empty value is a slip (an unset variable in a script), not a request for the default: every
// option of `command` that takes a value refuses one.
void RefuseEmptyValues(CLI::App& command);

}  // namespace zorvel::sim
