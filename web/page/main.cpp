// The page's entry point. The page's script calls zorvel_frame() once per game frame (60 a
// second, from requestAnimationFrame); every frame is the desktop's own RunFrame. With a seed in
// the address, the run's games play as the simulator's games of that seed do, and every game is
// written to the page's record by the program's own recorder, as the desktop's --record writes it.
// With a weight file in the address, the program starts once the file has been fetched.
#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "ai/weights_file.h"
#include "app/program.h"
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
void zorvel_js_stopped();
}

namespace zorvel::web {
namespace {

struct Page {
  BrowserPlatform Platform;
  BrowserControlPanel Panel;
  std::unique_ptr<Program> Run = std::make_unique<Program>();
  PageOptions Options;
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

// The program's recorder writes every game's lines to the page's record.
void EmitRecordLine(void*, const char* line, std::size_t length) {
  zorvel_js_record_line(line, static_cast<int>(length));
}

}  // namespace
}  // namespace zorvel::web

// One game frame; 0 once the program has ended (the title menu's quit entry).
extern "C" EMSCRIPTEN_KEEPALIVE int zorvel_frame() {
  using namespace zorvel::web;
  if (gPage == nullptr || !gPage->Running) return 0;
  if (RunFrame(*gPage->Run, gPage->Platform, gPage->Panel)) return 1;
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
  if (weights != nullptr) UseWeights(p.Watch, *weights, page.Options.Weights);
  if (page.Options.AutoStart) p.State = AppState::Start;
  page.Running = true;
  zorvel_js_start_frames();
}

}  // namespace
}  // namespace zorvel::web

// The weight file of the address has been fetched into /weights (`fetched` 1) or could not be (0).
// A file that cannot be used is told, and the built-in set plays.
extern "C" EMSCRIPTEN_KEEPALIVE void zorvel_weights_fetched(int fetched) {
  using namespace zorvel;
  using namespace zorvel::web;
  const std::string& name = gPage->Options.Weights;
  EvaluationWeights weights;
  std::string error;
  if (fetched == 0) {
    error = "weights: " + name + " could not be fetched from beside the page; the built-in set plays";
  } else if (!ReadWeightsFile("/weights/" + name, weights, nullptr, error)) {
    error = "weights: " + error.substr(error.find(name)) + "; the built-in set plays";
  }
  if (!error.empty()) zorvel_js_options_error(error.c_str());
  StartPage(*gPage, error.empty() ? &weights : nullptr);
}

int main() {
  using namespace zorvel;
  using namespace zorvel::web;
  gPage = new Page();  // lives as long as the page
  Page& page = *gPage;

  ::mkdir("/maps", 0700);     // where the map dialogs' files live in the module's file system
  ::mkdir("/weights", 0700);  // and the weight file of the address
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
