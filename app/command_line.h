// The desktop program's command line. The options are plain data, so the program itself (which
// also builds where there is no command line) can take them without the parser.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <limits>
#include <optional>
#include <string>

#include "ai/evaluation_weights.h"
#include "base/exit_status.h"
#include "field/edit_map.h"
#include "flow/settings.h"

namespace zorvel {

inline constexpr SettingRange kWindowScaleRange{1, 8, 1};  // times 640 x 480
inline constexpr SettingRange kReplayGameRange{1, std::numeric_limits<std::int32_t>::max(), 1};
inline constexpr SettingRange kReplayPieceRange{1, std::numeric_limits<std::int32_t>::max(), 1};

// What a run starts with; every field holds what a run without options does.
struct CommandLineOptions {
  std::optional<std::uint64_t> Seed;            // none: seeded from the clock
  std::string MapFile;                          // empty: the layout starts empty
  EditMap Layout{};                             // read from MapFile by the parser
  std::string WeightsFile;                      // empty: the AI plays with its built-in weights
  EvaluationWeights Weights = kBuiltInWeights;  // read from WeightsFile by the parser
  std::int32_t FallInterval = kStartSettings.FallInterval;
  std::int32_t GarbageInterval = kStartSettings.GarbageInterval;
  std::int32_t LookAhead = kStartSettings.LookAhead;
  std::int32_t Scale = 1;        // the main window opens at Scale times 640 x 480
  std::string RecordPath;        // --record: every game of the run is appended here
  std::string ResultsPath;       // --results: one line per finished game is appended here
  std::string ReplayPath;        // --replay: the record whose game is shown
  std::int32_t ReplayGame = 0;   // --game: that game's number; 0 the first game in the record
  std::int32_t ReplayPiece = 0;  // --piece: open the replay paused at this piece; 0 at its start
};

// Parses the command line into `options` and reads the --map file, so that a bad option or an
// unreadable map ends the run before any window opens. Nothing when the program is to run;
// otherwise the exit code: 0 after --help or --version (written to `out`), kExitBadUsage after one
// line on `err`.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, CommandLineOptions& options,
                                    std::ostream& out, std::ostream& err);

// The settings a run starts with, held to the panel's limits: look-ahead 2 lifts the fall interval
// to at least 10, as switching to it on the panel does.
inline GameSettings StartSettingsFor(const CommandLineOptions& options) {
  return StartSettings(options.FallInterval, options.GarbageInterval, options.LookAhead);
}

}  // namespace zorvel
