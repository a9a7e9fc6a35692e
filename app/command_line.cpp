/*
 * Builds the desktop program's CLI11 parser, runs it, and then checks what CLI11 cannot: empty
 * file names, the seed's plain decimal form, and readable map and weight files, each read into
 * `options` here. Problems found after parsing are thrown as BadUsage and caught beside CLI11's
 * own errors, so every failure ends as one "zorvel: ..." line and kExitBadUsage. --help and
 * --version exit through app.exit with code 0. A nullopt result means the program is to run.
 */
#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>
#include <string_view>

#include "ai/weights_file.h"
#include "editor/map_file.h"
#include "flow/setting_option.h"
#include "record/record_lines.h"
#include "render/help_screen.h"

#ifndef ZORVEL_VERSION
// The version text shown by --version when the build defines none.
#define ZORVEL_VERSION "unknown"
#endif

namespace zorvel {
namespace {

// Thrown with a finished message; caught at the end of ParseCommandLine and printed as it stands.
struct BadUsage {
  std::string Message;
};

// Plain decimal only: CLI11 would take "-1" round to a huge value and "0x10" as hex.
std::uint64_t ParseSeed(const std::string& text) {
  // Text ParseRunSeed refuses becomes a usage error naming --seed and the text given.
  const std::optional<std::uint64_t> seed = ParseRunSeed(text);
  if (!seed.has_value()) throw BadUsage{BadSeedMessage("--seed", text)};
  return *seed;
}

// Numbers are read as text and checked as they are parsed, so that a bad one is told with its range.
CLI::Option* AddNumber(CLI::App& app, const char* name, std::int32_t& value, const SettingRange& range,
                       const std::string& help) {
  // Templated on BadUsage so that an out-of-range or non-numeric value throws the type caught
  // below, with the range in its message.
  return AddRangeOption<BadUsage>(app, name, value, range, help);
}

// The keys on each screen, as the help in the window lists them.
std::string KeysFooter() {
  // Names are padded to 18 columns so meanings line up; a longer name gets one space. A
  // 1-character name gets 17 spaces, a 20-character name 1.
  constexpr std::size_t kNameWidth = 18;
  std::string text = "Keys and the mouse in the main window:";
  // Each mode index selects both its title and its key list, so the two tables must share one
  // order.
  for (std::int32_t mode = 0; mode < kKeyModeCount; ++mode) {
    text.append("\n ").append(kKeyModeTitles[mode]).append(":");
    const HelpKeyList& keys = kHelpKeys[static_cast<std::size_t>(mode)];
    for (std::int32_t i = 0; i < keys.Count; ++i) {
      const std::string_view name = keys.Lines[i].NamesText();
      text.append("\n  ").append(name).append(name.size() < kNameWidth ? kNameWidth - name.size() : 1, ' ');
      text.append(keys.Lines[i].Meaning);
    }
  }
  return text;
}

}  // namespace

std::optional<int> ParseCommandLine(int argc, const char* const* argv, CommandLineOptions& options,
                                    std::ostream& out, std::ostream& err) {
  CLI::App app{
      "zorvel: watch the computer play a falling-block puzzle game, and set up its starting layout."};
  app.name("zorvel");
  app.set_version_flag("--version", "zorvel " ZORVEL_VERSION);
  app.footer(KeysFooter());

  // The seed is taken as text so that ParseSeed, not CLI11, decides what a valid seed is.
  std::string seed;
  app.add_option("--seed", seed,
                 "Play reproducible games: the first game places the pieces that "
                 "\"zorvel-sim play --seed N --games 1\" places; without it every run differs")
      ->type_name("N");
  app.add_option("--map", options.MapFile, "Starting layout: a map file (.zvl)")->type_name("FILE");
  app.add_option("--weights", options.WeightsFile,
                 "Let the AI play with these weights and thresholds: a weight file as \"zorvel-sim weights\" "
                 "prints it; the AI's view names it, the record states its digest, and a --replay needs the "
                 "set its game was played with")
      ->type_name("FILE");
  AddNumber(app, "--speed", options.FallInterval, kFallIntervalRange,
            "Fall interval in frames, " + RangeText(kFallIntervalRange) + "; the lower the faster");
  AddNumber(app, "--garbage", options.GarbageInterval, kGarbageIntervalRange,
            "Garbage interval in pieces, " + RangeText(kGarbageIntervalRange) + "; " +
                std::to_string(kGarbageOff) + " is none");
  AddNumber(app, "--lookahead", options.LookAhead, kLookAheadRange,
            "Pieces after the current one the AI looks at, " + RangeText(kLookAheadRange) +
                " (2 plays at speed " + std::to_string(kMinFallIntervalLookAhead2) + " or slower)");
  AddNumber(app, "--scale", options.Scale, kWindowScaleRange,
            "Open the main window at this many times 640 x 480");

  CLI::Option* replay =
      app.add_option(
             "--replay", options.ReplayPath,
             "Show a recorded game (a --record file or a zorvel-sim trace) by the rules, checking "
             "every piece against its line; a trace without start lines plays from --seed (default 1)")
          ->type_name("FILE");
  // default_str("") keeps the 0 default out of the help text; needs(replay) makes CLI11 refuse
  // --game without --replay.
  AddNumber(app, "--game", options.ReplayGame, kReplayGameRange,
            "The game of the --replay record to show (default: its first)")
      ->type_name("K")
      ->default_str("")
      ->needs(replay);
  AddNumber(app, "--piece", options.ReplayPiece, kReplayPieceRange,
            "Open the --replay game paused at this piece (Left and Right go back and on)")
      ->type_name("N")
      ->default_str("")
      ->needs(replay);
  app.add_option("--record", options.RecordPath,
                 "Append every game shown to this file, in the zorvel-sim trace format (JSON Lines)")
      ->type_name("FILE");
  app.add_option("--results", options.ResultsPath,
                 "Append one line per finished game to this file (JSON Lines)")
      ->type_name("FILE");

  try {
    app.parse(argc, argv);
    // A file option given an empty value passes CLI11, so it is refused here by name.
    for (const char* name : {"--replay", "--record", "--results"}) {
      if (app.count(name) > 0 && app.get_option(name)->as<std::string>().empty()) {
        throw BadUsage{std::string(name) + " needs a file name"};
      }
    }
    // Without --seed, Seed stays empty and the run is seeded from the clock.
    if (app.count("--seed") > 0) options.Seed = ParseSeed(seed);
    if (app.count("--map") > 0) {
      if (options.MapFile.empty()) throw BadUsage{"--map needs a file name"};
      std::string error;
      MapFileNotes notes;
      // The first map error ends the run; cells that were not numbers only draw a warning line.
      if (!ReadMapFile(options.MapFile, options.Layout, error, nullptr, &notes)) throw BadUsage{error};
      if (notes.NotNumbers > 0) err << "zorvel: " << NotNumbersNote(options.MapFile, notes) << "\n";
    }
    if (app.count("--weights") > 0) {
      if (options.WeightsFile.empty()) throw BadUsage{"--weights needs a file name"};
      std::string error;
      if (!ReadWeightsFile(options.WeightsFile, options.Weights, nullptr, error)) throw BadUsage{error};
    }
    // StartSettingsFor may raise the fall interval under look-ahead 2; that is warned about, not
    // refused, e.g. a --speed below the look-ahead 2 minimum.
    if (StartSettingsFor(options).FallInterval != options.FallInterval) {
      err << "zorvel: --speed " << options.FallInterval << " runs at "
          << StartSettingsFor(options).FallInterval << ", the fastest with --lookahead 2\n";
    }
  } catch (const CLI::ParseError& e) {
    // CLI11 uses exit code 0 for --help and --version, which print their text and end the run
    // successfully.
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
