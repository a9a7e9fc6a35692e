/*
 * Tests ParseCommandLine through Parse, which builds a real argv and captures standard output and
 * standard error. A present ExitCode means the program exits with that code; an absent one means
 * it runs on. StartSettingsFor then turns the parsed options into GameSettings. The tests cover
 * the defaults, the help and version text, accepted and refused values with their exact one-line
 * messages, the speed lift under look-ahead 2, and map and weights files read during parsing.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ai/weights_file.h"
#include "render/help_screen.h"

namespace zorvel {
namespace {

namespace fs = std::filesystem;

struct Parsed {
  std::optional<int> ExitCode;
  CommandLineOptions Options;
  std::string Out, Err;
};

Parsed Parse(std::vector<std::string> args) {
  // The program name goes first as argv[0], so the test cases list only the options.
  args.insert(args.begin(), "zorvel");
  std::vector<const char*> argv;
  // The c_str pointers stay valid because args is not changed again and lives until Parse returns.
  for (const std::string& a : args) argv.push_back(a.c_str());
  Parsed result;
  std::ostringstream out;
  std::ostringstream err;
  // The captured streams are copied out only after the parse, so each test sees everything the
  // parse wrote.
  result.ExitCode = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), result.Options, out, err);
  result.Out = out.str();
  result.Err = err.str();
  return result;
}

TEST(CommandLine, NoOptionsRunsWithTheUsualStart) {
  const Parsed p = Parse({});
  EXPECT_FALSE(p.ExitCode.has_value());
  EXPECT_FALSE(p.Options.Seed.has_value());
  EXPECT_EQ(p.Options.Scale, 1);
  const GameSettings s = StartSettingsFor(p.Options);
  EXPECT_EQ(s.FallInterval, 10);
  EXPECT_EQ(s.GarbageInterval, 55);
  EXPECT_EQ(s.LookAhead, 1);
  EXPECT_EQ(s.AiControl, 1);
  EXPECT_TRUE(p.Err.empty());
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput) {
  const Parsed help = Parse({"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  for (const char* option :
       {"--seed", "--map", "--speed", "--garbage", "--lookahead", "--scale", "--version"}) {
    EXPECT_NE(help.Out.find(option), std::string::npos) << option;
  }
  // The keys too, screen by screen as the window's help lists them: every key of the table under
  // each screen it acts on, with what it does there.
  std::size_t at = help.Out.find("Keys and the mouse in the main window:");
  ASSERT_NE(at, std::string::npos);
  // Each heading is searched from just past the previous one, so the sections must appear in the
  // order of kKeyModeTitles.
  for (std::int32_t mode = 0; mode < kKeyModeCount; ++mode) {
    const std::string heading = std::string("\n ") + kKeyModeTitles[mode] + ":\n";
    at = help.Out.find(heading, at);
    ASSERT_NE(at, std::string::npos) << kKeyModeTitles[mode];
    at += heading.size();
    // A section ends at the next ":\n"; the last section has none, so it runs to the end of the
    // text.
    const std::size_t end = help.Out.find(":\n", at);
    const std::string section = help.Out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    for (const KeyBinding& key : kKeyTable) {
      // In returns nullptr for a mode the key does not act in, and such keys are not expected in
      // that section.
      if (key.In(static_cast<KeyMode>(mode)) == nullptr) continue;
      EXPECT_NE(section.find(key.Name), std::string::npos) << kKeyModeTitles[mode] << ": " << key.Name;
      EXPECT_NE(section.find(key.In(static_cast<KeyMode>(mode))), std::string::npos)
          << kKeyModeTitles[mode] << ": " << key.Name;
    }
  }
  const Parsed version = Parse({"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  // rfind with position 0 tests only the start, so the version line must begin with the program
  // name.
  EXPECT_EQ(version.Out.rfind("zorvel ", 0), 0u) << version.Out;
  EXPECT_TRUE(help.Err.empty() && version.Err.empty());
}

TEST(CommandLine, GoodValuesReachTheStartSettings) {
  struct Case {
    std::vector<std::string> Args;
    std::int32_t Fall, Garbage, LookAhead;
  };
  // An option left out keeps its default: garbage 55 and look-ahead 1.
  const Case cases[] = {
      {{"--speed", "1"}, 1, 55, 1},
      {{"--speed", "60", "--garbage", "5"}, 60, 5, 1},
      {{"--speed", "13", "--garbage", "25", "--lookahead", "1"}, 13, 25, 1},
      // Look-ahead 2 lifts a faster speed to 10, as the panel's switch does; slower ones stay.
      {{"--speed", "3", "--lookahead", "2"}, 10, 55, 2},
      {{"--speed", "30", "--lookahead", "2"}, 30, 55, 2},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.Args);
    ASSERT_FALSE(p.ExitCode.has_value()) << c.Args[1] << ": " << p.Err;
    const GameSettings s = StartSettingsFor(p.Options);
    EXPECT_EQ(s.FallInterval, c.Fall) << c.Args[1];
    EXPECT_EQ(s.GarbageInterval, c.Garbage) << c.Args[1];
    EXPECT_EQ(s.LookAhead, c.LookAhead) << c.Args[1];
  }
  EXPECT_EQ(Parse({"--scale", "3"}).Options.Scale, 3);
  EXPECT_EQ(Parse({"--seed", "0"}).Options.Seed, 0u);
  // The largest 64-bit value is accepted; one more (18446744073709551616) is among the refused
  // cases below.
  EXPECT_EQ(Parse({"--seed", "18446744073709551615"}).Options.Seed, 18446744073709551615u);
}

TEST(CommandLine, BadUsageIsOneLineOnStandardErrorAndExitCodeTwo) {
  // Garbage 12 fails as not a multiple of 5 and 60 as above 55. Seed "0x10" shows that only plain
  // decimal digits are read, and a missing value after --speed is refused like a bad one.
  const std::vector<std::vector<std::string>> cases = {
      {"--speed", "0"},
      {"--speed", "61"},
      {"--speed", "fast"},
      {"--speed", "1.5"},
      {"--garbage", "0"},
      {"--garbage", "12"},
      {"--garbage", "60"},
      {"--lookahead", "0"},
      {"--lookahead", "3"},
      {"--scale", "0"},
      {"--scale", "9"},
      {"--seed", "-1"},
      {"--seed", ""},
      {"--seed", "0x10"},
      {"--seed", "18446744073709551616"},
      {"--map", ""},
      {"--map", "/nonexistent/layout.zvl"},
      {"--map", "/"},
      {"--speed"},
      {"--unknown"},
      {"positional"},
  };
  for (const auto& args : cases) {
    const Parsed p = Parse(args);
    const std::string name = args[0] + " " + (args.size() > 1 ? args[1] : "");
    EXPECT_EQ(p.ExitCode, kExitBadUsage) << name;
    EXPECT_TRUE(p.Out.empty()) << name;
    // Err must be non-empty before the next checks, which rely on p.Err.size() - 1 not wrapping.
    ASSERT_FALSE(p.Err.empty()) << name;
    EXPECT_EQ(p.Err.rfind("zorvel: ", 0), 0u) << name << ": " << p.Err;
    // The first newline is the last character, so the message is exactly one line ending in a
    // newline.
    EXPECT_EQ(p.Err.find('\n'), p.Err.size() - 1) << name << ": " << p.Err;
  }
}

TEST(CommandLine, BadValuesAreToldWithTheOptionTheValueAndTheRange) {
  // A value that is not a number is echoed in quotes ("abc"); a number out of range is echoed bare
  // (0, -3).
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--speed", "abc"}, "zorvel: --speed must be an integer from 1 to 60, not \"abc\"\n"},
      {{"--speed", "0"}, "zorvel: --speed must be an integer from 1 to 60, not 0\n"},
      {{"--garbage", "12"}, "zorvel: --garbage must be a multiple of 5 from 5 to 55, not 12\n"},
      {{"--lookahead", "3"}, "zorvel: --lookahead must be 1 or 2, not 3\n"},
      {{"--scale", "9"}, "zorvel: --scale must be an integer from 1 to 8, not 9\n"},
      {{"--replay", "rec.jsonl", "--game", "0"},
       "zorvel: --game must be an integer from 1 to 2147483647, not 0\n"},
      {{"--replay", "rec.jsonl", "--game", "-3"},
       "zorvel: --game must be an integer from 1 to 2147483647, not -3\n"},
      {{"--replay", "rec.jsonl", "--piece", "0"},
       "zorvel: --piece must be an integer from 1 to 2147483647, not 0\n"},
  };
  for (const auto& [args, message] : cases) {
    const Parsed p = Parse(args);
    EXPECT_EQ(p.ExitCode, kExitBadUsage) << message;
    EXPECT_EQ(p.Err, message);
  }
}

TEST(CommandLine, ASpeedRaisedForLookAheadTwoIsSaid) {
  // The lift is reported on standard error but is not an error: ExitCode stays absent and the game
  // starts at 10.
  const Parsed raised = Parse({"--lookahead", "2", "--speed", "5"});
  EXPECT_FALSE(raised.ExitCode.has_value());
  EXPECT_EQ(StartSettingsFor(raised.Options).FallInterval, 10);
  EXPECT_EQ(raised.Err, "zorvel: --speed 5 runs at 10, the fastest with --lookahead 2\n");
  // No message when nothing is lifted: look-ahead 2 alone keeps the default of 10, speed 10 is
  // already allowed, and speed 5 is allowed under look-ahead 1.
  for (const std::vector<std::string>& kept : {std::vector<std::string>{"--lookahead", "2"},
                                               {"--lookahead", "2", "--speed", "10"},
                                               {"--speed", "5"}}) {
    const Parsed p = Parse(kept);
    EXPECT_FALSE(p.ExitCode.has_value());
    EXPECT_TRUE(p.Err.empty()) << p.Err;
  }
}

TEST(CommandLine, AMapOfOtherTextIsToldInOneLineAndOneOfNoTextRefused) {
  const fs::path words = fs::path(::testing::TempDir()) / "command_line_words.zvl";
  // "7,x,y" puts 7 in column 1, row 1; the two word fields are counted in the warning and the map
  // is still used.
  std::ofstream(words) << "7,x,y\n";
  const Parsed p = Parse({"--map", words.string()});
  EXPECT_FALSE(p.ExitCode.has_value());
  EXPECT_EQ(p.Options.Layout.Cells[1][1], 7);
  EXPECT_EQ(p.Err, "zorvel: " + words.string() +
                       ": 2 fields are not numbers; read as 0, or as the number they begin with\n");
  fs::remove(words);

  const fs::path binary = fs::path(::testing::TempDir()) / "command_line_binary.zvl";
  // The explicit length of 5 writes the NUL byte; a plain string literal would stop at it.
  std::ofstream(binary, std::ios::binary) << std::string("1,1\0\n", 5);
  const Parsed refused = Parse({"--map", binary.string()});
  // A file with NUL bytes is refused with exit code 2, unlike the warning for words.
  EXPECT_EQ(refused.ExitCode, kExitBadUsage);
  EXPECT_EQ(refused.Err, "zorvel: " + binary.string() + ": not a text file (it holds NUL bytes)\n");
  fs::remove(binary);
}

TEST(CommandLine, WeightsAreReadBeforeTheProgramStartsAndABadFileIsOneLine) {
  const fs::path file = fs::path(::testing::TempDir()) / "command_line_weights.json";
  EvaluationWeights weights = kBuiltInWeights;
  weights.Hole = 1234;
  std::ofstream(file) << WeightsJson(weights);
  const Parsed p = Parse({"--weights", file.string()});
  ASSERT_FALSE(p.ExitCode.has_value()) << p.Err;
  EXPECT_EQ(p.Options.WeightsFile, file.string());
  EXPECT_EQ(p.Options.Weights, weights);
  // Without --weights the options carry the built-in weights.
  EXPECT_EQ(Parse({}).Options.Weights, kBuiltInWeights);

  // A file naming only Hole is refused, and the message names "TopHoleCover" as the missing field.
  std::ofstream(file) << "{\"Hole\": 1}\n";
  const Parsed bad = Parse({"--weights", file.string()});
  EXPECT_EQ(bad.ExitCode, std::optional<int>(2));
  EXPECT_EQ(bad.Err, "zorvel: " + file.string() + ": \"TopHoleCover\" is missing\n");
  fs::remove(file);
}

TEST(CommandLine, MapIsReadBeforeTheProgramStarts) {
  const fs::path file = fs::path(::testing::TempDir()) / "command_line_map.zvl";
  // Line n of the file is row n, and field k is column k, counted from 1. So 8 lands in
  // Cells[1][1], the tenth field 3 in Cells[10][1], and "0,5" puts 5 in Cells[2][2]. Row 3 is
  // absent and stays 0.
  std::ofstream(file) << "8,0,0,0,0,0,0,0,0,3\n0,5\n";
  const Parsed p = Parse({"--map", file.string()});
  ASSERT_FALSE(p.ExitCode.has_value()) << p.Err;
  EXPECT_EQ(p.Options.MapFile, file.string());
  EXPECT_EQ(p.Options.Layout.Cells[1][1], 8);
  EXPECT_EQ(p.Options.Layout.Cells[10][1], 3);
  EXPECT_EQ(p.Options.Layout.Cells[2][2], 5);
  EXPECT_EQ(p.Options.Layout.Cells[1][3], 0);
  fs::remove(file);
}

}  // namespace
}  // namespace zorvel
