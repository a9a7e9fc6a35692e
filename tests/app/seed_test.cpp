// A seeded run plays the simulator's games: game g of `zorvel --seed N` places the pieces that
// game g of `zorvel-sim play --seed N` places.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/panel_commands.h"
#include "app/program.h"
#include "tests/app/fakes.h"
#include "tools/sim/sim_play.h"

namespace zorvel {
namespace {

struct Placement {
  std::int32_t Kind, Rotation, Column, Row;
  bool operator==(const Placement&) const = default;
};

std::vector<Placement> SimulatorPlacements(const CommandLineOptions& options, std::int32_t game,
                                           std::size_t count) {
  sim::PlayConfig config;
  config.Seed = *options.Seed;
  config.LookAhead = options.LookAhead;
  config.Garbage = options.GarbageInterval;
  config.MaxPieces = static_cast<std::int32_t>(count);
  std::vector<Placement> placements;
  const auto keep = [](void* context, const char* text, std::size_t length) {
    RecordLine line;
    std::string error;
    ASSERT_TRUE(ParseRecordLine(std::string_view(text, length - 1), line, error)) << error;
    const PieceRecord& r = line.Piece;
    if (line.Kind == RecordLineKind::Piece)
      static_cast<std::vector<Placement>*>(context)->push_back({r.Kind, r.Rotation, r.Column, r.Row});
  };
  sim::PlayGame(config, game, LineSink{keep, &placements}, nullptr);
  return placements;
}

// Runs the program's current game until `count` pieces have landed.
std::vector<Placement> ProgramPlacements(Program& program, testing::FakePlatform& platform,
                                         testing::FakePanel& panel, std::size_t count) {
  std::vector<Placement> placements;
  std::int32_t recorded = 0;
  for (int frame = 0; frame < 200000 && placements.size() < count; ++frame) {
    EXPECT_TRUE(RunFrame(program, platform, panel));
    const Game& g = program.Play;
    // The AI places a piece in the frame that spawns it.
    if (g.PieceCount != recorded && g.Phase != PlayPhase::GameOver) {
      recorded = g.PieceCount;
      placements.push_back({g.Piece.Kind, g.Piece.Rotation, g.Piece.Column, g.Piece.Row});
    }
  }
  return placements;
}

TEST(SeededRun, EachGamePlacesTheSimulatorsPiecesOfThatGame) {
  CommandLineOptions options;
  options.Seed = 20261213;
  options.FallInterval = 1;      // only the pace differs from the simulator's
  options.GarbageInterval = 10;  // garbage gaps come from the game's random numbers too
  testing::FakePlatform platform;
  testing::FakePanel panel;
  auto program = std::make_unique<Program>();
  ASSERT_EQ(StartProgram(*program, platform, panel, *options.Seed, options), StartUpResult::Running);

  panel.Press(kCommandStartReset);
  const auto first = ProgramPlacements(*program, platform, panel, 80);
  EXPECT_EQ(first, SimulatorPlacements(options, 1, 80));

  panel.Press(kCommandStartReset);  // back to the title
  ASSERT_TRUE(RunFrame(*program, platform, panel));
  panel.Press(kCommandStartReset);  // the run's second game
  const auto second = ProgramPlacements(*program, platform, panel, 40);
  EXPECT_EQ(second, SimulatorPlacements(options, 2, 40));
  EXPECT_NE(first.front(), second.front()) << "a new game does not repeat the first (for this seed)";
}

}  // namespace
}  // namespace zorvel
