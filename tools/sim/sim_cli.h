// The zorvel-sim command line: one table of subcommands, each parsed and run by its own file.
#pragma once

#include <optional>
#include <ostream>

namespace zorvel::sim {

// Exit codes: 0 done, 1 a failure while running (e.g. the trace could not be written),
// 2 bad input (one line on `err`, and nothing written).
int SimMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// The command line parsed as SimMain parses it, running nothing: the exit code when the run would
// end there (0 after --help or --version, 2 after one line on `err`), nothing when a subcommand
// would run.
std::optional<int> ParseSimCommandLine(int argc, const char* const* argv, std::ostream& out,
                                       std::ostream& err);

}  // namespace zorvel::sim
