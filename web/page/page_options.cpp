#include "web/page/page_options.h"

#include <algorithm>
#include <charconv>

namespace zorvel::web {
namespace {

// `value` changes only when the whole text is a number of its type.
template <typename T>
bool ParseWhole(std::string_view text, T& value) {
  T read{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), read);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
  value = read;
  return true;
}

void Complain(std::string& errors, std::string_view name, std::string_view value, const char* wanted) {
  errors.append(name).append("=").append(value).append(": ").append(wanted).append("\n");
}

}  // namespace

PageOptions ParsePageOptions(std::string_view query, std::string& errors) {
  PageOptions options;
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    const std::string_view name = pair.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);

    std::int32_t number = 0;
    if (name == "seed") {
      if (ParseWhole(value, options.Seed)) {
        options.HasSeed = true;
      } else {
        Complain(errors, name, value, "a whole number from 0 to 18446744073709551615");
      }
    } else if (name == "speed") {
      if (ParseWhole(value, number) && number >= kMinFallInterval && number <= kMaxFallInterval) {
        options.Settings.FallInterval = number;
      } else {
        Complain(errors, name, value, "a fall interval from 1 to 60 frames");
      }
    } else if (name == "garbage") {
      if (ParseWhole(value, number) && number >= 5 && number <= kGarbageOff && number % 5 == 0) {
        options.Settings.GarbageInterval = number;
      } else {
        Complain(errors, name, value, "a garbage interval of 5, 10, ... 55 pieces (55: none)");
      }
    } else if (name == "lookahead") {
      if (ParseWhole(value, number) && (number == 1 || number == 2)) {
        options.Settings.LookAhead = number;
      } else {
        Complain(errors, name, value, "a look-ahead of 1 or 2");
      }
    } else if (name == "autostart" || name == "record") {
      bool& flag = name == "autostart" ? options.AutoStart : options.ShowRecord;
      if (value == "1" || value.empty()) {
        flag = true;
      } else if (value == "0") {
        flag = false;
      } else {
        Complain(errors, name, value, "1 or 0");
      }
    }
  }
  // The panel's own rule: looking two pieces ahead needs at least 10 frames per piece.
  if (options.Settings.LookAhead == 2) {
    options.Settings.FallInterval = std::max(options.Settings.FallInterval, kMinFallIntervalLookAhead2);
  }
  return options;
}

}  // namespace zorvel::web
