#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tools/sim/sim_sequential.h"

namespace zorvel::sim {
namespace {

// A model of paired games: game g under A and under B.
struct Pair {
  GameResult A;
  GameResult B;
};

GameResult TopOutGame(std::int32_t number, bool toppedOut) {
  GameResult r;
  r.Game = number;
  r.End = toppedOut ? GameEnd::TopOut : GameEnd::MaxPieces;
  r.Pieces = toppedOut ? 50 : 300;
  return r;
}

// Top-outs: both sides top out in 10% of games, exactly one in `discordant` of them, and given
// that, B is the one with chance `onlyB`.
Pair TopOutPair(std::mt19937_64& random, std::int32_t number, double discordant, double onlyB) {
  std::uniform_real_distribution<double> u(0, 1);
  const double x = u(random);
  if (x < 0.1) return {TopOutGame(number, true), TopOutGame(number, true)};
  if (x < 0.1 + discordant) {
    const bool b = u(random) < onlyB;
    return {TopOutGame(number, !b), TopOutGame(number, b)};
  }
  return {TopOutGame(number, false), TopOutGame(number, false)};
}

// Zorvel rates: every game places 250 pieces (or, one game in 20, none: it tops out at once), a
// game's difficulty sets A's chance of building each of 25 zorvels, and B's is `shift` higher; the
// mean difference in zorvels per 100 pieces is 10 times `shift`.
Pair RatePair(std::mt19937_64& random, std::int32_t number, double shift) {
  std::uniform_real_distribution<double> difficulty(0.3, 0.7);
  std::uniform_real_distribution<double> u(0, 1);
  const double q = difficulty(random);
  Pair pair;
  for (auto [game, chance] : {std::pair{&pair.A, q}, std::pair{&pair.B, q + shift}}) {
    game->Game = number;
    if (u(random) < 0.05) {
      game->Pieces = 1;
      game->End = GameEnd::TopOut;
      continue;
    }
    game->Pieces = 250;
    std::binomial_distribution<std::int32_t> zorvels(25, chance);
    game->Clears[4] = zorvels(random);
    game->Clears[1] = 100 - 4 * game->Clears[4];
    game->Rows = 100;
  }
  return pair;
}

struct Errors {
  double Wrong = 0;  // the share of runs that decided otherwise than the truth
};

// Runs the test to its decision (or 4,000 pairs) `runs` times on pairs from `draw` and counts the runs
// that did not decide `truth`; a run still undecided counts as wrong.
template <typename Draw>
Errors Simulate(const SequentialMeasure& measure, const SequentialSetup& setup, SequentialDecision truth,
                Draw draw, int runs) {
  std::mt19937_64 random(29);
  int wrong = 0;
  for (int run = 0; run < runs; ++run) {
    SequentialTest test(measure, setup);
    std::vector<GameResult> a, b;
    while (test.State().Decision == SequentialDecision::Continue && a.size() < 4000) {
      for (int k = 0; k < 20; ++k) {
        const Pair pair = draw(random, static_cast<std::int32_t>(a.size()) + 1);
        a.push_back(pair.A);
        b.push_back(pair.B);
      }
      test.Look(a, b, a.size());
    }
    wrong += test.State().Decision != truth ? 1 : 0;
  }
  return {static_cast<double>(wrong) / runs};
}

// Wrong decisions at most alpha when there is no difference and at most beta at H1 or its
// mirror, within three Monte Carlo standard errors; batches of 20, as compare looks.
TEST(SequentialTest, HoldsItsErrorRatesOnModelsOfPairedGames) {
  constexpr int kRuns = 2000;
  const double margin = 3 * std::sqrt(0.05 * 0.95 / kRuns);
  const SequentialSetup topOut{0.5, 0.35, 0.05, 0.05};
  const SequentialMeasure byTopOut{true, GameMeasureId::PiecesSurvived};
  struct Case {
    const char* What;
    double OnlyB;
    SequentialDecision Truth;
    double Allowed;
  };
  for (const Case& c : {Case{"no difference", 0.5, SequentialDecision::H0, 0.05},
                        Case{"B better by H1", 0.35, SequentialDecision::Below, 0.05},
                        Case{"B worse by H1's mirror", 0.65, SequentialDecision::Above, 0.05},
                        // The top-out rates 0.10 and 0.00: every discordant pair favours B.
                        Case{"B never tops out alone", 0.0, SequentialDecision::Below, 0.05}}) {
    const Errors e = Simulate(
        byTopOut, topOut, c.Truth,
        [&c](std::mt19937_64& random, std::int32_t n) { return TopOutPair(random, n, 0.1, c.OnlyB); }, kRuns);
    EXPECT_LE(e.Wrong, c.Allowed + margin) << "top-out, " << c.What;
  }

  const SequentialSetup rate{0, 0.5, 0.05, 0.05};
  const SequentialMeasure byRate{false, GameMeasureId::ZorvelRate};
  for (const Case& c : {Case{"no difference", 0, SequentialDecision::H0, 0.05},
                        Case{"B better by H1", 0.05, SequentialDecision::Above, 0.05},
                        Case{"B worse by H1's mirror", -0.05, SequentialDecision::Below, 0.05}}) {
    const Errors e = Simulate(
        byRate, rate, c.Truth,
        [&c](std::mt19937_64& random, std::int32_t n) { return RatePair(random, n, c.OnlyB); }, kRuns);
    EXPECT_LE(e.Wrong, c.Allowed + margin) << "zorvel rate, " << c.What;
  }
}

TEST(SequentialTest, WaitsForEvidenceInsteadOfDecidingOnNone) {
  // Twenty pairs in which neither or both top out say nothing about which side tops out more.
  std::vector<GameResult> a, b;
  for (std::int32_t g = 1; g <= 20; ++g) {
    a.push_back(TopOutGame(g, g % 5 == 0));
    b.push_back(TopOutGame(g, g % 5 == 0));
  }
  SequentialTest topOut({true, GameMeasureId::PiecesSurvived}, {0.5, 0.35, 0.05, 0.05});
  EXPECT_EQ(topOut.Look(a, b, a.size()), SequentialDecision::Continue);
  EXPECT_EQ(topOut.State().Used, 0);
  // A measure's test does not look before its minimum of pairs.
  SequentialTest pieces({false, GameMeasureId::PiecesSurvived}, {0, 10, 0.05, 0.05});
  EXPECT_EQ(pieces.Look(a, b, kSequentialMinimum - 1), SequentialDecision::Continue);
  EXPECT_EQ(pieces.State().Ratio[0], 0.0);
  // The same games on both sides from the minimum on: no difference, and certainly so.
  EXPECT_EQ(pieces.Look(a, b, kSequentialMinimum), SequentialDecision::H0);
}

TEST(SequentialTest, RatiosAreTheLikelihoodsOfTheirHypotheses) {
  // Three of four discordant pairs against B: 3 log(0.65 / 0.5) + log(0.35 / 0.5).
  EXPECT_NEAR(BinomialLogRatio(3, 4, 0.5, 0.65), 3 * std::log(1.3) + std::log(0.7), 1e-12);
  // Differences 1, 3: S0 = 10 / 2, S1 at 2 = 2 / 2: log ratio (2 / 2) log 5.
  EXPECT_NEAR(NormalLogRatio({1, 3}, 0, 2), std::log(5.0), 1e-12);
  EXPECT_EQ(NormalLogRatio({2, 2}, 0, 2), std::numeric_limits<double>::infinity());
  EXPECT_EQ(NormalLogRatio({0, 0}, 0, 2), -std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace zorvel::sim
