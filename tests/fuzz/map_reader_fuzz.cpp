// libFuzzer target for the map reader: any bytes must read without a fault, and only cells of
// columns 1..10 and rows 1..15 may be written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "editor/map_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  zorvel::EditMap map{};
  zorvel::ReadMapText(text, zorvel::kEditMapRows,
                      [&map](std::int32_t column, std::int32_t row, std::int32_t value) {
                        if (column < 1 || column > zorvel::kColumns || row < 1 || row > zorvel::kEditMapRows)
                          std::abort();
                        map.Cells[column][row] = value;
                      });
  // Whatever was read writes back as text that reads to the same map.
  zorvel::EditMap again{};
  zorvel::ReadMapText(zorvel::WriteMapText(map), zorvel::kEditMapRows,
                      [&again](std::int32_t column, std::int32_t row, std::int32_t value) {
                        again.Cells[column][row] = value;
                      });
  for (std::int32_t c = 1; c <= zorvel::kColumns; ++c)
    for (std::int32_t r = 1; r <= zorvel::kEditMapRows; ++r)
      if (again.Cells[c][r] != map.Cells[c][r]) std::abort();
  return 0;
}
