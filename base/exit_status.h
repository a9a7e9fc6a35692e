// The exit status every program of the project gives for bad usage or input it refuses: one line
// on standard error says what is wrong.
#pragma once

namespace zorvel {

inline constexpr int kExitBadUsage = 2;

}  // namespace zorvel
