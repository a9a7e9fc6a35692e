// A frame's own work while a game runs: one PlayStep (with the AI's decision in its spawn frames)
// and the play screen drawn into a canvas that discards everything.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/append_file.h"
#include "app/watch.h"
#include "field/edit_map.h"
#include "field/random.h"
#include "field/screen_geometry.h"
#include "flow/play_step.h"
#include "flow/settings.h"
#include "record/recorder.h"
#include "render/images.h"
#include "render/play_screen.h"
#ifdef ZORVEL_PNG_DIR
#include "platform/sdl_platform.h"
#endif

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
    const PlayOutcome outcome = PlayStep(Play, Settings, Requests, AiPlacePiece);
    Draw(Canvas, Images);
    if (outcome == PlayOutcome::GameOverFinished) ResetGame(Play, Settings, Requests, Map);  // the next game
  }
  void Draw(zorvel::Canvas& canvas, const ImageHandles& images) const {
    DrawPlayScreen(canvas, Play, images);
  }
  bool AllShown() const { return true; }
};

// The program's own pace: fall interval 10, so most frames only count and draw.
template <class Frames>
void PlayFrames(benchmark::State& state) {
  Frames run(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
  for (auto _ : state) run.Frame();
  state.counters["pieces"] = run.Play.PieceCount;
}
void BM_PlayFrame(benchmark::State& state) {
  PlayFrames<Run>(state);
}
BENCHMARK(BM_PlayFrame)->ArgNames({"fall", "lookahead"})->Args({10, 1})->Args({1, 1})->Args({10, 2});

// Only the spawn frames, where the AI decides: the worst frame the loop has to fit in.
template <class Frames>
void DecisionFrames(benchmark::State& state) {
  Frames run(1, static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    while (run.Play.Phase != PlayPhase::Spawn) run.Frame();
    state.ResumeTiming();
    run.Frame();
  }
}
void BM_DecisionFrame(benchmark::State& state) {
  DecisionFrames<Run>(state);
}
BENCHMARK(BM_DecisionFrame)->ArgName("lookahead")->Arg(1)->Arg(2);

// The same frames as watched in the window: the AI's view on (its report filled by the driver,
// the outlines and texts drawn) and every piece recorded to a file. With `Explained`, also the
// reasons' panel, as the program draws it: each decision explained once, in the frame that made it.
struct WatchedRun : Run {
  WatchState Watch{};
  GameRecorder Recorder{};
  AppendFile File;
  bool Explained = false;

  WatchedRun(std::int32_t fallInterval, std::int32_t lookAhead) : Run(fallInterval, lookAhead) {
    const std::string path = "zorvel_frame_bench_record.jsonl";
    std::string error;
    if (!File.Open(path, error)) std::fprintf(stderr, "%s\n", error.c_str());
    std::remove(path.c_str());  // the open file stays writable
    Recorder.Sink = AppendingTo(File);
    Watch.AiView = true;
    RecordGameStart(Recorder, Play, 1, 20261213, Map);
  }
  void Frame() {
    WatchedPlayStep(Play, State, Settings, Requests, Watch);
    RecordAfterStep(Recorder, Play);
    if (Explained) ExplainWatchedDecision(Watch);
    Draw(Canvas, Images);
    if (State != AppState::Playing) {
      RecordGameEnd(Recorder, Play, GameEnd::TopOut);
      ResetGame(Play, Settings, Requests, Map);
      State = AppState::Playing;
      RecordGameStart(Recorder, Play, 1, 20261213, Map);
    }
  }
  void Draw(zorvel::Canvas& canvas, const ImageHandles& images) const {
    DrawPlayScreen(canvas, Play, images);
    DrawWatchView(canvas, Play, ViewOf(Watch));
  }
  // The falling piece's decision on the screen, explained when asked for.
  bool AllShown() const {
    return Watch.Decision.Piece == Play.PieceCount && Play.Phase != PlayPhase::GameOver &&
           (!Explained || Watch.Reasons.Piece == Play.PieceCount);
  }
};

struct ExplainedRun : WatchedRun {
  ExplainedRun(std::int32_t fallInterval, std::int32_t lookAhead) : WatchedRun(fallInterval, lookAhead) {
    Explained = true;
  }
};

void BM_WatchedPlayFrame(benchmark::State& state) {
  PlayFrames<WatchedRun>(state);
}
BENCHMARK(BM_WatchedPlayFrame)->ArgNames({"fall", "lookahead"})->Args({10, 1})->Args({10, 2});

void BM_WatchedDecisionFrame(benchmark::State& state) {
  DecisionFrames<WatchedRun>(state);
}
BENCHMARK(BM_WatchedDecisionFrame)->ArgName("lookahead")->Arg(1)->Arg(2);

void BM_ExplainedPlayFrame(benchmark::State& state) {
  PlayFrames<ExplainedRun>(state);
}
BENCHMARK(BM_ExplainedPlayFrame)->ArgNames({"fall", "lookahead"})->Args({10, 1})->Args({10, 2});

void BM_ExplainedDecisionFrame(benchmark::State& state) {
  DecisionFrames<ExplainedRun>(state);
}
BENCHMARK(BM_ExplainedDecisionFrame)->ArgName("lookahead")->Arg(1)->Arg(2);

// The drawing alone, on a busy board.
void BM_DrawPlayScreen(benchmark::State& state) {
  Run run(1, 1);
  for (int i = 0; i < 400; ++i) run.Frame();
  for (auto _ : state) DrawPlayScreen(run.Canvas, run.Play, run.Images);
}
BENCHMARK(BM_DrawPlayScreen);

#ifdef ZORVEL_PNG_DIR
// A whole frame of pixels: clear, the play screen of a busy board with the real images, present,
// through SDL's software renderer at 1x and 2x (the window's renderer is usually faster); watched,
// with the AI's view and its reasons' panel over it.
template <class Frames>
void DrawPixels(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  auto platform = CreateOffscreenPlatform(kScreenWidth * scale, kScreenHeight * scale);
  if (platform->Initialise() != 0) {
    state.SkipWithError("no software renderer");
    return;
  }
  ImageHandles images{};
  images.PlayWallImage = platform->LoadImage(ZORVEL_PNG_DIR "/wall.png");
  images.PlayBlockImage = platform->LoadImage(ZORVEL_PNG_DIR "/block.png");
  Frames run(1, 1);
  for (int i = 0; i < 400 || !run.AllShown(); ++i) run.Frame();
  for (auto _ : state) {
    platform->ClearBackBuffer();
    run.Draw(*platform, images);
    platform->Present();
  }
}
void BM_DrawPlayScreenPixels(benchmark::State& state) {
  DrawPixels<Run>(state);
}
BENCHMARK(BM_DrawPlayScreenPixels)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
void BM_DrawExplainedScreenPixels(benchmark::State& state) {
  DrawPixels<ExplainedRun>(state);
}
BENCHMARK(BM_DrawExplainedScreenPixels)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
}  // namespace zorvel

BENCHMARK_MAIN();
