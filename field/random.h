// The game's source of random numbers: a small seeded generator of our own, so that one seed
// gives the same bags and garbage gaps with every compiler and standard library.
#pragma once

#include <cstdint>

namespace zorvel {

struct RandomSource {
  std::uint64_t State;
  // When set, replaces the generator (tests use fixed sources such as "always 0").
  std::int32_t (*Override)(std::int32_t n);
};

RandomSource SeededRandom(std::uint64_t seed);

// random(n): uniform integer 0..n inclusive; 0 for n <= 0.
std::int32_t Random(RandomSource& source, std::int32_t n);

// A well-mixed 64-bit value from two inputs, used to derive per-game seeds.
std::uint64_t MixSeed(std::uint64_t seed, std::uint64_t stream);

}  // namespace zorvel
