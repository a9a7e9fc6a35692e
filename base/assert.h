// ZORVEL_ASSERT(condition): a precondition of the code, not of its input. Checked in builds
// without NDEBUG (Debug) and in sanitizer builds (ZORVEL_ASSERTIONS); a failure names the condition
// and where it stands on stderr and aborts. Elsewhere the condition is not evaluated.
#pragma once

#if !defined(NDEBUG) || defined(ZORVEL_ASSERTIONS)
#define ZORVEL_ASSERTIONS_ON 1
#else
#define ZORVEL_ASSERTIONS_ON 0
#endif

#if ZORVEL_ASSERTIONS_ON
#include <cstdio>
#include <cstdlib>

namespace zorvel::detail {

[[noreturn, gnu::cold]] inline void AssertionFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
  std::abort();
}

}  // namespace zorvel::detail

#define ZORVEL_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::zorvel::detail::AssertionFailed(#condition, __FILE__, __LINE__))
#else
// Unevaluated, so what only the condition uses still counts as used.
#define ZORVEL_ASSERT(condition) static_cast<void>(sizeof(condition))
#endif
