#pragma once
// The pixel work of the disc renderer in the four double lanes of AVX2, for processors
// that have it: the same operations in the same order as render_spans.h, four pixels at a
// time. Every routine here carries the avx2 target itself, so that this header adds no
// AVX instruction to code that runs on any x86-64; the renderer calls it only after
// checking the processor once. No FMA: avx2 alone does not enable it, and contraction is
// off, so every product is rounded before its sum.

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "raster/detail/render_math.h"
#include "raster/detail/render_passes.h"  // FIELDLINES_AVX2
#include "raster/detail/render_spans.h"

// Four pixels as 32-bit words, each lane with its own column and squared row distance.
template <typename Variant>
struct ShadeLanes4 {
  __m256d cx, r, a, half, one, blue, green, red;
  __m128i keep;    // the bits a blend leaves as they were
  __m128i alpha;   // DiscCopyWhole: the point's fourth byte, in place
  __m128i fourth;  // the fourth byte's bits
  __m128i byte;

  FIELDLINES_AVX2 explicit ShadeLanes4(const Disc& disc)
      : cx(_mm256_set1_pd(disc.cx)), r(_mm256_set1_pd(disc.r)), a(_mm256_set1_pd(disc.a)),
        half(_mm256_set1_pd(0.5)), one(_mm256_set1_pd(1.0)), blue(_mm256_set1_pd(disc.blue)),
        green(_mm256_set1_pd(disc.green)), red(_mm256_set1_pd(disc.red)),
        keep(_mm_set1_epi32(int32_t(
            ~((Variant::kBlueGreen ? 0x0000FFFFu : 0u) | (Variant::kRed ? 0x00FF0000u : 0u))))),
        alpha(_mm_set1_epi32(int32_t(uint32_t(disc.colour.rgbAlpha) << 24))),
        fourth(_mm_set1_epi32(int32_t(0xFF000000u))), byte(_mm_set1_epi32(0xFF)) {}

  // The coverage of the pixels at column, dy2 rows away squared: r - d + 0.5 clamped to 0
  // and a (never NaN, never -0, so max and min clamp exactly).
  FIELDLINES_AVX2 __m256d Coverage(__m256d column, __m256d dy2) const {
    const __m256d dx = _mm256_sub_pd(column, cx);
    const __m256d d = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), dy2));
    return _mm256_min_pd(
        _mm256_max_pd(_mm256_add_pd(_mm256_sub_pd(r, d), half), _mm256_setzero_pd()), a);
  }

  // One channel of four pixels: old x (1 - c) + colour x c, rounded to nearest even.
  FIELDLINES_AVX2 static __m128i Blend(__m128i old, __m256d colour, __m256d c, __m256d rest) {
    const __m256d mixed =
        _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(old), rest), _mm256_mul_pd(colour, c));
    return _mm256_cvtpd_epi32(mixed);
  }

  // The four pixels in words blended with coverage c; a lane with c = 0 keeps its bytes.
  FIELDLINES_AVX2 __m128i Shade(__m128i words, __m256d c) const {
    const __m256d rest = _mm256_sub_pd(one, c);
    __m128i out = _mm_and_si128(words, keep);
    if constexpr (Variant::kBlueGreen) {
      const __m128i b = Blend(_mm_and_si128(words, byte), blue, c, rest);
      const __m128i g = Blend(_mm_and_si128(_mm_srli_epi32(words, 8), byte), green, c, rest);
      out = _mm_or_si128(out, _mm_or_si128(b, _mm_slli_epi32(g, 8)));
    }
    if constexpr (Variant::kRed) {
      const __m128i rd = Blend(_mm_and_si128(_mm_srli_epi32(words, 16), byte), red, c, rest);
      out = _mm_or_si128(out, _mm_slli_epi32(rd, 16));
    }
    if constexpr (Variant::kCopyWhole) {
      // Lanes of coverage exactly 1 take the point's fourth byte.
      const __m256i full = _mm256_castpd_si256(_mm256_cmp_pd(c, one, _CMP_EQ_OQ));
      const __m128i full32 = _mm256_castsi256_si128(
          _mm256_permutevar8x32_epi32(full, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
      out = _mm_blendv_epi8(out, alpha, _mm_and_si128(full32, fourth));
    }
    return out;
  }
};

// Pixels x0 to x1 of one row of a view w wide, each with its own coverage, four at a time.
// A last group of fewer than four takes the pixels to its right as well, or, at the view's
// right edge, those to its left, with coverage 0, which writes their bytes back unchanged.
// ShadeGroups4 shades the whole groups of four and returns where the rest begins.
template <typename Variant>
FIELDLINES_AVX2 inline int32_t ShadeGroups4(const ShadeLanes4<Variant>& lanes, RGBQUAD* row,
                                            int32_t x0, int32_t x1, __m256d dy2) {
  const __m256d four = _mm256_set1_pd(4.0);
  __m256d column = _mm256_add_pd(_mm256_set1_pd(double(x0)), _mm256_setr_pd(0, 1, 2, 3));
  int32_t x = x0;
  for (; x + 3 <= x1; x += 4, column = _mm256_add_pd(column, four)) {
    __m128i* at = reinterpret_cast<__m128i*>(row + x);
    _mm_storeu_si128(at, lanes.Shade(_mm_loadu_si128(at), lanes.Coverage(column, dy2)));
  }
  return x;
}

template <typename Variant>
FIELDLINES_AVX2 inline void ShadeSpan4(const ShadeLanes4<Variant>& lanes, RGBQUAD* row, int32_t x0,
                                       int32_t x1, int32_t w, __m256d dy2) {
  const int32_t x = ShadeGroups4<Variant>(lanes, row, x0, x1, dy2);
  if (x > x1) return;
  const int32_t start = std::min(x, w - 4);  // w >= 4: the caller checks
  const __m256d column = _mm256_add_pd(_mm256_set1_pd(double(start)), _mm256_setr_pd(0, 1, 2, 3));
  const __m256d inside =
      _mm256_and_pd(_mm256_cmp_pd(column, _mm256_set1_pd(double(x)), _CMP_GE_OQ),
                    _mm256_cmp_pd(column, _mm256_set1_pd(double(x1)), _CMP_LE_OQ));
  __m128i* at = reinterpret_cast<__m128i*>(row + start);
  const __m256d c = _mm256_and_pd(lanes.Coverage(column, dy2), inside);
  _mm_storeu_si128(at, lanes.Shade(_mm_loadu_si128(at), c));
}

// The last one or two pixels of two rows at once, [xu, xu1] of the upper row in lanes 0
// and 1 and [xl, xl1] of the lower one in lanes 2 and 3: each pair on columns x and x + 1,
// or x - 1 and x at the view's right edge, a lane outside its span with coverage 0.
template <typename Variant>
FIELDLINES_AVX2 inline void ShadeEnds4(const ShadeLanes4<Variant>& lanes, RGBQUAD* upper,
                                       int32_t xu, int32_t xu1, RGBQUAD* lower, int32_t xl,
                                       int32_t xl1, int32_t w, __m256d dy2) {
  const int32_t su = std::min(xu, w - 2), sl = std::min(xl, w - 2);
  const __m256d column = _mm256_setr_pd(su, su + 1, sl, sl + 1);
  const __m256d inside =
      _mm256_and_pd(_mm256_cmp_pd(column, _mm256_setr_pd(xu, xu, xl, xl), _CMP_GE_OQ),
                    _mm256_cmp_pd(column, _mm256_setr_pd(xu1, xu1, xl1, xl1), _CMP_LE_OQ));
  __m128i* a = reinterpret_cast<__m128i*>(upper + su);
  __m128i* b = reinterpret_cast<__m128i*>(lower + sl);
  const __m256d c = _mm256_and_pd(lanes.Coverage(column, dy2), inside);
  const __m128i shaded = lanes.Shade(_mm_unpacklo_epi64(_mm_loadl_epi64(a), _mm_loadl_epi64(b)), c);
  _mm_storel_epi64(a, shaded);
  _mm_storel_pd(reinterpret_cast<double*>(b), _mm_castsi128_pd(_mm_unpackhi_epi64(shaded, shaded)));
}

// The square [x0, x1] x [y0, y1] of a small disc centred on row cy, each pixel with its own
// coverage, in a view w wide whose rows are stride pixels apart. Where each row ends in one
// or two pixels after its groups of four, the ends of two rows are shaded together.
template <typename Variant>
FIELDLINES_AVX2 inline void ShadeSquare4(const ShadeLanes4<Variant>& lanes, RGBQUAD* pixels,
                                         int32_t stride, int32_t w, int32_t x0, int32_t x1,
                                         int32_t y0, int32_t y1, double cy) {
  const int32_t ends = (x1 - x0 + 1) % 4;
  int32_t y = y0;
  if (ends == 1 || ends == 2) {
    for (; y < y1; y += 2) {
      const double dy = y - cy, dy_next = (y + 1) - cy;
      const double dy2 = dy * dy, dy2_next = dy_next * dy_next;
      RGBQUAD* upper = pixels + int64_t(y) * stride;
      RGBQUAD* lower = upper + stride;
      ShadeGroups4<Variant>(lanes, upper, x0, x1, _mm256_set1_pd(dy2));
      ShadeGroups4<Variant>(lanes, lower, x0, x1, _mm256_set1_pd(dy2_next));
      ShadeEnds4<Variant>(lanes, upper, x1 - ends + 1, x1, lower, x1 - ends + 1, x1, w,
                          _mm256_setr_pd(dy2, dy2, dy2_next, dy2_next));
    }
  }
  for (; y <= y1; ++y) {
    const double dy = y - cy;
    ShadeSpan4<Variant>(lanes, pixels + int64_t(y) * stride, x0, x1, w, _mm256_set1_pd(dy * dy));
  }
}

// The two rims of a row, [l, il - 1] and [ir + 1, r], when its interior [il, ir] has full
// coverage: two neighbouring pixels of each rim per step, walking inwards from both ends,
// lanes 0 and 1 on the left, 2 and 3 on the right. A lane that runs past its rim works in
// the interior and writes exactly the bytes of a fill. RimSteps gives the number of
// steps, or 0 where the two sides would meet; the caller shades such a row whole instead.
inline int32_t RimSteps(int32_t l, int32_t il, int32_t ir, int32_t r) {
  const int32_t steps = (std::max(il - l, r - ir) + 1) / 2;
  return l + 2 * steps - 1 < r - 2 * steps + 1 ? steps : 0;
}

template <typename Variant>
FIELDLINES_AVX2 inline void ShadeRims4(const ShadeLanes4<Variant>& lanes, RGBQUAD* row, int32_t l,
                                       int32_t r, int32_t steps, __m256d dy2) {
  const __m256d step = _mm256_setr_pd(2, 2, -2, -2);
  __m256d column = _mm256_setr_pd(double(l), double(l) + 1, double(r) - 1, double(r));
  for (int32_t i = 0; i < steps; ++i, column = _mm256_add_pd(column, step)) {
    __m128i* left = reinterpret_cast<__m128i*>(row + l + 2 * ptrdiff_t(i));
    __m128i* right = reinterpret_cast<__m128i*>(row + r - 2 * ptrdiff_t(i) - 1);
    const __m128i words = _mm_unpacklo_epi64(_mm_loadl_epi64(left), _mm_loadl_epi64(right));
    const __m128i shaded = lanes.Shade(words, lanes.Coverage(column, dy2));
    _mm_storel_epi64(left, shaded);
    _mm_storel_pd(reinterpret_cast<double*>(right),
                  _mm_castsi128_pd(_mm_unpackhi_epi64(shaded, shaded)));
  }
}

// The groups of four pixels at a and b, which may overlap, at full coverage: both are read
// before either is written, so neither waits on the other's store, and where they overlap
// both write the same bytes.
template <typename Variant>
FIELDLINES_AVX2 inline void FillGroupPair(const Disc& disc, RGBQUAD* a, RGBQUAD* b) {
  __m128i* pa = reinterpret_cast<__m128i*>(a);
  __m128i* pb = reinterpret_cast<__m128i*>(b);
  const __m128i set = _mm_set1_epi32(int32_t(disc.set));
  if constexpr (Variant::kCopyWhole) {
    _mm_storeu_si128(pa, set);
    _mm_storeu_si128(pb, set);
  } else {
    const __m128i keep = _mm_set1_epi32(int32_t(disc.keep));
    const __m128i fa = _mm_or_si128(_mm_and_si128(_mm_loadu_si128(pa), keep), set);
    const __m128i fb = _mm_or_si128(_mm_and_si128(_mm_loadu_si128(pb), keep), set);
    _mm_storeu_si128(pa, fa);
    _mm_storeu_si128(pb, fb);
  }
}

// A row whose rims take one step of ShadeRims4 (each at most two pixels long): the four
// rim pixels are read and shaded first, then the interior [il, ir] is filled with
// groups of four that lie within [l, r] and may cover rim pixels too, and then the rims
// are written over them. So every group reads only bytes from before this row was
// drawn, and the row takes no loop; the row [l, r] is at least four pixels long.
template <typename Variant>
FIELDLINES_AVX2 inline void ShadeRowOneStep(const Disc& disc, const ShadeLanes4<Variant>& lanes,
                                            RGBQUAD* row, int32_t l, int32_t il, int32_t ir,
                                            int32_t r, __m256d dy2) {
  __m128i* left = reinterpret_cast<__m128i*>(row + l);
  __m128i* right = reinterpret_cast<__m128i*>(row + r - 1);
  const __m256d column = _mm256_setr_pd(double(l), double(l) + 1, double(r) - 1, double(r));
  const __m128i shaded =
      lanes.Shade(_mm_unpacklo_epi64(_mm_loadl_epi64(left), _mm_loadl_epi64(right)),
                  lanes.Coverage(column, dy2));
  if (ir - il + 1 <= 8) {
    // [il, ir] within the groups at a and b, both inside [l, r].
    FillGroupPair<Variant>(disc, row + std::min(il, r - 3), row + std::max(ir - 3, l));
  } else {
    FillSpan8<Variant>(disc, row, il, ir);
  }
  _mm_storel_epi64(left, shaded);
  _mm_storel_pd(reinterpret_cast<double*>(right),
                _mm_castsi128_pd(_mm_unpackhi_epi64(shaded, shaded)));
}

// Pixels x0 to x1 of one row at full coverage, eight at a time. A last group overlaps the
// one before it; it is read before the others are written, so that every group reads
// bytes that no store of its own span has changed, and both write the same bytes where
// they overlap.
template <typename Variant>
FIELDLINES_AVX2 inline void FillSpan8(const Disc& disc, RGBQUAD* row, int32_t x0, int32_t x1) {
  PixelWord* words = reinterpret_cast<PixelWord*>(row);
  const int32_t n = x1 - x0 + 1;
  if (n < 4) {
    for (int32_t x = x0; x <= x1; ++x) words[x] = (words[x] & disc.keep) | disc.set;
    return;
  }
  if (n < 8) {
    FillGroupPair<Variant>(disc, row + x0, row + x1 - 3);
    return;
  }
  const __m256i keep = _mm256_set1_epi32(int32_t(disc.keep));
  const __m256i set = _mm256_set1_epi32(int32_t(disc.set));
  __m256i* last = reinterpret_cast<__m256i*>(row + x1 - 7);
  __m256i tail = set;
  if constexpr (!Variant::kCopyWhole)
    tail = _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(last), keep), set);
  for (int32_t x = x0; x + 7 < x1; x += 8) {
    __m256i* p = reinterpret_cast<__m256i*>(row + x);
    if constexpr (Variant::kCopyWhole) {
      _mm256_storeu_si256(p, set);
    } else {
      _mm256_storeu_si256(p, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(p), keep), set));
    }
  }
  _mm256_storeu_si256(last, tail);
}
