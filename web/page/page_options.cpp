/*
 * Turns the page address's query string into PageOptions, checking each value and appending one
 * line per problem to `errors` rather than stopping at the first. Pairs are split on '&' and then
 * on the first '='; names it does not know are skipped without a message, and a later pair with
 * the same name overrides an earlier one. Speed, garbage and lookahead are collected in locals and
 * combined into the start settings only after the whole query is read. File names are held to
 * plain names, so a value can only name a file beside the page.
 */
#include "web/page/page_options.h"

#include <optional>

#include "app/command_line.h"
#include "record/record_lines.h"

namespace zorvel::web {
namespace {

void Complain(std::string& errors, std::string message) {
  errors.append(message).append("\n");
}

// "1" or a bare name sets a flag, "0" clears it.
bool ParseFlag(std::string_view text, bool& flag) {
  // An empty value, as from a bare name like "autostart", counts as 1; any value other than "1",
  // "0" or empty is refused and leaves `flag` as it was.
  if (text != "1" && text != "0" && !text.empty()) return false;
  flag = text != "0";
  return true;
}

}  // namespace

bool IsPlainPageFileName(std::string_view name) {
  // "map.txt" passes, while ".hidden", "../x" (leading dot) and "a/b" (slash) fail, so no value
  // can reach another folder.
  if (name.empty() || name.size() > 64 || name.front() == '.') return false;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    if (!plain) return false;
  }
  return true;
}

bool IsPageWeightsName(std::string_view name) {
  constexpr std::string_view kSuffix = ".json";
  // The name must be longer than the suffix: "w.json" passes, while ".json" and "w.JSON" fail.
  return name.size() > kSuffix.size() && name.substr(name.size() - kSuffix.size()) == kSuffix &&
         IsPlainPageFileName(name);
}

PageOptions ParsePageOptions(std::string_view query, std::string& errors) {
  PageOptions options;
  std::int32_t fallInterval = kStartSettings.FallInterval;
  std::int32_t garbageInterval = kStartSettings.GarbageInterval;
  std::int32_t lookAhead = kStartSettings.LookAhead;
  std::int32_t replayGame = 0;
  std::int32_t replayPiece = 0;
  // The query may arrive with or without its leading '?'.
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // Two '&' in a row give an empty pair, whose empty name matches no option and is skipped.
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    const std::string_view name = pair.substr(0, eq);
    // A pair without '=' gets an empty value, so "record" alone means record=1.
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);

    // A value out of range keeps the default or an earlier pair's value and adds a message.
    const auto setting = [&](std::int32_t& target, const SettingRange& range) {
      if (const std::optional<std::int32_t> number = ParseInRange(value, range)) {
        target = *number;
      } else {
        Complain(errors, OutOfRangeMessage(name, value, range));
      }
    };
    if (name == "seed") {
      if (const std::optional<std::uint64_t> seed = ParseRunSeed(value)) {
        options.HasSeed = true;
        options.Seed = *seed;
      } else {
        Complain(errors, BadSeedMessage(name, value));
      }
    } else if (name == "speed") {
      setting(fallInterval, kFallIntervalRange);
    } else if (name == "garbage") {
      setting(garbageInterval, kGarbageIntervalRange);
    } else if (name == "lookahead") {
      setting(lookAhead, kLookAheadRange);
    } else if (name == "weights" || name == "replay") {
      // A file beside the page: nothing else can be named.
      const bool weights = name == "weights";
      if (weights ? IsPageWeightsName(value) : IsPlainPageFileName(value)) {
        (weights ? options.Weights : options.Replay) = value;
      } else {
        Complain(errors, std::string(name) + " must name a " + (weights ? ".json" : "record") +
                             " file beside the page, not \"" + std::string(value) + "\"");
      }
    } else if (name == "game") {
      setting(replayGame, kReplayGameRange);
    } else if (name == "piece") {
      setting(replayPiece, kReplayPieceRange);
    } else if (name == "autostart" || name == "record" || name == "touch") {
      bool flag = false;
      if (!ParseFlag(value, flag)) {
        Complain(errors, std::string(name) + " must be 1 or 0, not \"" + std::string(value) + "\"");
      } else if (name == "touch") {
        options.Touch = flag ? TouchLayout::On : TouchLayout::Off;
      } else {
        (name == "autostart" ? options.AutoStart : options.ShowRecord) = flag;
      }
    }
  }
  // Combined only here, so the order of speed, garbage and lookahead in the address does not
  // matter.
  options.Settings = StartSettings(fallInterval, garbageInterval, lookAhead);
  // A game or a piece is one of the record replayed: without one they say nothing.
  if (options.Replay.empty() && (replayGame != 0 || replayPiece != 0)) {
    Complain(errors, "game and piece choose what replay=FILE shows; without it they are ignored");
  } else {
    options.ReplayGame = replayGame;
    options.ReplayPiece = replayPiece;
  }
  return options;
}

}  // namespace zorvel::web
