// Running zorvel-sim in process, and a scratch folder, for the simulator's tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tools/sim/sim_cli.h"

namespace zorvel::sim::testing {

// The exit code SimMain returned, with everything it wrote to its output and error streams.
struct SimRun {
  int Code;
  std::string Out;
  std::string Err;
};

// Runs the tool in this process: SimMain writes into two string streams rather than the process's
// own streams, so each run's output is returned whole to the test.
inline SimRun Sim(std::vector<std::string> args) {
  // Put first so the test's arguments follow a program name, as they would on a command line.
  args.insert(args.begin(), "zorvel-sim");
  std::vector<const char*> argv;
  // These pointers point into args, which is not changed again and lives until SimMain returns.
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out;
  std::ostringstream err;
  const int code = SimMain(static_cast<int>(argv.size()), argv.data(), out, err);
  return {code, out.str(), err.str()};
}

using zorvel::testing::Slurp;

using SimFiles = zorvel::testing::TempFolder;

}  // namespace zorvel::sim::testing
