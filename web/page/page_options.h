// The page's address options: ?seed=N&speed=S&garbage=G&lookahead=L&autostart=1&record=1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "flow/settings.h"

namespace zorvel::web {

struct PageOptions {
  bool HasSeed = false;
  std::uint64_t Seed = 0;  // with HasSeed, game g plays from GameSeed(Seed, g)
  GameSettings Settings = kStartSettings;
  bool AutoStart = false;
  bool ShowRecord = false;
};

// Reads a query string (with or without its leading '?'). Unknown names are ignored, as pages do.
// A bad value leaves that option at its default and adds a line to `errors`.
PageOptions ParsePageOptions(std::string_view query, std::string& errors);

}  // namespace zorvel::web
