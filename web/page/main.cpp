// The page's entry point. The page's script calls zorvel_frame() once per game frame (60 a
// second, from requestAnimationFrame); every frame is the desktop's own RunFrame. With a seed in
// the address, the run's games play as the simulator's games of that seed do, and every game is
// written to the page's record by the program's own recorder, as the desktop's --record writes it.
// With a weight file in the address, the program starts once the file has been fetched. A record
// the user opens (or the address names) is replayed as the desktop's --replay replays it.
#include <emscripten/emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "ai/weights_file.h"
#include "app/program.h"
#include "app/recorded_game.h"
#include "app/replay_cursor.h"
#include "app/timeline.h"
#include "record/recorder.h"
#include "web/page/browser_platform.h"
#include "web/page/page_options.h"

extern "C" {
int zorvel_js_query(char* buffer, int capacity);
void zorvel_js_options_error(const char* text);
void zorvel_js_record_line(const char* line, int length);
void zorvel_js_show_record();
void zorvel_js_touch_layout(int on);
void zorvel_js_start_frames();
void zorvel_js_fetch_weights(const char* name);
void zorvel_js_fetch_record(const char* name, int game, int piece);
void zorvel_js_record_game(int game, int firstPiece, int lastPiece, int chosen);
void zorvel_js_stopped();
void zorvel_js_state(const char* text, const char* counters);
}

namespace zorvel::web {
namespace {

struct Page {
  BrowserPlatform Platform;
  BrowserControlPanel Panel;
  std::unique_ptr<Program> Run = std::make_unique<Program>();
  PageOptions Options;
  EvaluationWeights Weights = kBuiltInWeights;  // the AI's, which a replayed game must have been played with
  std::string Record;                           // the record last opened, in the working folder
  std::unique_ptr<RecordedGame> Replayed;       // its game being replayed
  bool Running = false;
  char State[192] = {};     // what the page last said the screen shows
  char Counters[192] = {};  // and its counters
};

Page* gPage = nullptr;

std::uint64_t RandomSeed() {
  std::random_device device;  // the browser's crypto.getRandomValues
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

std::string PageQuery() {
  char buffer[2048];
  const int length = zorvel_js_query(buffer, sizeof buffer);
  return std::string(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
}

// The program's recorder writes every game's lines to the page's record.
void EmitRecordLine(void*, const char* line, std::size_t length) {
  zorvel_js_record_line(line, static_cast<int>(length));
}

// What the screen shows, in words, for the line beside the picture and for screen readers: on the
// title which entry Z or a tap takes, in a game where it stands.
void DescribeScreen(const Page& page, char* text, std::size_t size) {
  const Program& p = *page.Run;
  const Game& shown = ShownGame(p.Looking, p.Play);
  const char* game = p.Replay != nullptr && p.ContinuedFrom == 0 ? "Replay" : "Game";
  if (p.Help.Shown) {
    std::snprintf(text, size, "Help: H, F1 or \"?\" closes it");
  } else if (p.State == AppState::Title) {
    std::snprintf(text, size, "Title, %s selected: Z or a tap on the picture %s",
                  p.TitleCursor == kTitleCursorQuit ? "Quit" : "Start",
                  p.TitleCursor == kTitleCursorQuit ? "ends zorvel" : "starts a game");
  } else if (p.State == AppState::Editing) {
    std::snprintf(text, size, "Editing the starting layout");
  } else if (p.Trial.On) {
    std::snprintf(text, size, "%s paused at piece %d: trying the next piece", game, shown.PieceCount);
  } else if (p.Watch.Paused) {
    std::snprintf(text, size, "%s paused at piece %d", game, shown.PieceCount);
  } else {
    std::snprintf(text, size, "%s playing", game);  // its pieces are the counters' (no reading aloud of each)
  }
}

// The picture's counters and settings in words, for a page too narrow to read them in the picture.
void DescribeCounters(const Game& shown, char* text, std::size_t size) {
  const std::int32_t garbage = shown.InForce.GarbageInterval;
  char press[16];
  if (garbage == kGarbageOff) {
    std::snprintf(press, sizeof press, "OFF");
  } else {
    std::snprintf(press, sizeof press, "%d", garbage);
  }
  std::snprintf(
      text, size,
      "piece %d · zorvel %d · triple %d · double %d · single %d · Speed %d · Press %s · see Next %d",
      shown.PieceCount, shown.Clears.Counts[4], shown.Clears.Counts[3], shown.Clears.Counts[2],
      shown.Clears.Counts[1], shown.InForce.FallInterval, press, shown.InForce.LookAhead);
}

}  // namespace
}  // namespace zorvel::web

// One game frame; 0 once the program has ended (the title menu's quit entry).
extern "C" EMSCRIPTEN_KEEPALIVE int zorvel_frame() {
  using namespace zorvel::web;
  if (gPage == nullptr || !gPage->Running) return 0;
  if (RunFrame(*gPage->Run, gPage->Platform, gPage->Panel)) {
    char state[sizeof gPage->State];
    DescribeScreen(*gPage, state, sizeof state);
    char counters[sizeof gPage->Counters];
    DescribeCounters(ShownGame(gPage->Run->Looking, gPage->Run->Play), counters, sizeof counters);
    if (std::strcmp(state, gPage->State) != 0 || std::strcmp(counters, gPage->Counters) != 0) {
      std::memcpy(gPage->State, state, sizeof state);
      std::memcpy(gPage->Counters, counters, sizeof counters);
      zorvel_js_state(state, counters);
    }
    return 1;
  }
  gPage->Running = false;
  gPage->Platform.ShutDown();
  zorvel_js_stopped();
  return 0;
}

namespace zorvel::web {
namespace {

// Starts the program with the page's options; `weights`, when given, replace the built-in set.
void StartPage(Page& page, const EvaluationWeights* weights) {
  Program& p = *page.Run;
  const std::uint64_t seed = page.Options.HasSeed ? page.Options.Seed : RandomSeed();
  const StartUpResult started = StartProgram(p, page.Platform, page.Panel, seed);
  if (started != StartUpResult::Running) {
    page.Platform.ShutDown();
    zorvel_js_stopped();
    return;
  }
  p.Settings = page.Options.Settings;
  p.Recorder.Sink = LineSink{EmitRecordLine, nullptr};
  if (weights != nullptr) {
    page.Weights = *weights;
    UseWeights(p.Watch, *weights, page.Options.Weights);
  }
  if (page.Options.AutoStart) p.State = AppState::Start;
  page.Running = true;
  zorvel_js_start_frames();
  if (!page.Options.Replay.empty()) {
    zorvel_js_fetch_record(page.Options.Replay.c_str(), page.Options.ReplayGame, page.Options.ReplayPiece);
  }
}

void Tell(Page& page, const std::string& text) {
  page.Panel.ShowMessage(text, kMessageCaption);
  page.Platform.ResetFramePacing();
}

// The command line's --weights is the address's weights= here.
std::string InPageTerms(std::string text) {
  for (const auto& [option, address] :
       {std::pair<std::string_view, std::string_view>{"as --weights FILE", "as weights=FILE in the address"},
        {"without --weights", "without weights= in the address"}}) {
    if (const std::size_t at = text.find(option); at != std::string::npos)
      text.replace(at, option.size(), address);
  }
  return text;
}

// The games of the record, for the page to choose from: read as a replay reads them, up to the
// first line it cannot read (where a replay of a later game would stop and say why).
void ListRecordGames(const std::string& path, std::int32_t chosen) {
  RecordGameReader reader(RecordGameReader::Mode::Lenient);
  std::string error;
  if (!reader.Open(path, error)) return;
  RecordGame game;
  while (reader.Next(game)) {
    const std::int32_t first = game.Start.has_value() ? game.PiecesBefore() + 1 : 1;
    zorvel_js_record_game(game.Game, first, game.LastPiece(), game.Game == chosen ? 1 : 0);
  }
}

// Replays game `game` of the record last opened (0: its first game), opened paused at `piece`
// (0: from its start), as `zorvel --replay FILE --game K --piece N` does, with its checks and
// messages; the page's address options stand for the command line's.
bool ReplayGame(Page& page, std::int32_t game, std::int32_t piece) {
  auto recorded = std::make_unique<RecordedGame>();
  const std::optional<std::uint64_t> seed =
      page.Options.HasSeed ? std::optional<std::uint64_t>(page.Options.Seed) : std::nullopt;
  std::string error;
  if (!ReadRecordedGame(page.Record, game, seed, page.Run->Map, *recorded, error)) {
    Tell(page, error);
    return false;
  }
  if (!CheckReplayWeights(*recorded, page.Weights, page.Options.Weights, error)) {
    Tell(page, InPageTerms(error));
    return false;
  }
  if (piece != 0 && !ShowsPiece(*recorded, piece, error)) {
    Tell(page, "piece=" + std::to_string(piece) + ": " + error);
    return false;
  }
  OpenReplay(*page.Run, *recorded, piece);
  page.Replayed = std::move(recorded);  // the old one goes only now that nothing points to it
  return true;
}

}  // namespace
}  // namespace zorvel::web

// A record the user gave the page waits in its script: it goes into the working folder, its games
// are listed, and game `game` (0: the first) is replayed, paused at `piece` (0: from its start).
extern "C" EMSCRIPTEN_KEEPALIVE void zorvel_record_opened(int game, int piece) {
  using namespace zorvel::web;
  if (gPage == nullptr || !gPage->Running) return;
  std::string name = FileFromPage(PageFile::Record);
  if (name.empty()) return;
  gPage->Record = std::move(name);
  if (ReplayGame(*gPage, game, piece)) ListRecordGames(gPage->Record, gPage->Replayed->Game);
}

// The user chose another game of the record last opened.
extern "C" EMSCRIPTEN_KEEPALIVE void zorvel_replay_game(int game) {
  using namespace zorvel::web;
  if (gPage == nullptr || !gPage->Running || gPage->Record.empty()) return;
  ReplayGame(*gPage, game, 0);
}

// The weight file of the address has been fetched into the working folder (`fetched` 1) or could not be (0).
// A file that cannot be used is told, and the built-in set plays.
extern "C" EMSCRIPTEN_KEEPALIVE void zorvel_weights_fetched(int fetched) {
  using namespace zorvel;
  using namespace zorvel::web;
  const std::string& name = gPage->Options.Weights;
  EvaluationWeights weights;
  std::string error;
  if (fetched == 0) {
    error = "weights: " + name + " could not be fetched from beside the page; the built-in set plays";
  } else if (!ReadWeightsFile(name, weights, nullptr, error)) {
    error = "weights: " + error + "; the built-in set plays";
  }
  if (!error.empty()) zorvel_js_options_error(error.c_str());
  StartPage(*gPage, error.empty() ? &weights : nullptr);
}

int main() {
  using namespace zorvel;
  using namespace zorvel::web;
  gPage = new Page();  // lives as long as the page
  Page& page = *gPage;

  ::mkdir(kUserFolder, 0700);
  ::chdir(kUserFolder);
  std::string errors;
  page.Options = ParsePageOptions(PageQuery(), errors);
  if (!errors.empty()) zorvel_js_options_error(errors.c_str());
  if (page.Options.ShowRecord) zorvel_js_show_record();
  if (page.Options.Touch != TouchLayout::Auto) zorvel_js_touch_layout(page.Options.Touch == TouchLayout::On);
  if (!page.Options.Weights.empty()) {
    zorvel_js_fetch_weights(page.Options.Weights.c_str());
    return 0;
  }
  StartPage(page, nullptr);
  return 0;
}
