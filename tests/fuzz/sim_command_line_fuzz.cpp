// libFuzzer target for zorvel-sim's command line, one argument a line of the input, parsed as the
// program parses it but with nothing run: it parses, or ends the run with 0 (--help, --version)
// or 2 and one line, never exiting itself.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "tests/fuzz/fuzz_input.h"
#include "tools/sim/sim_cli.h"
#include "tools/sim/sim_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zorvel::fuzz::Check;
  const zorvel::fuzz::CommandLine line("zorvel-sim",
                                       std::string_view(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  std::ostringstream err;
  const std::optional<int> code = zorvel::sim::ParseSimCommandLine(line.Argc(), line.Argv.data(), out, err);
  if (!code.has_value()) return 0;
  Check(*code == 0 || *code == zorvel::kExitBadUsage, "an exit code of no meaning");
  if (*code == zorvel::kExitBadUsage)
    Check(zorvel::fuzz::OneLine(err.str()), "bad input told in other than one line");
  return 0;
}
