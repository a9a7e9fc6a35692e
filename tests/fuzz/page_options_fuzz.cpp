// libFuzzer target for the page's address options: any query gives settings within the panel's
// limits, each refused value told on a line of its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_input.h"
#include "web/page/page_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zorvel::fuzz::Check;
  std::string errors;
  const zorvel::web::PageOptions options =
      zorvel::web::ParsePageOptions(std::string_view(reinterpret_cast<const char*>(data), size), errors);
  const zorvel::GameSettings& s = options.Settings;
  Check(zorvel::InRange(zorvel::kFallIntervalRange, s.FallInterval), "a fall interval out of range");
  Check(zorvel::InRange(zorvel::kGarbageIntervalRange, s.GarbageInterval), "a garbage interval out of range");
  Check(zorvel::InRange(zorvel::kLookAheadRange, s.LookAhead), "a look-ahead out of range");
  Check(s.LookAhead == 1 || s.FallInterval >= zorvel::kMinFallIntervalLookAhead2, "look-ahead 2 too fast");
  // The address names a file beside the page and nothing else.
  Check(options.Weights.empty() || zorvel::web::IsPageWeightsName(options.Weights),
        "a weights name that leaves the page");
  const auto touch = static_cast<std::int32_t>(options.Touch);
  Check(touch >= 0 && touch <= 2, "a touch layout of no kind");
  Check(errors.empty() || errors.back() == '\n', "an error without its line's end");
  return 0;
}
