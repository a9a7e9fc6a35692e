/*
 * FillBag writes a random order of the seven kinds into one bag. AdvanceQueue shifts the front bag
 * and, once it runs dry, moves the back bag forward and refills the back. KindAfterNext looks
 * across the boundary between the two bags.
 */
#include "field/piece_queue.h"

#include "base/assert.h"

namespace zorvel {

void FillBag(PieceQueue& queue, RandomSource& random, std::int32_t firstSlot) {
  ZORVEL_ASSERT(firstSlot == 1 || firstSlot == kBagSize + 1);
  bool drawn[8] = {};
  const std::int32_t first = Random(random, 6) + 1;
  queue.Slots[firstSlot] = first;
  drawn[first] = true;
  for (std::int32_t i = 2; i <= 7; ++i) {
    // The n-th kind not yet drawn, counting kinds in increasing order.
    std::int32_t n = Random(random, 7 - i) + 1;
    std::int32_t kind = 0;
    while (n > 0) {
      ++kind;
      if (!drawn[kind]) --n;
    }
    queue.Slots[firstSlot + i - 1] = kind;
    drawn[kind] = true;
  }
}

void AdvanceQueue(PieceQueue& queue, RandomSource& random) {
  std::int32_t* slots = queue.Slots;
  for (std::int32_t i = 1; i < kBagSize; ++i) slots[i] = slots[i + 1];
  slots[kBagSize] = 0;
  // On the seventh advance of a bag, slot 2 already holds 0, so slot 1 reads 0 here; after this
  // refill slot 1 is never left empty.
  if (slots[1] == 0) {
    for (std::int32_t i = 1; i <= kBagSize; ++i) slots[i] = slots[i + kBagSize];
    FillBag(queue, random, kBagSize + 1);
  }
}

std::int32_t KindAfterNext(const PieceQueue& queue) {
  return queue.Slots[2] != 0 ? queue.Slots[2] : queue.Slots[kBagSize + 1];
}

}  // namespace zorvel
