#pragma once
// The covered pixels of a band (raster/disc_cover.cpp): a bit per pixel, rows of whole
// 64-bit words, and the margin that makes its tests safe.

#include <cstddef>
#include <cstdint>

// A pixel counts as reached by a disc within r + 0.5 + kCoverMargin of its centre, and as
// covered within r - 0.5 - kCoverMargin. The kernels' coverage r - d + 0.5 is computed to
// within 1e-10 of its real value (raster/detail/disc_walk.h) and the half-widths of the
// two circles here to within far less than the margin, so a pixel beyond the reach gets
// coverage 0, which writes its bytes back unchanged, and a covered pixel of a disc of peak
// coverage 1 gets coverage exactly 1, which writes the colour whatever was there.
inline constexpr double kCoverMargin = 0.05;

// The words of a row of a view w pixels wide, and one more, which no pixel has, so that a
// span of up to 64 pixels may always work on two words.
inline size_t CoverWords(int32_t w) { return (size_t(w) + 63) / 64 + 1; }

// Whether every bit of [l, r] (0 <= l <= r) of row is set.
inline bool AllCovered(const uint64_t* row, int32_t l, int32_t r) {
  const size_t wl = size_t(l) >> 6, wr = size_t(r) >> 6;
  const uint64_t first = ~uint64_t(0) << (l & 63), last = ~uint64_t(0) >> (63 - (r & 63));
  if (wl == wr) return (row[wl] & first & last) == (first & last);
  if ((row[wl] & first) != first || (row[wr] & last) != last) return false;
  for (size_t w = wl + 1; w < wr; ++w)
    if (row[w] != ~uint64_t(0)) return false;
  return true;
}

// Sets the bits [l, r] (0 <= l <= r) of row.
inline void Cover(uint64_t* row, int32_t l, int32_t r) {
  const size_t wl = size_t(l) >> 6, wr = size_t(r) >> 6;
  const uint64_t first = ~uint64_t(0) << (l & 63), last = ~uint64_t(0) >> (63 - (r & 63));
  if (wl == wr) {
    row[wl] |= first & last;
    return;
  }
  row[wl] |= first;
  row[wr] |= last;
  for (size_t w = wl + 1; w < wr; ++w) row[w] = ~uint64_t(0);
}

// The bits of a span [l, r] of up to 64 pixels (r - l < 64) in the word of l and the next,
// without branches; none where l > r.
struct ShortSpan {
  size_t word;
  uint64_t low, high;
};

inline ShortSpan ShortSpanOf(int32_t l, int32_t r) {
  const bool empty = l > r;
  const int32_t from = empty ? 0 : l, to = empty ? 0 : r;
  const size_t wl = size_t(from) >> 6, wr = size_t(to) >> 6;
  const uint64_t first = ~uint64_t(0) << (from & 63), last = ~uint64_t(0) >> (63 - (to & 63));
  const uint64_t keep = empty ? 0 : ~uint64_t(0);
  const bool one = wl == wr;
  return {wl, (one ? first & last : first) & keep, (one ? 0 : last) & keep};
}

// Whether a bit of the span is clear in row.
inline bool ShortSpanUncovered(const uint64_t* row, const ShortSpan& s) {
  return ((row[s.word] & s.low) ^ s.low) != 0 || ((row[s.word + 1] & s.high) ^ s.high) != 0;
}

// Sets the bits of the span in row.
inline void CoverShortSpan(uint64_t* row, const ShortSpan& s) {
  row[s.word] |= s.low;
  row[s.word + 1] |= s.high;
}
