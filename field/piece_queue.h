// Two bags of seven kinds: slots 1..7 the bag being used up, slots 8..14 the next bag.
#pragma once

#include <cstdint>

#include "field/random.h"

namespace zorvel {

inline constexpr std::int32_t kBagSize = 7;                // kinds 1..7, each once per bag
inline constexpr std::int32_t kQueueSlots = 2 * kBagSize;  // slots 1..14

struct PieceQueue {
  std::int32_t Slots[kQueueSlots + 1];  // 1..14; 0 is an empty slot
};

// Fills the seven slots starting at `firstSlot` (1 or 8) with a fresh random order of kinds 1..7.
void FillBag(PieceQueue& queue, RandomSource& random, std::int32_t firstSlot);

// Drops slot 1; when the front bag is used up the next bag moves forward and a new one is drawn.
void AdvanceQueue(PieceQueue& queue, RandomSource& random);

// The kind after the next one: slot 2, or slot 8 while the front bag is on its last kind.
std::int32_t KindAfterNext(const PieceQueue& queue);

}  // namespace zorvel
