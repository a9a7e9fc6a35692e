// libFuzzer target for the desktop program's command line, one argument a line of the input: it
// parses, or ends the run with 0 (--help, --version) or 2 and one line, never exiting itself.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "app/command_line.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zorvel::fuzz::Check;
  const zorvel::fuzz::CommandLine line("zorvel", std::string_view(reinterpret_cast<const char*>(data), size));
  zorvel::CommandLineOptions options;
  std::ostringstream out;
  std::ostringstream err;
  const std::optional<int> code = zorvel::ParseCommandLine(line.Argc(), line.Argv.data(), options, out, err);
  if (!code.has_value()) {
    const zorvel::GameSettings settings = zorvel::StartSettingsFor(options);
    Check(zorvel::InRange(zorvel::kFallIntervalRange, settings.FallInterval), "a fall interval out of range");
    Check(zorvel::InRange(zorvel::kGarbageIntervalRange, settings.GarbageInterval),
          "a garbage interval out of range");
    Check(zorvel::InRange(zorvel::kLookAheadRange, settings.LookAhead), "a look-ahead out of range");
    Check(zorvel::InRange(zorvel::kWindowScaleRange, options.Scale), "a scale out of range");
    Check(options.ReplayGame >= 0, "a game number below 0");
    return 0;
  }
  Check(*code == 0 || *code == zorvel::kExitBadUsage, "an exit code of no meaning");
  if (*code == zorvel::kExitBadUsage)
    Check(zorvel::fuzz::OneLine(err.str()), "bad usage told in other than one line");
  return 0;
}
