/*
 * Implements the command-line parts shared by the simulator's subcommands. It registers the run
 * options and turns their text into a checked PlayConfig. It also parses seeds and K/N shard
 * specs, and refuses empty option values. Every bad value is reported by throwing InputError, so
 * callers can check all input before creating anything. AddNumberOption passes range checking to
 * AddRangeOption, with InputError as the error type.
 */
#include "tools/sim/sim_options.h"

#include <charconv>
#include <thread>

#include "flow/setting_option.h"
#include "flow/settings.h"
#include "record/record_lines.h"
#include "tools/sim/sim_play.h"

namespace zorvel::sim {
namespace {

// "K/N" with 1 <= K <= N, digits only.
bool ParseShard(const std::string& text, std::int32_t& index, std::int32_t& count) {
  const std::size_t slash = text.find('/');
  // The slash needs text on both sides, so "/3", "2/" and "3" fail here.
  if (slash == std::string::npos || slash == 0 || slash + 1 == text.size()) return false;
  // from_chars accepts a leading '-' for a signed type; requiring a digit first refuses "-1/3".
  if (text[0] < '0' || text[0] > '9' || text[slash + 1] < '0' || text[slash + 1] > '9') return false;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  const auto k = std::from_chars(begin, begin + slash, index);
  const auto n = std::from_chars(begin + slash + 1, end, count);
  // Each number must use up its whole part, so "1x/3" and "1/3 " fail. Overflow also shows as an
  // error code.
  if (k.ec != std::errc{} || k.ptr != begin + slash || n.ec != std::errc{} || n.ptr != end) return false;
  // "3/2" and "0/4" fail; count >= 1 follows from index >= 1.
  return index >= 1 && index <= count;
}

}  // namespace

void AddRunOptions(CLI::App& command, RunArgs& args) {
  command
      .add_option("--seed", args.Seed,
                  "Seed of the run; game g plays from a seed mixed from it and g, so a seed gives the "
                  "same games and trace on any thread count")
      ->capture_default_str();
  AddNumberOption(command, "--games", args.Games, kGamesRange, "Number of games");
  AddNumberOption(command, "--max-pieces", args.MaxPieces, kMaxPiecesRange,
                  "Pieces after which a game stops");
  AddNumberOption(command, "--threads", args.Threads, kThreadsRange, "Worker threads; 0 uses all cores");
  command.add_option(
      "--shard", args.Shard,
      "Play only shard K of N: games K, K+N, K+2N, ... of the run (join the traces with merge)");
}

PlayConfig RunConfig(const RunArgs& args) {
  PlayConfig config;
  config.Seed = ParseSeed(args.Seed);
  config.Games = args.Games;
  config.MaxPieces = args.MaxPieces;
  // hardware_concurrency can return 0 when it cannot tell; the line below then falls back to one
  // thread.
  config.Threads =
      args.Threads != 0 ? args.Threads : static_cast<std::int32_t>(std::thread::hardware_concurrency());
  if (config.Threads < 1) config.Threads = 1;
  // An empty --shard leaves the shard fields as PlayConfig sets them.
  if (!args.Shard.empty() && !ParseShard(args.Shard, config.ShardIndex, config.ShardCount))
    throw InputError{"--shard must be K/N with 1 <= K <= N, not \"" + args.Shard + "\""};
  return config;
}

std::uint64_t ParseSeed(const std::string& text) {
  const std::optional<std::uint64_t> seed = ParseRunSeed(text);
  if (!seed.has_value()) throw InputError{BadSeedMessage("--seed", text)};
  return *seed;
}

CLI::Option* AddNumberOption(CLI::App& command, const std::string& name, std::int32_t& value,
                             const SettingRange& range, const std::string& help) {
  return AddRangeOption<InputError>(command, name, value, range, help);
}

void RefuseEmptyValues(CLI::App& command) {
  const CLI::Validator nonEmpty(
      [](std::string& value) { return value.empty() ? std::string("must not be empty") : std::string(); }, "",
      "NONEMPTY");
  for (CLI::Option* option : command.get_options())
    if (option->get_items_expected_max() > 0) option->check(nonEmpty);
}

}  // namespace zorvel::sim
