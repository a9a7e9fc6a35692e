// A window's icon as the program hands it to the platform: the same picture for the main window
// and the control panel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorvel {

struct WindowIcon {
  int Size = 0;                    // pixels square; 0 for none
  std::vector<std::uint8_t> Rgba;  // row by row, four bytes a pixel

  bool Usable() const {
    return Size > 0 && Rgba.size() == static_cast<std::size_t>(Size) * static_cast<std::size_t>(Size) * 4;
  }
};

}  // namespace zorvel
