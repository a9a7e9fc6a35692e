/*
 * Words setting ranges for help and errors, parses option text against them, and starts a game
 * over. ResetGame copies GameSettings into the game's values in force and clears its counters,
 * queue and field. It then lets ApplyPanelRequests change those values, in force and in
 * GameSettings alike, and copies the EditMap over the cleared field. Each request is set back to
 * None once carried out, so it acts only once.
 */
#include "flow/settings.h"

#include <algorithm>
#include <charconv>

namespace zorvel {

std::string RangeText(const SettingRange& range) {
  const std::string min = std::to_string(range.Min);
  const std::string max = std::to_string(range.Max);
  // Examples: kLookAheadRange gives "1 or 2", kFallIntervalRange "an integer from 1 to 60", and
  // kGarbageIntervalRange (5 % 5 == 0) "a multiple of 5 from 5 to 55".
  if (range.Min + range.Step == range.Max) return min + " or " + max;
  if (range.Step == 1) return "an integer from " + min + " to " + max;
  if (range.Min % range.Step == 0)
    return "a multiple of " + std::to_string(range.Step) + " from " + min + " to " + max;
  return "an integer from " + min + " to " + max + " in steps of " + std::to_string(range.Step);
}

std::optional<std::int32_t> ParseInRange(std::string_view text, const SettingRange& range) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  // from_chars takes a leading '-' but no '+' or spaces. `stop != end` rejects trailing text such
  // as "10x", and a value beyond int32 fails through `ec`.
  if (text.empty() || ec != std::errc{} || stop != end || !InRange(range, value)) return std::nullopt;
  return value;
}

std::string OutOfRangeMessage(std::string_view option, std::string_view text, const SettingRange& range) {
  // Only one leading minus is skipped, so "-3" stays unquoted while "abc", "" and "--3" are
  // quoted.
  const std::string_view digits = text.substr(!text.empty() && text[0] == '-' ? 1 : 0);
  const bool number = !digits.empty() &&
                      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  // Appended step by step: GCC 12 at -O3 warns wrongly (-Wrestrict) about "\"" + a temporary string.
  std::string message = std::string(option) + " must be " + RangeText(range) + ", not ";
  if (number) return message.append(text);
  return message.append("\"").append(text).append("\"");
}

void ResetGame(Game& game, GameSettings& settings, PanelRequests& requests, const EditMap& editMap) {
  game.InForce.FallInterval = settings.FallInterval;
  game.InForce.AiControl = settings.AiControl;
  game.InForce.LookAhead = settings.LookAhead;
  game.InForce.GarbageInterval = settings.GarbageInterval;
  game.PieceCount = 0;
  game.GameOverStep = 0;
  game.GarbageGap = 0;
  game.Phase = PlayPhase::Ready;
  for (std::int32_t n = 1; n <= kCountedClears; ++n) game.Clears.Counts[n] = 0;
  for (std::int32_t& slot : game.Queue.Slots) slot = 0;
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    // Columns 1..kColumns, rows 1 to kGridRows - 1 are emptied; index 0 is left as it was.
    for (std::int32_t r = 1; r < kGridRows; ++r) game.Field.Cells[c][r] = kEmptyCell;
  }
  // Runs after the values in force were copied from GameSettings, so a pending change lands in
  // both.
  ApplyPanelRequests(game, settings, requests);
  CopyEditMapToPlayfield(game, editMap);
  game.ReadyCounter = 0;
}

void ApplyPanelRequests(Game& game, GameSettings& settings, PanelRequests& requests) {
  std::int32_t fall = game.InForce.FallInterval;
  const std::int32_t lookAhead = game.InForce.LookAhead;

  // The fall interval moves in steps of 1 up to 10, 5 from 10 to 30 and 10 from 30 to 60.
  if (requests.SpeedRequest == PanelRequest::Lower) {
    // The steps match both ways: lowering 15 gives 10 and raising 10 gives 15; raising 30 gives
    // 40, lowering 40 gives 30.
    fall -= fall <= 10 ? 1 : fall <= 30 ? 5 : 10;
    fall = std::max(fall, kMinFallInterval);
    // With look-ahead 2, lowering from 10 leaves 10.
    if (lookAhead == 2) fall = std::max(fall, kMinFallIntervalLookAhead2);
  } else if (requests.SpeedRequest == PanelRequest::Raise) {
    fall += fall <= 9 ? 1 : fall <= 29 ? 5 : 10;
    fall = std::min(fall, kMaxFallInterval);
  }
  if (requests.SpeedRequest != PanelRequest::None) {
    game.InForce.FallInterval = settings.FallInterval = fall;
    requests.SpeedRequest = PanelRequest::None;
  }

  if (requests.GarbageRequest != PanelRequest::None) {
    std::int32_t garbage = game.InForce.GarbageInterval;
    const SettingRange& range = kGarbageIntervalRange;
    // Clamped to the range: 5 stays 5 when lowered, and 55 (no garbage) stays 55 when raised.
    if (requests.GarbageRequest == PanelRequest::Lower) garbage = std::max(garbage - range.Step, range.Min);
    if (requests.GarbageRequest == PanelRequest::Raise) garbage = std::min(garbage + range.Step, range.Max);
    game.InForce.GarbageInterval = settings.GarbageInterval = garbage;
    requests.GarbageRequest = PanelRequest::None;
  }

  if (requests.LookAheadRequest != PanelRequest::None) {
    std::int32_t newLookAhead = lookAhead;
    if (lookAhead == 1) {
      newLookAhead = 2;
      // `fall` already includes any speed change from this same call.
      if (fall < kMinFallIntervalLookAhead2) {
        game.InForce.FallInterval = settings.FallInterval = kMinFallIntervalLookAhead2;
      }
    } else if (lookAhead == 2) {
      newLookAhead = 1;
    }
    game.InForce.LookAhead = settings.LookAhead = newLookAhead;
    requests.LookAheadRequest = PanelRequest::None;
  }
}

void CopyEditMapToPlayfield(Game& game, const EditMap& editMap) {
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    for (std::int32_t r = 1; r <= kEditMapRows; ++r) game.Field.Cells[c][r] = editMap.Cells[c][r];
  }
}

}  // namespace zorvel
