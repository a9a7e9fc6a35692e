/*
 * Saves what the screen shows as a PNG on the frame F12 goes down, under the first numbered name
 * that nothing in the folder uses yet.
 */
#include "app/screenshot.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "files/safe_file.h"

namespace zorvel {

std::string FreeScreenshotName(const std::string& folder) {
  const std::filesystem::path base = folder.empty() ? std::filesystem::path() : std::filesystem::path(folder);
  char name[32];
  // Counting starts at 1 with no upper bound; %04u pads to four digits, so names past 9999 simply
  // grow longer.
  for (std::uint32_t n = 1;; ++n) {
    std::snprintf(name, sizeof name, "zorvel-%04u.png", n);
    std::error_code error;
    const std::filesystem::path path = base / name;
    // A dangling link is a name in use, too.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return path.string();
  }
}

bool ScreenshotInput(const KeyHoldCounters& keys, Platform& platform, std::string& saved,
                     std::string& error) {
  // Only the first held frame counts, so holding F12 saves once.
  if (KeyHeldFrames(keys, kKeyF12) != 1) return false;
  saved.clear();
  std::string png;
  // An encoding failure still returns true, with saved empty and error set.
  if (!platform.EncodeScreenPng(png, error)) return true;
  const std::string name = FreeScreenshotName("");
  if (WriteFileAtomically(name, png, error)) saved = name;
  return true;
}

}  // namespace zorvel
