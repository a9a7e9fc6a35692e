// Bit helpers the evaluation and the search share; internal to ai/.
#pragma once

#include <cstdint>

namespace zorvel {

// Rows 1..19: a hole or a hole run never lies in row 20.
inline constexpr std::uint32_t kHoleRowsMask = 0x7FFFFu;

// Rows 1..count, the low `count` bits.
constexpr std::uint32_t LowBits(std::int32_t count) {
  return (1u << count) - 1u;
}

}  // namespace zorvel

// The baseline x86-64 target has no popcount instruction: std::popcount there becomes a library
// call that would dominate the search. The functions that count bits for every trial are built
// twice and the loader picks the copy with the instruction where the processor has it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(ZORVEL_NO_MULTIVERSIONING)
#define ZORVEL_BIT_COUNTING __attribute__((target_clones("popcnt", "default")))
#else
#define ZORVEL_BIT_COUNTING
#endif
