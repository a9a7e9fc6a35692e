// The page's address options:
// ?seed=N&speed=S&garbage=G&lookahead=L&autostart=1&record=1&touch=1&weights=FILE
// &replay=FILE&game=K&piece=N.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "flow/settings.h"

namespace zorvel::web {

// The on-screen keys and the larger buttons of a touch screen: shown where the browser reports
// touch, or as asked.
enum class TouchLayout : std::int32_t { Auto = 0, On = 1, Off = 2 };

struct PageOptions {
  bool HasSeed = false;
  std::uint64_t Seed = 0;  // with HasSeed, game g plays from GameSeed(Seed, g)
  GameSettings Settings = kStartSettings;
  bool AutoStart = false;
  bool ShowRecord = false;
  TouchLayout Touch = TouchLayout::Auto;
  std::string Weights;           // a weight file served beside the page; empty: the built-in set
  std::string Replay;            // a record served beside the page, replayed as --replay does; empty: none
  std::int32_t ReplayGame = 0;   // its game to replay; 0 the first game in it
  std::int32_t ReplayPiece = 0;  // open the replay paused at this piece; 0 at its start
};

// A file's name as the address may give it: a plain file name beside the page (letters, digits,
// '.', '_' and '-', not starting with '.'), so it can name nothing elsewhere.
bool IsPlainPageFileName(std::string_view name);

// A weight file's name: a plain one ending in ".json", so that it names no file of the page itself.
bool IsPageWeightsName(std::string_view name);

// Reads a query string (with or without its leading '?'). Unknown names are ignored, as pages do.
// A bad value leaves that option at its default and adds a line to `errors`.
PageOptions ParsePageOptions(std::string_view query, std::string& errors);

}  // namespace zorvel::web
