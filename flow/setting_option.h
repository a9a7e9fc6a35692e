// A command-line option whose value must be a number within a SettingRange, for both command lines
// (CLI11's CLI::App as `Command`; this header needs nothing of CLI11 itself).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "flow/settings.h"

namespace zorvel {

// The value is read as text and checked when the option is parsed, so that a bad one is told by
// throwing `Error{message}` with the option, the value and the range. `value` keeps its default,
// which the help shows, when the option is not given.
template <typename Error, typename Command>
auto AddRangeOption(Command& command, const std::string& name, std::int32_t& value, const SettingRange& range,
                    const std::string& help) {
  return command
      .template add_option_function<std::string>(
          name,
          [name, &value, range](const std::string& text) {
            const std::optional<std::int32_t> number = ParseInRange(text, range);
            if (!number.has_value()) throw Error{OutOfRangeMessage(name, text, range)};
            value = *number;
          },
          help)
      ->type_name("INT")
      ->default_str(std::to_string(value));
}

}  // namespace zorvel
