#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>

#include "editor/map_file.h"
#include "flow/game_record.h"

#ifndef ZORVEL_VERSION
#define ZORVEL_VERSION "unknown"
#endif

namespace zorvel {
namespace {

struct BadUsage {
  std::string Message;
};

// Plain decimal only: CLI11 would take "-1" round to a huge value and "0x10" as hex.
std::uint64_t ParseSeed(const std::string& text) {
  const std::optional<std::uint64_t> seed = ParseRunSeed(text);
  if (!seed.has_value())
    throw BadUsage{"--seed must be a decimal number from 0 to 18446744073709551615, not \"" + text + "\""};
  return *seed;
}

}  // namespace

std::optional<int> ParseCommandLine(int argc, const char* const* argv, CommandLineOptions& options,
                                    std::ostream& out, std::ostream& err) {
  CLI::App app{
      "zorvel: watch the computer play a falling-block puzzle game, and set up its starting layout."};
  app.name("zorvel");
  app.set_version_flag("--version", "zorvel " ZORVEL_VERSION);

  std::string seed;
  app.add_option("--seed", seed,
                 "Play reproducible games: the first game places the pieces that "
                 "\"zorvel-sim play --seed N --games 1\" places; without it every run differs")
      ->type_name("N");
  app.add_option("--map", options.MapFile, "Starting layout: a map file (.zvl)")->type_name("FILE");
  app.add_option("--speed", options.FallInterval, "Fall interval in frames, 1 (fast) to 60 (slow)")
      ->check(CLI::Range(1, 60))
      ->capture_default_str();
  app.add_option("--garbage", options.GarbageInterval,
                 "Garbage interval in pieces, 5 to 55 in steps of 5; 55 is none")
      ->check(CLI::Range(5, 55))
      ->capture_default_str();
  app.add_option("--lookahead", options.LookAhead,
                 "Pieces after the current one the AI looks at, 1 or 2 (2 plays at speed 10 or slower)")
      ->check(CLI::Range(1, 2))
      ->capture_default_str();
  app.add_option("--scale", options.Scale, "Open the main window at this many times 640 x 480")
      ->check(CLI::Range(1, kMaxWindowScale))
      ->capture_default_str();

  CLI::Option* replay =
      app.add_option(
             "--replay", options.ReplayPath,
             "Show a recorded game (a --record file or a zorvel-sim trace) by the rules, checking "
             "every piece against its line; a trace without start lines plays from --seed (default 1)")
          ->type_name("FILE");
  app.add_option("--game", options.ReplayGame, "The game of the --replay record to show (default: its first)")
      ->type_name("K")
      ->check(CLI::PositiveNumber)
      ->needs(replay);
  app.add_option("--record", options.RecordPath,
                 "Append every game shown to this file, in the zorvel-sim trace format (JSON Lines)")
      ->type_name("FILE");
  app.add_option("--results", options.ResultsPath,
                 "Append one line per finished game to this file (JSON Lines)")
      ->type_name("FILE");

  try {
    app.parse(argc, argv);
    for (const char* name : {"--replay", "--record", "--results"}) {
      if (app.count(name) > 0 && app.get_option(name)->as<std::string>().empty()) {
        throw BadUsage{std::string(name) + " needs a file name"};
      }
    }
    if (app.count("--seed") > 0) options.Seed = ParseSeed(seed);
    if (options.GarbageInterval % 5 != 0) {
      throw BadUsage{"--garbage must be a multiple of 5 from 5 to 55 (55 is none), not " +
                     std::to_string(options.GarbageInterval)};
    }
    if (app.count("--map") > 0) {
      if (options.MapFile.empty()) throw BadUsage{"--map needs a file name"};
      std::string error;
      if (!ReadMapFile(options.MapFile, options.Layout, error)) throw BadUsage{error};
    }
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e, out, err);  // --help, --version
    err << "zorvel: " << e.what() << "\n";
    return kExitBadUsage;
  } catch (const BadUsage& e) {
    err << "zorvel: " << e.Message << "\n";
    return kExitBadUsage;
  }
  return std::nullopt;
}

}  // namespace zorvel
