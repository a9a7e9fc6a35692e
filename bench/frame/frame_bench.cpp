// A frame's own work while a game runs: one PlayStep (with the AI's decision in its spawn frames)
// and the play screen drawn into a canvas that discards everything.
#include <benchmark/benchmark.h>

#include "editor/edit_map.h"
#include "field/random.h"
#include "flow/play_step.h"
#include "flow/settings.h"
#include "render/images.h"
#include "render/play_screen.h"

namespace zorvel {
namespace {

class NullCanvas : public Canvas {
 public:
  ImageHandle LoadImage(const char*) override { return 1; }
  Color ColorFromRgb(int r, int g, int b) override { return static_cast<Color>(r << 16 | g << 8 | b); }
  void DrawBox(int, int, int, int, Color, bool) override {}
  void DrawImage(int, int, ImageHandle, bool) override {}
  void DrawImagePart(int, int, int, int, int, int, ImageHandle, bool) override {}
  void SetDrawBrightness(int, int, int) override {}
  void DrawText(int, int, Color, const char* text) override { benchmark::DoNotOptimize(text); }
};

struct Run {
  Game Play{};
  GameSettings Settings = kStartSettings;
  PanelRequests Requests{};
  EditMap Map{};
  AppState State = AppState::Playing;
  ImageHandles Images{1, 2, 3, 4, 5};
  NullCanvas Canvas;

  Run(std::int32_t fallInterval, std::int32_t lookAhead) {
    Settings.FallInterval = fallInterval;
    Settings.LookAhead = lookAhead;
    Play.Random = SeededRandom(20261213);
    ResetGame(Play, Settings, Requests, Map);
  }
  void Frame() {
    PlayStep(Play, State, Settings, Requests);
    DrawPlayScreen(Canvas, Play, Images);
    if (State != AppState::Playing) {  // game over: the title's reset and the next game
      ResetGame(Play, Settings, Requests, Map);
      State = AppState::Playing;
    }
  }
};

// The program's own pace: fall interval 10, so most frames only count and draw.
void BM_PlayFrame(benchmark::State& state) {
  Run run(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
  for (auto _ : state) run.Frame();
  state.counters["pieces"] = run.Play.PieceCount;
}
BENCHMARK(BM_PlayFrame)->ArgNames({"fall", "lookahead"})->Args({10, 1})->Args({1, 1})->Args({10, 2});

// Only the spawn frames, where the AI decides: the worst frame the loop has to fit in.
void BM_DecisionFrame(benchmark::State& state) {
  Run run(1, static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    while (run.Play.Phase != PlayPhase::Spawn) run.Frame();
    state.ResumeTiming();
    run.Frame();
  }
}
BENCHMARK(BM_DecisionFrame)->ArgName("lookahead")->Arg(1)->Arg(2);

// The drawing alone, on a busy board.
void BM_DrawPlayScreen(benchmark::State& state) {
  Run run(1, 1);
  for (int i = 0; i < 400; ++i) run.Frame();
  for (auto _ : state) DrawPlayScreen(run.Canvas, run.Play, run.Images);
}
BENCHMARK(BM_DrawPlayScreen);

}  // namespace
}  // namespace zorvel

BENCHMARK_MAIN();
