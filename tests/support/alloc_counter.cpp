/*
 * Replaces every global operator new and delete so that each allocation through them adds one to
 * an atomic counter, which AllocationCount reads for the tests. All allocating forms funnel into
 * Allocate. It takes malloc for ordinary alignments and aligned_alloc for larger ones. The
 * throwing forms wrap it in AllocateOrThrow, while the nothrow forms pass its null straight back.
 * Every delete form hands the pointer to free, which releases blocks from either allocator.
 */
#include "tests/support/alloc_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Counts calls, not live blocks: no delete ever lowers it, and a failed allocation is counted too.
std::atomic<std::uint64_t> allocations{0};

// The unaligned forms pass an alignment of 0, which always takes the malloc branch.
void* Allocate(std::size_t size, std::size_t alignment) {
  allocations.fetch_add(1);
  // new must give a distinct pointer even for zero bytes, so one byte is asked for.
  if (size == 0) size = 1;
  // malloc already meets alignments up to max_align_t's. Larger ones round the size up to a
  // multiple, e.g. 40 bytes at alignment 64 becomes 64 bytes.
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  // aligned_alloc wants the size to be a multiple of the alignment.
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

// The throwing forms of new must report failure with bad_alloc rather than null.
void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  if (void* p = Allocate(size, alignment)) return p;
  throw std::bad_alloc();
}

}  // namespace

namespace zorvel::testing {
// Only grows, so callers compare two readings taken around the code they measure.
std::uint64_t AllocationCount() {
  return allocations.load();
}
}  // namespace zorvel::testing

// Every replaceable form, so that no allocation escapes the count and every free matches its
// allocation (all of them go through malloc or aligned_alloc).
void* operator new(std::size_t size) {
  return AllocateOrThrow(size, 0);
}
void* operator new[](std::size_t size) {
  return AllocateOrThrow(size, 0);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return AllocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return AllocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(a));
}

void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
// The sized and aligned forms ignore their extra arguments, since free needs only the pointer.
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
