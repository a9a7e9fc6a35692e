/*
 * Checks ParsePageOptions against tables of query strings. Each test walks its cases, parses each
 * query with a fresh error string, and compares the fields read and whether any error text was
 * written. The tests cover seed and settings limits, the exact wording of complaints, weight-file
 * names, the replay file with its game and piece, and the touch layout.
 */
#include "web/page/page_options.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvel::web {
namespace {

// One row of the first table: the query and the fields expected from it; Complains is true when
// the error text should not be empty.
struct OptionCase {
  const char* Query;
  bool HasSeed;
  std::uint64_t Seed;
  GameSettings Settings;
  bool AutoStart;
  bool ShowRecord;
  bool Complains;
};

// Most bad rows expect kStartSettings, which shows that a rejected value leaves every setting at
// its start value.
TEST(PageOptions, ReadsTheAddressLikeThePanelsLimits) {
  const OptionCase cases[] = {
      {"", false, 0, kStartSettings, false, false, false},
      {"?seed=7&speed=3&garbage=20&lookahead=1&autostart=1&record=1",
       true,
       7,
       {3, 20, 1, 1},
       true,
       true,
       false},
      {"seed=18446744073709551615", true, 18446744073709551615ull, kStartSettings, false, false, false},
      // Look-ahead 2 lifts the pace to 10 frames, as "Change AI Depth" does.
      {"?lookahead=2&speed=1", false, 0, {10, 55, 2, 1}, false, false, false},
      {"?lookahead=2&speed=30", false, 0, {30, 55, 2, 1}, false, false, false},
      {"?speed=60&garbage=5", false, 0, {60, 5, 1, 1}, false, false, false},
      // Bad values keep their defaults and are reported; the others still count.
      {"?seed=18446744073709551616&speed=4", false, 0, {4, 55, 1, 1}, false, false, true},
      {"?seed=-1", false, 0, kStartSettings, false, false, true},
      {"?seed=12abc", false, 0, kStartSettings, false, false, true},
      {"?speed=0", false, 0, kStartSettings, false, false, true},
      {"?speed=61", false, 0, kStartSettings, false, false, true},
      {"?garbage=7", false, 0, kStartSettings, false, false, true},
      {"?garbage=60", false, 0, kStartSettings, false, false, true},
      {"?lookahead=3", false, 0, kStartSettings, false, false, true},
      {"?autostart=yes", false, 0, kStartSettings, false, false, true},
      // Names the page does not know are left to others; a bare flag counts as set.
      {"?utm_source=x&autostart&record=0", false, 0, kStartSettings, true, false, false},
  };
  // Each case gets its own errors string, so complaints from one query cannot make the next one
  // look bad; SCOPED_TRACE tags any failure with its query.
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.Query);
    std::string errors;
    const PageOptions options = ParsePageOptions(c.Query, errors);
    EXPECT_EQ(options.HasSeed, c.HasSeed);
    EXPECT_EQ(options.Seed, c.Seed);
    EXPECT_EQ(options.Settings.FallInterval, c.Settings.FallInterval);
    EXPECT_EQ(options.Settings.GarbageInterval, c.Settings.GarbageInterval);
    EXPECT_EQ(options.Settings.LookAhead, c.Settings.LookAhead);
    // No query here sets AiControl, so it is checked against 1 directly. The fourth field of each
    // expected GameSettings, as in {3, 20, 1, 1}, is never compared.
    EXPECT_EQ(options.Settings.AiControl, 1);
    EXPECT_EQ(options.AutoStart, c.AutoStart);
    EXPECT_EQ(options.ShowRecord, c.ShowRecord);
    // Only the presence of errors is compared here; their wording is checked in the next test.
    EXPECT_EQ(!errors.empty(), c.Complains) << errors;
  }
}

TEST(PageOptions, BadValuesAreToldWithTheNameTheValueAndTheRange) {
  std::string errors;
  // One query holds five bad values, so the expected text also fixes their order: one line each,
  // in the order the names appear in the query.
  ParsePageOptions("?speed=0&garbage=7&lookahead=x&seed=-1&autostart=yes", errors);
  EXPECT_EQ(errors,
            "speed must be an integer from 1 to 60, not 0\n"
            "garbage must be a multiple of 5 from 5 to 55, not 7\n"
            "lookahead must be 1 or 2, not \"x\"\n"
            "seed must be a decimal number from 0 to 18446744073709551615, not \"-1\"\n"
            "autostart must be 1 or 0, not \"yes\"\n");
}

TEST(PageOptions, WeightsNameOnlyAJsonFileBesideThePage) {
  const struct {
    const char* Query;
    const char* Weights;
  } cases[] = {
      {"?weights=tuned.json", "tuned.json"},
      {"?weights=my_set-2.json", "my_set-2.json"},
      {"?weights=../tuned.json", ""},
      {"?weights=sets/tuned.json", ""},
      {"?weights=https:%2F%2Fexample.org%2Fw.json", ""},
      {"?weights=.json", ""},
      {"?weights=.hidden.json", ""},
      {"?weights=tuned.txt", ""},
      {"?weights=", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Query);
    std::string errors;
    EXPECT_EQ(ParsePageOptions(c.Query, errors).Weights, c.Weights);
    // A name is expected to complain exactly when it is rejected, so an empty "?weights=" is
    // reported rather than silently ignored.
    EXPECT_EQ(errors.empty(), *c.Weights != '\0') << errors;
  }
}

TEST(PageOptions, ReplayNamesAPlainFileAndChoosesItsGameAndPiece) {
  const struct {
    const char* Query;
    const char* Replay;  // "FILE GAME PIECE" as read
    bool Complains;
  } cases[] = {
      {"?replay=trace.jsonl", "trace.jsonl 0 0", false},
      {"?replay=games.jsonl.gz&game=3&piece=40", "games.jsonl.gz 3 40", false},
      {"?replay=../trace.jsonl&game=2", " 0 0", true},
      {"?replay=runs/trace.jsonl", " 0 0", true},
      {"?replay=trace.jsonl&game=0", "trace.jsonl 0 0", true},
      {"?replay=trace.jsonl&piece=x", "trace.jsonl 0 0", true},
      // Without a record to replay, a game or a piece is told and ignored.
      {"?game=2", " 0 0", true},
      {"?piece=5&record=1", " 0 0", true},
  };
  for (const auto& c : cases) {
    std::string errors;
    const PageOptions o = ParsePageOptions(c.Query, errors);
    // Joins file, game and piece into one string so a single comparison checks all three; a
    // rejected file reads as " 0 0". For "?replay=trace.jsonl&game=0", game=0 is reported, yet the
    // game stays 0, its default.
    EXPECT_EQ(o.Replay + " " + std::to_string(o.ReplayGame) + " " + std::to_string(o.ReplayPiece), c.Replay)
        << c.Query;
    EXPECT_EQ(!errors.empty(), c.Complains) << c.Query << ": " << errors;
  }
}

TEST(PageOptions, TouchLayoutFollowsTheScreenUnlessAsked) {
  const struct {
    const char* Query;
    TouchLayout Touch;
    bool Complains;
  } cases[] = {
      {"", TouchLayout::Auto, false},          {"?touch=1", TouchLayout::On, false},
      {"?touch", TouchLayout::On, false},      {"?touch=0", TouchLayout::Off, false},
      {"?touch=yes", TouchLayout::Auto, true}, {"?touch=1&touch=0", TouchLayout::Off, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Query);
    std::string errors;
    // The row "?touch=1&touch=0" reads as Off, so when a name repeats, its later value wins.
    EXPECT_EQ(ParsePageOptions(c.Query, errors).Touch, c.Touch);
    EXPECT_EQ(!errors.empty(), c.Complains) << errors;
  }
}

}  // namespace
}  // namespace zorvel::web
