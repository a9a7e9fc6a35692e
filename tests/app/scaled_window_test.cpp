// The picture fitted into outputs of other sizes: an editor click lands on the cell drawn under
// it, whatever the scale, and a click beside a cell's edge does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/panel_commands.h"
#include "app/program.h"
#include "platform/sdl_platform.h"
#include "tests/app/fakes.h"

namespace zorvel {
namespace {

struct Fit {
  double Scale;
  int X, Y;  // the picture's top-left corner in output pixels
};

// Whole-number scales when a whole picture fits, centred.
Fit ExpectedFit(int width, int height) {
  double scale = std::min(width / 640.0, height / 480.0);
  if (scale >= 1) scale = std::floor(scale);
  return {scale, (width - static_cast<int>(640 * scale)) / 2, (height - static_cast<int>(480 * scale)) / 2};
}

class ScaledEditor : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(ScaledEditor, AClickPaintsTheCellUnderIt) {
  const auto [width, height] = GetParam();
  const Fit fit = ExpectedFit(width, height);
  auto platform = CreateOffscreenPlatform(width, height);
  testing::FakePanel panel;
  auto program = std::make_unique<Program>();
  ASSERT_EQ(StartProgram(*program, *platform, panel, 1), StartUpResult::Running);
  panel.Press(kCommandEdit);
  ASSERT_TRUE(RunFrame(*program, *platform, panel));
  ASSERT_EQ(program->State, AppState::Editing);

  // Output pixel of picture position p: the first output pixel whose picture position is p.
  const auto outputX = [&](int x) { return fit.X + static_cast<int>(std::ceil(x * fit.Scale)); };
  const auto outputY = [&](int y) { return fit.Y + static_cast<int>(std::ceil(y * fit.Scale)); };
  const auto click = [&](int x, int y) {
    platform->SetMouseState(1, x, y);
    EXPECT_TRUE(RunFrame(*program, *platform, panel));
    platform->SetMouseState(0, x, y);
    EXPECT_TRUE(RunFrame(*program, *platform, panel));
  };

  struct Cell {
    int Column, Row;
  };
  for (const Cell cell : {Cell{1, 1}, Cell{10, 15}, Cell{4, 7}}) {
    const int left = 20 * cell.Column + 90;  // the cell's hit area is open: left + 1 .. left + 19
    const int top = 460 - 20 * cell.Row;
    click(outputX(left), outputY(top + 10));  // on the edge: no cell
    EXPECT_EQ(program->Map.Cells[cell.Column][cell.Row], 0) << cell.Column << "," << cell.Row;
    click(outputX(left + 1), outputY(top + 1));  // just inside
    EXPECT_EQ(program->Map.Cells[cell.Column][cell.Row], 1) << cell.Column << "," << cell.Row;
  }
  int painted = 0;
  for (int c = 1; c <= 10; ++c) {
    for (int r = 1; r <= kEditMapRows; ++r) painted += program->Map.Cells[c][r] != 0 ? 1 : 0;
  }
  EXPECT_EQ(painted, 3);

  // The black around the picture is outside it: the mouse there reaches no cell.
  if (fit.X > 0) {
    platform->SetMouseState(0, fit.X - 1, outputY(300));
    int x = 0;
    int y = 0;
    platform->ReadMousePosition(&x, &y);
    EXPECT_LT(x, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, ScaledEditor,
                         ::testing::Values(std::pair{640, 480}, std::pair{1280, 960}, std::pair{1000, 700},
                                           std::pair{1500, 1100}, std::pair{480, 360}),
                         [](const auto& param) {
                           return std::to_string(param.param.first) + "x" +
                                  std::to_string(param.param.second);
                         });

}  // namespace
}  // namespace zorvel
