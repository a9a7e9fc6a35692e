/*
 * Checks how the settings change and how they are read from text. ApplyPanelRequests turns one
 * pending request per setting into a new value in both the game's values in force and the
 * settings, then clears the requests. The fall interval moves along a fixed ladder and is held at
 * 10 or more under look-ahead 2. ResetGame applies pending requests before it restarts from the
 * edit map. SettingRange values are read with ParseInRange and refused with a one-line message
 * built from RangeText.
 */
#include "flow/settings.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "tests/support/test_game.h"

namespace zorvel {
namespace {

constexpr PanelRequest N = PanelRequest::None, Lo = PanelRequest::Lower, Hi = PanelRequest::Raise,
                       Sw = PanelRequest::Switch;

// One request case: the values in force before, the requests posted, and the fall, garbage and
// look-ahead values expected afterwards.
struct RequestCase {
  const char* name;
  ValuesInForce before;  // fall, garbage, look-ahead, AI
  PanelRequests requests;
  std::int32_t fall, garbage, lookAhead;  // after
};

TEST(ApplyPanelRequests, StepsAndLimits) {
  // From these cases, fall steps by 1 up to 10, then along 15, 20, 25, 30, 40, 50, 60; 31 goes to
  // 21 and 55 caps at 60. Garbage steps by 5 within 5..55. Look-ahead 2 keeps fall at 10 or more,
  // so switching at 3 raises fall to 10.
  const RequestCase cases[] = {
      {"faster at 10", {10, 55, 1, 1}, {Lo, N, N}, 9, 55, 1},
      {"slower at 10", {10, 55, 1, 1}, {Hi, N, N}, 15, 55, 1},
      {"faster at 30", {30, 55, 1, 1}, {Lo, N, N}, 25, 55, 1},
      {"slower at 30", {30, 55, 1, 1}, {Hi, N, N}, 40, 55, 1},
      {"faster at 31", {31, 55, 1, 1}, {Lo, N, N}, 21, 55, 1},
      {"slower at 9", {9, 55, 1, 1}, {Hi, N, N}, 10, 55, 1},
      {"faster at 1 stays", {1, 55, 1, 1}, {Lo, N, N}, 1, 55, 1},
      {"slower at 60 stays", {60, 55, 1, 1}, {Hi, N, N}, 60, 55, 1},
      {"slower at 55 caps", {55, 55, 1, 1}, {Hi, N, N}, 60, 55, 1},
      {"look-ahead 2, faster at 10", {10, 55, 2, 1}, {Lo, N, N}, 10, 55, 2},
      {"look-ahead 2, faster at 15", {15, 55, 2, 1}, {Lo, N, N}, 10, 55, 2},
      {"switch to 2 at 3", {3, 55, 1, 1}, {N, N, Sw}, 10, 55, 2},
      {"switch back to 1 at 10", {10, 55, 2, 1}, {N, N, Sw}, 10, 55, 1},
      {"faster and switch at 10", {10, 55, 1, 1}, {Lo, N, Sw}, 10, 55, 2},
      {"hard at 55", {10, 55, 1, 1}, {N, Lo, N}, 10, 50, 1},
      {"hard at 5 stays", {10, 5, 1, 1}, {N, Lo, N}, 10, 5, 1},
      {"easy at 55 stays", {10, 55, 1, 1}, {N, Hi, N}, 10, 55, 1},
      {"easy at 5", {10, 5, 1, 1}, {N, Hi, N}, 10, 10, 1},
  };
  for (const RequestCase& c : cases) {
    Game game = testing::MakeGame();
    game.InForce = c.before;
    // Settings start equal to the values in force, so the checks on settings show that the new
    // value is written to both places.
    GameSettings settings{c.before.FallInterval, c.before.GarbageInterval, c.before.LookAhead, 1};
    PanelRequests requests = c.requests;
    ApplyPanelRequests(game, settings, requests);
    EXPECT_EQ(game.InForce.FallInterval, c.fall) << c.name;
    EXPECT_EQ(game.InForce.GarbageInterval, c.garbage) << c.name;
    EXPECT_EQ(game.InForce.LookAhead, c.lookAhead) << c.name;
    EXPECT_EQ(settings.FallInterval, c.fall) << c.name;
    EXPECT_EQ(settings.GarbageInterval, c.garbage) << c.name;
    EXPECT_EQ(settings.LookAhead, c.lookAhead) << c.name;
    // Every request is consumed, including one that changed nothing, such as "faster at 1 stays".
    EXPECT_EQ(requests.SpeedRequest, N) << c.name;
    EXPECT_EQ(requests.GarbageRequest, N) << c.name;
    EXPECT_EQ(requests.LookAheadRequest, N) << c.name;
  }
}

// Starting from kStartSettings at 10, eight slower steps reach 60 and the eighth stays there;
// seventeen faster steps retrace the ladder through 10 down to 1, where the last one stays.
TEST(ApplyPanelRequests, SlowerRequestsWalkTheLadderAndFasterOnesRetraceIt) {
  Game game = testing::MakeGame();
  GameSettings settings = kStartSettings;
  std::vector<std::int32_t> seen;
  for (int i = 0; i < 8; ++i) {
    PanelRequests slower{Hi, N, N};
    ApplyPanelRequests(game, settings, slower);
    seen.push_back(game.InForce.FallInterval);
  }
  for (int i = 0; i < 17; ++i) {
    PanelRequests faster{Lo, N, N};
    ApplyPanelRequests(game, settings, faster);
    seen.push_back(game.InForce.FallInterval);
  }
  EXPECT_EQ(seen, (std::vector<std::int32_t>{15, 20, 25, 30, 40, 50, 60, 60, 50, 40, 30, 25, 20,
                                             15, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  1}));
}

// Fills the game with leftovers from a finished game to show which of them ResetGame clears and
// which it keeps.
TEST(ResetGame, StartsFromTheSettingsAndTheEditMap) {
  Game game = testing::MakeGame();
  game.PieceCount = 9;
  game.GameOverStep = 12;
  game.Phase = PlayPhase::GameOver;
  game.ReadyCounter = 61;
  game.PhaseTimer = 6;
  for (int n = 1; n <= 4; ++n) game.Clears.Counts[n] = n;
  game.Queue.Slots[5] = 3;
  for (int r = 1; r <= 24; ++r) game.Field.Cells[2][r] = 5;
  EditMap map{};
  map.Cells[1][1] = kGreyCell;
  // A value outside the usual cell kinds still copies into the field unchanged.
  map.Cells[10][15] = 99;  // kept as it is
  GameSettings settings{25, 20, 1, 1};
  PanelRequests requests{Hi, N, N};
  ResetGame(game, settings, requests, map);

  // The pending slower request moves 25 to 30 before the game restarts.
  EXPECT_EQ(game.InForce.FallInterval, 30);  // the pending request is applied
  EXPECT_EQ(settings.FallInterval, 30);
  EXPECT_EQ(game.InForce.GarbageInterval, 20);
  EXPECT_EQ(game.PieceCount, 0);
  EXPECT_EQ(game.GameOverStep, 0);
  EXPECT_EQ(game.Phase, PlayPhase::Ready);
  EXPECT_EQ(game.ReadyCounter, 0);
  // PhaseTimer is not reset: it keeps the 6 it had.
  EXPECT_EQ(game.PhaseTimer, 6);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(game.Clears.Counts[n], 0) << n;
  EXPECT_EQ(game.Queue.Slots[5], 0);
  EXPECT_EQ(game.Field.Cells[1][1], kGreyCell);
  EXPECT_EQ(game.Field.Cells[10][15], 99);
  // Column 2 of the map is empty, so the field's column 2 comes back as 0 in every row up to 24.
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(game.Field.Cells[2][r], 0);
}

// Every front end reads and words the settings through these, so a slip here misleads them all.
TEST(SettingRange, ReadsAndWordsValuesInPlainNumbers) {
  // Each case gives the text, the range it is read against, the value expected (empty when
  // refused) and the refusal message where one is checked.
  struct Case {
    const char* Text;
    const SettingRange* Range;
    std::optional<std::int32_t> Value;
    const char* Message;  // as it tells a bad value of "--x"
  };
  // A range up to the int32 maximum shows that reading stops at overflow: 2147483648 and longer
  // digit strings are refused, not wrapped.
  const SettingRange game{1, std::numeric_limits<std::int32_t>::max(), 1};
  // Refused numbers are echoed bare, and other text in quotes; a leading space, a plus sign, a
  // decimal point or an empty string all count as other text.
  const Case cases[] = {
      {"1", &kFallIntervalRange, 1, nullptr},
      {"60", &kFallIntervalRange, 60, nullptr},
      {"0", &kFallIntervalRange, std::nullopt, "--x must be an integer from 1 to 60, not 0"},
      {"61", &kFallIntervalRange, std::nullopt, "--x must be an integer from 1 to 60, not 61"},
      {"abc", &kFallIntervalRange, std::nullopt, "--x must be an integer from 1 to 60, not \"abc\""},
      {"1.5", &kFallIntervalRange, std::nullopt, "--x must be an integer from 1 to 60, not \"1.5\""},
      {" 5", &kFallIntervalRange, std::nullopt, "--x must be an integer from 1 to 60, not \" 5\""},
      {"+5", &kFallIntervalRange, std::nullopt, "--x must be an integer from 1 to 60, not \"+5\""},
      {"", &kFallIntervalRange, std::nullopt, "--x must be an integer from 1 to 60, not \"\""},
      {"5", &kGarbageIntervalRange, 5, nullptr},
      {"55", &kGarbageIntervalRange, 55, nullptr},
      {"12", &kGarbageIntervalRange, std::nullopt, "--x must be a multiple of 5 from 5 to 55, not 12"},
      {"60", &kGarbageIntervalRange, std::nullopt, "--x must be a multiple of 5 from 5 to 55, not 60"},
      {"2", &kLookAheadRange, 2, nullptr},
      {"-1", &kLookAheadRange, std::nullopt, "--x must be 1 or 2, not -1"},
      {"2147483647", &game, 2147483647, nullptr},
      {"0", &game, std::nullopt, "--x must be an integer from 1 to 2147483647, not 0"},
      {"2147483648", &game, std::nullopt, "--x must be an integer from 1 to 2147483647, not 2147483648"},
      {"99999999999999999999999", &game, std::nullopt,
       "--x must be an integer from 1 to 2147483647, not 99999999999999999999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ParseInRange(c.Text, *c.Range), c.Value);
    if (c.Message != nullptr) {
      EXPECT_EQ(OutOfRangeMessage("--x", c.Text, *c.Range), c.Message);
    }
  }
  // A step that does not divide the start is stated as a step.
  EXPECT_EQ(RangeText(SettingRange{3, 23, 5}), "an integer from 3 to 23 in steps of 5");
  // 8 is 3 plus one step of 5 and is accepted; 10 is within 3..23 but not on that grid.
  EXPECT_EQ(ParseInRange("8", SettingRange{3, 23, 5}), 8);
  EXPECT_EQ(ParseInRange("10", SettingRange{3, 23, 5}), std::nullopt);
}

}  // namespace
}  // namespace zorvel
