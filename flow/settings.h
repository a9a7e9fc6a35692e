// The three user settings, the control panel's pending requests, and the reset that starts a game.
#pragma once

#include <cstdint>

#include "field/edit_map.h"
#include "flow/game.h"

namespace zorvel {

inline constexpr std::int32_t kGarbageOff = 55;  // a garbage interval of 55 means no garbage
inline constexpr std::int32_t kMinFallInterval = 1;
inline constexpr std::int32_t kMaxFallInterval = 60;
inline constexpr std::int32_t kMinFallIntervalLookAhead2 = 10;

// Kept across games for the whole run.
struct GameSettings {
  std::int32_t FallInterval;     // frames, 1..60; at least 10 while LookAhead is 2
  std::int32_t GarbageInterval;  // pieces, 5..55 in steps of 5; 55 means none
  std::int32_t LookAhead;        // pieces, 1 or 2
  std::int32_t AiControl;        // always 1
};

// The values every run starts with.
inline constexpr GameSettings kStartSettings{10, kGarbageOff, 1, 1};

// Each 0 when nothing is pending; a request is one value, not a count.
struct PanelRequests {
  std::int32_t SpeedRequest;      // 1 faster, 2 slower
  std::int32_t GarbageRequest;    // 1 more garbage, 2 less
  std::int32_t LookAheadRequest;  // 1 switch between 1 and 2
};

// Puts the game back to its start: values in force, counters, empty queue and field, pending
// requests applied, then the EditMap's rows 1..15 copied into the Playfield.
void ResetGame(Game& game, GameSettings& settings, PanelRequests& requests, const EditMap& editMap);

// Carries out the pending requests with their steps and limits, in force and in GameSettings alike.
void ApplyPanelRequests(Game& game, GameSettings& settings, PanelRequests& requests);

// Rows 1..15 of the EditMap into the Playfield, unchanged.
void CopyEditMapToPlayfield(Game& game, const EditMap& editMap);

}  // namespace zorvel
