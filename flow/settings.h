// The three user settings, the control panel's pending requests, and the reset that starts a game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "field/edit_map.h"
#include "flow/game.h"

namespace zorvel {

// The rules of the three settings, for every front end: the panel, both command lines, the page's
// address options and the record readers all check and state them from here.
struct SettingRange {
  std::int32_t Min;
  std::int32_t Max;
  std::int32_t Step;  // the valid values are Min, Min + Step, ..., Max
};

inline constexpr std::int32_t kGarbageOff = 55;  // a garbage interval of 55 means no garbage
inline constexpr std::int32_t kMinFallInterval = 1;
inline constexpr std::int32_t kMaxFallInterval = 60;
inline constexpr std::int32_t kMinFallIntervalLookAhead2 = 10;  // looking two pieces ahead needs the time
inline constexpr SettingRange kFallIntervalRange{kMinFallInterval, kMaxFallInterval, 1};  // frames
inline constexpr SettingRange kGarbageIntervalRange{5, kGarbageOff, 5};                   // pieces
inline constexpr SettingRange kLookAheadRange{1, 2, 1};                                   // pieces

constexpr bool InRange(const SettingRange& range, std::int64_t value) {
  return value >= range.Min && value <= range.Max && (value - range.Min) % range.Step == 0;
}

// The range as messages and help texts word it: "1 or 2", "an integer from 1 to 60", "a multiple
// of 5 from 5 to 55".
std::string RangeText(const SettingRange& range);

// The value of `text` when the whole of it is a decimal integer within the range.
std::optional<std::int32_t> ParseInRange(std::string_view text, const SettingRange& range);

// "--speed must be an integer from 1 to 60, not 0"; a value that is no number is quoted.
std::string OutOfRangeMessage(std::string_view option, std::string_view text, const SettingRange& range);

// Kept across games for the whole run.
struct GameSettings {
  std::int32_t FallInterval;     // frames, 1..60; at least 10 while LookAhead is 2
  std::int32_t GarbageInterval;  // pieces, 5..55 in steps of 5; 55 means none
  std::int32_t LookAhead;        // pieces, 1 or 2
  std::int32_t AiControl;        // always 1
};

// The values every run starts with.
inline constexpr GameSettings kStartSettings{10, kGarbageOff, 1, 1};

// A run's starting settings from valid values, held to the panel's limits: look-ahead 2 lifts the
// fall interval to at least 10, as switching to it on the panel does.
constexpr GameSettings StartSettings(std::int32_t fallInterval, std::int32_t garbageInterval,
                                     std::int32_t lookAhead) {
  GameSettings settings = kStartSettings;
  settings.FallInterval = fallInterval;
  settings.GarbageInterval = garbageInterval;
  settings.LookAhead = lookAhead;
  if (lookAhead == 2 && fallInterval < kMinFallIntervalLookAhead2)
    settings.FallInterval = kMinFallIntervalLookAhead2;
  return settings;
}

// What a panel button asks of its setting's value; None while nothing is pending.
enum class PanelRequest : std::int32_t {
  None = 0,
  Lower = 1,   // speedUp (a shorter fall interval), Hard (a shorter garbage interval)
  Raise = 2,   // speedDown, Easy
  Switch = 3,  // Change AI Depth: look-ahead 1 becomes 2 and 2 becomes 1
};

// A request is one value, not a count.
struct PanelRequests {
  PanelRequest SpeedRequest;      // Lower or Raise
  PanelRequest GarbageRequest;    // Lower or Raise
  PanelRequest LookAheadRequest;  // Switch
};

// Puts the game back to its start: values in force, counters, empty queue and field, pending
// requests applied, then the EditMap's rows 1..15 copied into the Playfield.
void ResetGame(Game& game, GameSettings& settings, PanelRequests& requests, const EditMap& editMap);

// Carries out the pending requests with their steps and limits, in force and in GameSettings alike.
void ApplyPanelRequests(Game& game, GameSettings& settings, PanelRequests& requests);

// Rows 1..15 of the EditMap into the Playfield, unchanged.
void CopyEditMapToPlayfield(Game& game, const EditMap& editMap);

}  // namespace zorvel
