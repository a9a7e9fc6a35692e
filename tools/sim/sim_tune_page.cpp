/*
 * Builds the report's tuning page. Each tuning history becomes one curve object holding its path,
 * the wording of its objective, its per-generation score arrays and a verdict line. The curves are
 * then embedded as script data, with the chart library, in the tune page template.
 */
#include "tools/sim/sim_tune_page.h"

#include "tools/sim/report_assets.h"
#include "tools/sim/sim_tune_checkpoint.h"

namespace zorvel::sim {

std::string LearningCurvePage(const std::vector<std::string>& paths,
                              const std::vector<nlohmann::ordered_json>& histories,
                              std::string_view chartLibrary) {
  using Json = nlohmann::ordered_json;
  // Paths and histories are paired by index, so `paths` needs at least as many entries as
  // `histories`.
  Json curves = Json::array();
  for (std::size_t h = 0; h < histories.size(); ++h) {
    const Json& history = histories[h];
    // A history whose settings name no objective reads as pieces survived; only the name "rows"
    // picks the rows-per-piece wording.
    Json curve{
        {"path", paths[h]},
        {"objective", history.at("settings").value("objective", "pieces") == "rows" ? "rows per piece"
                                                                                    : "pieces survived"},
        {"generation", Json::array()},
        {"mean_score", Json::array()},
        {"best_score", Json::array()},
        {"elite_score", Json::array()},
        {"verdict", ""}};
    for (const Json& entry : history.at("history"))
      for (const char* key : kHistoryScores) curve[key].push_back(entry.at(key));
    // Only a history whose result carries a comparison gets a verdict. The others keep the empty
    // string, and a comparison without a verdict gives the prefix alone.
    if (history.contains("result") && history["result"].contains("compare"))
      curve["verdict"] =
          "held-out comparison, A built-in and B tuned: " + history["result"]["compare"].value("verdict", "");
    curves.push_back(curve);
  }
  // The curves' JSON passes through ScriptSafe before it replaces its marker, while the chart
  // library goes in as given.
  return FilledPage(TunePageTemplate(), {{"/*zorvel:chart-library*/", chartLibrary},
                                         {"/*zorvel:tune-data*/", ScriptSafe(curves.dump())}});
}

}  // namespace zorvel::sim
