// zorvel-sim merge: joins the traces of a run's shards into the trace one run writes.
#pragma once

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace zorvel::sim {

struct MergeArgs {
  std::vector<std::string> Traces;
  std::string Out;
  bool Json = false;
};

void AddMergeCommand(CLI::App& command, MergeArgs& args);

// Exit code: 0, or 1 when the output cannot be written (one line on `err`); bad input throws InputError.
int RunMerge(const MergeArgs& args, std::ostream& out, std::ostream& err);

}  // namespace zorvel::sim
