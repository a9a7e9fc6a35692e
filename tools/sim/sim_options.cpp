#include "tools/sim/sim_options.h"

#include <charconv>
#include <thread>

#include "flow/game_record.h"
#include "flow/settings.h"
#include "tools/sim/sim_play.h"

namespace zorvel::sim {
namespace {

// "K/N" with 1 <= K <= N, digits only.
bool ParseShard(const std::string& text, std::int32_t& index, std::int32_t& count) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == text.size()) return false;
  if (text[0] < '0' || text[0] > '9' || text[slash + 1] < '0' || text[slash + 1] > '9') return false;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  const auto k = std::from_chars(begin, begin + slash, index);
  const auto n = std::from_chars(begin + slash + 1, end, count);
  if (k.ec != std::errc{} || k.ptr != begin + slash || n.ec != std::errc{} || n.ptr != end) return false;
  return index >= 1 && index <= count;
}

}  // namespace

void AddRunOptions(CLI::App& command, RunArgs& args) {
  command
      .add_option("--seed", args.Seed,
                  "Seed of the run; game g plays from a seed mixed from it and g, so a seed gives the "
                  "same games and trace on any thread count")
      ->capture_default_str();
  command.add_option("--games", args.Games, "Number of games")->capture_default_str();
  command.add_option("--max-pieces", args.MaxPieces, "Pieces after which a game stops")
      ->capture_default_str();
  command.add_option("--threads", args.Threads, "Worker threads; 0 uses all cores")->capture_default_str();
  command.add_option(
      "--shard", args.Shard,
      "Play only shard K of N: games K, K+N, K+2N, ... of the run (join the traces with merge)");
}

PlayConfig RunConfig(const RunArgs& args) {
  if (args.Games < 1) throw InputError{"--games must be at least 1"};
  if (args.MaxPieces < 1) throw InputError{"--max-pieces must be at least 1"};
  if (args.Threads < 0) throw InputError{"--threads must be at least 1 (0: all cores)"};
  PlayConfig config;
  config.Seed = ParseSeed(args.Seed);
  config.Games = args.Games;
  config.MaxPieces = args.MaxPieces;
  config.Threads =
      args.Threads != 0 ? args.Threads : static_cast<std::int32_t>(std::thread::hardware_concurrency());
  if (config.Threads < 1) config.Threads = 1;
  if (!args.Shard.empty() && !ParseShard(args.Shard, config.ShardIndex, config.ShardCount))
    throw InputError{"--shard must be K/N with 1 <= K <= N, not \"" + args.Shard + "\""};
  return config;
}

std::uint64_t ParseSeed(const std::string& text) {
  const std::optional<std::uint64_t> seed = ParseRunSeed(text);
  if (!seed.has_value())
    throw InputError{"--seed must be a decimal number from 0 to 18446744073709551615, not \"" + text + "\""};
  return *seed;
}

void CheckLookAhead(std::int32_t lookAhead, const std::string& option) {
  if (lookAhead != 1 && lookAhead != 2)
    throw InputError{option + " must be 1 or 2, not " + std::to_string(lookAhead)};
}

void CheckGarbage(std::int32_t garbage, const std::string& option) {
  if (garbage < 5 || garbage > kGarbageOff || garbage % 5 != 0)
    throw InputError{option + " must be a multiple of 5 from 5 to 55 (55 is none), not " +
                     std::to_string(garbage)};
}

void RefuseEmptyValues(CLI::App& command) {
  const CLI::Validator nonEmpty(
      [](std::string& value) { return value.empty() ? std::string("must not be empty") : std::string(); }, "",
      "NONEMPTY");
  for (CLI::Option* option : command.get_options())
    if (option->get_items_expected_max() > 0) option->check(nonEmpty);
}

}  // namespace zorvel::sim
