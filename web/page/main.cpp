// The page's entry point. The page's script calls zorvel_frame() once per game frame (60 a
// second, from requestAnimationFrame); every frame is the desktop's own RunFrame. With a seed in
// the address, the run's games play as the simulator's games of that seed do, and every placed
// piece is written to the page's record in the simulator's trace format.
#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "app/program.h"
#include "flow/game_record.h"
#include "web/page/browser_platform.h"
#include "web/page/page_options.h"

extern "C" {
int zorvel_js_query(char* buffer, int capacity);
void zorvel_js_options_error(const char* text);
void zorvel_js_record_line(const char* line, int length);
void zorvel_js_show_record();
void zorvel_js_touch_layout(int on);
void zorvel_js_start_frames();
void zorvel_js_stopped();
}

namespace zorvel::web {
namespace {

// Follows the games the program plays: numbers them and writes their records.
struct GameLog {
  std::int32_t GameNumber = 0;  // of the game running or last run; 0 before the first
  std::int32_t RecordedPieces = 0;
  bool Ended = false;
  PieceRecord Record{};
  char Line[kTraceLineCapacity];
};

struct Page {
  BrowserPlatform Platform;
  BrowserControlPanel Panel;
  std::unique_ptr<Program> Run = std::make_unique<Program>();
  PageOptions Options;
  GameLog Log;
  bool Running = false;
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

void Emit(const char* line, std::size_t length) {
  zorvel_js_record_line(line, static_cast<int>(length));
}

// After a frame: a piece that finished its clear phase gets its line.
void LogPiece(GameLog& log, const Game& game) {
  if (game.Phase != PlayPhase::Spawn || game.PieceCount <= log.RecordedPieces) return;
  log.RecordedPieces = game.PieceCount;
  CapturePieceRecord(game, log.GameNumber, MarkedRowCount(game.Marks), log.Record);
  Emit(log.Line, FormatPieceLine(log.Record, log.Line));
}

// A game the program has seen end (topped out, or left through the panel) gets its end line.
void LogEnd(GameLog& log, const GameOutcome& outcome) {
  if (log.Ended || log.GameNumber == 0 || !outcome.Valid || outcome.Game != log.GameNumber) return;
  log.Ended = true;
  GameResult result;
  result.Game = outcome.Game;
  result.Pieces = outcome.Pieces;
  result.End = outcome.Ending;
  for (std::int32_t n = 1; n <= 4; ++n) {
    result.Clears[n] = outcome.Clears[n];
    result.Lines += n * outcome.Clears[n];
  }
  Emit(log.Line, FormatEndLine(result, log.Line));
}

bool Frame(Page& page) {
  Program& p = *page.Run;
  if (!RunFrame(p, page.Platform, page.Panel)) return false;
  GameLog& log = page.Log;
  if (p.GamesStarted != log.GameNumber) {
    log.GameNumber = p.GamesStarted;
    log.RecordedPieces = 0;
    log.Ended = false;
  }
  if (p.State == AppState::Playing) LogPiece(log, p.Play);
  LogEnd(log, p.Watch.LastGame);
  return true;
}

}  // namespace
}  // namespace zorvel::web

// One game frame; 0 once the program has ended (the title menu's quit entry).
extern "C" EMSCRIPTEN_KEEPALIVE int zorvel_frame() {
  using namespace zorvel::web;
  if (gPage == nullptr || !gPage->Running) return 0;
  if (Frame(*gPage)) return 1;
  gPage->Running = false;
  gPage->Platform.ShutDown();
  zorvel_js_stopped();
  return 0;
}

int main() {
  using namespace zorvel;
  using namespace zorvel::web;
  gPage = new Page();  // lives as long as the page
  Page& page = *gPage;

  ::mkdir("/maps", 0700);  // where the map dialogs' files live in the module's file system
  std::string errors;
  page.Options = ParsePageOptions(PageQuery(), errors);
  if (!errors.empty()) zorvel_js_options_error(errors.c_str());
  if (page.Options.ShowRecord) zorvel_js_show_record();
  if (page.Options.Touch != TouchLayout::Auto) zorvel_js_touch_layout(page.Options.Touch == TouchLayout::On);

  Program& p = *page.Run;
  const std::uint64_t seed = page.Options.HasSeed ? page.Options.Seed : RandomSeed();
  const StartUpResult started = StartProgram(p, page.Platform, page.Panel, seed);
  if (started != StartUpResult::Running) {
    page.Platform.ShutDown();
    zorvel_js_stopped();
    return 0;
  }
  p.Settings = page.Options.Settings;
  if (page.Options.AutoStart) p.State = AppState::Start;
  page.Running = true;
  zorvel_js_start_frames();
  return 0;
}
