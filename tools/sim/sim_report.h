// zorvel-sim report: one self-contained HTML page with charts of one or more traces.
#pragma once

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace zorvel::sim {

struct ReportArgs {
  std::vector<std::string> Traces;
  std::string Out;
};

void AddReportCommand(CLI::App& command, ReportArgs& args);

// Exit code: 0, or 1 when the page cannot be written (one line on `err`); bad input throws
// InputError. A trace cut off at its end is not bad input: its complete games are shown, the page
// says so, and so does a warning on `err`.
int RunReport(const ReportArgs& args, std::ostream& out, std::ostream& err);

// What the page draws for one trace; `error` is set for a trace that cannot be used at all.
nlohmann::ordered_json ReportData(const std::string& path, std::string& error);

}  // namespace zorvel::sim
