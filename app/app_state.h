// The frame loop's top-level state.
#pragma once

#include <cstdint>

namespace zorvel {

enum class AppState : std::int32_t { Title = 0, Quit = 1, Start = 2, Playing = 3, Editing = 4, Reset = 5 };

}  // namespace zorvel
