// Counts calls of the global operator new in the linking test program.
#pragma once

#include <cstdint>

namespace zorvel::testing {

std::uint64_t AllocationCount();

}  // namespace zorvel::testing
