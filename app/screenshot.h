// The shown screen saved to a PNG file on a key, under a name that no file has yet.
#pragma once

#include <cstdint>
#include <string>

#include "app/input.h"
#include "platform/platform.h"

namespace zorvel {

// "zorvel-0001.png", "zorvel-0002.png", ...: the first such name in `folder` ("" the working
// folder) that no file has.
std::string FreeScreenshotName(const std::string& folder);

// On the frame F12 goes down, writes what the frame has drawn to a new file in the working folder.
// True when a file was asked for; then `saved` names it, or `error` tells why there is none.
bool ScreenshotInput(const KeyHoldCounters& keys, Platform& platform, std::string& saved, std::string& error);

}  // namespace zorvel
