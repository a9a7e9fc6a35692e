// A signature of whole games: any change to the rules, the queue, the AI or the random numbers
// changes it, and a new value goes in with the reviewed commit that explains the change.
#include <gtest/gtest.h>

#include <cstdint>

#include "ai/ai_driver.h"
#include "flow/play_step.h"
#include "tests/ai/ai_test_support.h"
#include "tests/support/test_game.h"

namespace zorvel {
namespace {

struct Signature {
  std::uint64_t Value = 14695981039346656037ull;  // FNV-1a
  void Mix(std::int32_t v) {
    for (int byte = 0; byte < 4; ++byte) {
      Value = (Value ^ ((static_cast<std::uint32_t>(v) >> (8 * byte)) & 0xFFu)) * 1099511628211ull;
    }
  }
  void Mix(const Game& game) {
    for (std::int32_t c = 1; c <= kColumns; ++c) {
      for (std::int32_t r = 1; r < kGridRows; ++r) Mix(game.Field.Cells[c][r]);
    }
    for (std::int32_t slot = 1; slot <= 14; ++slot) Mix(game.Queue.Slots[slot]);
    Mix(game.Piece.Kind);
    Mix(game.Piece.Rotation);
    Mix(game.Piece.Column);
    Mix(game.Piece.Row);
    Mix(game.PieceCount);
    for (std::int32_t n = 1; n <= 4; ++n) Mix(game.Clears.Counts[n]);
    Mix(static_cast<std::int32_t>(game.Phase));
    Mix(game.PhaseTimer);
  }
};

TEST(Determinism, SeededGamesKeepTheirSignature) {
  struct Run {
    std::uint64_t Seed;
    std::int32_t LookAhead, Garbage, Pieces;
    bool Layout;
  };
  const Run runs[] = {{1, 1, 55, 300, false},
                      {2, 2, 55, 80, false},
                      {3, 1, 5, 300, false},
                      {4, 2, 5, 80, false},
                      {5, 1, 55, 200, true}};
  // A starting layout with a few holes and a well, as a loaded map brings.
  const Playfield layout = testing::Board({{1, 9, 1, 3}, {3, 3, 2, 2, 0}, {6, 7, 4, 6}});
  Signature signature;
  for (const Run& run : runs) {
    Game game = testing::MakeGame(run.Seed);
    GameSettings settings{1, run.Garbage, run.LookAhead, 1};
    PanelRequests requests{};
    EditMap map{};
    if (run.Layout) {
      for (std::int32_t c = 1; c <= kColumns; ++c) {
        for (std::int32_t r = 1; r <= 15; ++r) map.Cells[c][r] = layout.Cells[c][r];
      }
    }
    ResetGame(game, settings, requests, map);
    PlayOutcome outcome = PlayOutcome::Playing;
    while (game.PieceCount < run.Pieces && outcome == PlayOutcome::Playing) {
      outcome = PlayStep(game, settings, requests, AiPlacePiece);
      signature.Mix(game);
    }
    signature.Mix(game.PieceCount);
  }
  EXPECT_EQ(signature.Value, 0xd8fe950cf6579c39ull) << std::hex << "signature " << signature.Value;
}

}  // namespace
}  // namespace zorvel
