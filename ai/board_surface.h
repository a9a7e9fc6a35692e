// The evaluation's reading of the column heights: wells, height extremes and the steps between
// neighbours. Two forms give the same result: one column at a time, which builds everywhere, and all
// columns at once with SSE2, which the search runs for every trial where the processor has it. Both
// build wherever SSE2 is, so the tests can hold one against the other.
#pragma once

#include <algorithm>
#include <cstdint>

#include "ai/board_evaluation.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorvel {

// Bit sets: bit c for column c, or for the step from column c to c + 1.
struct BoardSurface {
  std::uint32_t Wells;
  std::uint32_t Steep;  // |step| > 1
  std::uint32_t Fall;   // step < -1
  std::uint32_t Climb;  // step > 1
  std::uint32_t Up;     // step > 0
  std::int32_t Rises;   // sum of step - 2 over the steps above 2
  std::int32_t MaxHeight;
  std::int32_t MinInnerHeight;

  bool operator==(const BoardSurface&) const = default;
};

// A step beside a well counts as 0. There is no step right of column 10, so its bits stay clear.

// From the scan's heights, column by column.
inline BoardSurface ReadSurfaceByColumn(const ColumnScan& scan) {
  const std::int32_t* const h = scan.Heights;
  BoardSurface s{};
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    const bool well = (h[c - 1] - h[c] >= 3) & (h[c + 1] - h[c] >= 3);
    s.Wells |= static_cast<std::uint32_t>(well) << c;
  }
  for (std::int32_t j = 1; j <= kColumns - 1; ++j) {
    const bool besideWell = ((s.Wells >> j) & 3u) != 0;
    const std::int32_t step = besideWell ? 0 : h[j + 1] - h[j];
    s.Rises += std::max(step - 2, 0);
    s.Fall |= static_cast<std::uint32_t>(step < -1) << j;
    s.Climb |= static_cast<std::uint32_t>(step > 1) << j;
    s.Up |= static_cast<std::uint32_t>(step > 0) << j;
  }
  s.Steep = s.Fall | s.Climb;
  s.MaxHeight = *std::max_element(h + 1, h + kColumns + 1);
  s.MinInnerHeight = *std::min_element(h + 2, h + kColumns);
  return s;
}

#if defined(__SSE2__)
// From the scan's byte heights, all ten columns at once, one byte each.
inline BoardSurface ReadSurfaceSse2(const ColumnScan& scan) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scan.SmallHeights));
  const __m128i left = _mm_slli_si128(h, 1);   // byte c: height of column c - 1
  const __m128i right = _mm_srli_si128(h, 1);  // byte c: height of column c + 1
  const __m128i two = _mm_set1_epi8(2);
  const __m128i well =
      _mm_and_si128(_mm_cmpgt_epi8(_mm_sub_epi8(left, h), two), _mm_cmpgt_epi8(_mm_sub_epi8(right, h), two));
  const __m128i columns = _mm_setr_epi8(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0);
  const __m128i pairs = _mm_setr_epi8(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0);
  const __m128i wells = _mm_and_si128(well, columns);
  const __m128i besideWell = _mm_or_si128(wells, _mm_srli_si128(wells, 1));
  const __m128i step = _mm_andnot_si128(besideWell, _mm_and_si128(_mm_sub_epi8(right, h), pairs));
  const __m128i one = _mm_set1_epi8(1);
  const __m128i above2 = _mm_sub_epi8(step, two);
  const __m128i rises = _mm_and_si128(above2, _mm_cmpgt_epi8(above2, zero));
  const __m128i sums = _mm_sad_epu8(rises, zero);

  BoardSurface s;
  s.Wells = static_cast<std::uint32_t>(_mm_movemask_epi8(wells));
  s.Climb = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(step, one)));
  s.Fall = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi8(step, _mm_set1_epi8(-1))));
  s.Steep = s.Climb | s.Fall;
  s.Up = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(step, zero)));
  s.Rises = _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));

  // Heights are 0..20, so unsigned byte extremes serve; the walls are masked out.
  __m128i high = _mm_and_si128(h, columns);
  high = _mm_max_epu8(high, _mm_srli_si128(high, 8));
  high = _mm_max_epu8(high, _mm_srli_si128(high, 4));
  high = _mm_max_epu8(high, _mm_srli_si128(high, 2));
  high = _mm_max_epu8(high, _mm_srli_si128(high, 1));
  s.MaxHeight = _mm_cvtsi128_si32(high) & 0xFF;
  const __m128i inner = _mm_setr_epi8(0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0);
  __m128i low = _mm_or_si128(_mm_and_si128(h, inner), _mm_andnot_si128(inner, _mm_set1_epi8(127)));
  low = _mm_min_epu8(low, _mm_srli_si128(low, 8));
  low = _mm_min_epu8(low, _mm_srli_si128(low, 4));
  low = _mm_min_epu8(low, _mm_srli_si128(low, 2));
  low = _mm_min_epu8(low, _mm_srli_si128(low, 1));
  s.MinInnerHeight = _mm_cvtsi128_si32(low) & 0xFF;
  return s;
}
#endif

}  // namespace zorvel
