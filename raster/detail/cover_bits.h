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

// The words of a row of a view w pixels wide.
inline size_t CoverWords(int32_t w) { return (size_t(w) + 63) / 64; }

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
