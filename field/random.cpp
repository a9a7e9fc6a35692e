/*
 * Random draws from a SplitMix64 stream kept in the source's State, or from its Override function
 * whenever one is set. MixSeed derives a seed from two inputs with two steps of the same
 * generator.
 */
#include "field/random.h"

#include "base/assert.h"

namespace zorvel {

namespace {

// SplitMix64: tiny, fast, and the same sequence everywhere.
std::uint64_t NextU64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

RandomSource SeededRandom(std::uint64_t seed) {
  return RandomSource{seed, nullptr};
}

std::int32_t Random(RandomSource& source, std::int32_t n) {
  if (source.Override != nullptr) {
    const std::int32_t value = source.Override(n);
    // An override must answer within 0..n, and with 0 when n <= 0.
    ZORVEL_ASSERT(value >= 0 && value <= (n > 0 ? n : 0));
    return value;
  }
  if (n <= 0) return 0;
  // Rejection sampling keeps every value of 0..n equally likely.
  const std::uint64_t bound = static_cast<std::uint64_t>(n) + 1;
  // limit is the largest multiple of bound not above UINT64_MAX; for bound 10, UINT64_MAX % 10 is
  // 5, so the top six values are rejected.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  std::uint64_t value;
  do {
    value = NextU64(source.State);
  } while (value >= limit);
  return static_cast<std::int32_t>(value % bound);
}

std::uint64_t MixSeed(std::uint64_t seed, std::uint64_t stream) {
  std::uint64_t state = seed ^ (stream * 0xD1B54A32D192ED03ULL);
  NextU64(state);
  return NextU64(state);
}

}  // namespace zorvel
