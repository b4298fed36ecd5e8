#pragma once
// The pixel work of a disc's rows: shading pixels one by one with their own coverage, and
// filling pixels of full coverage. Every byte is the one the blend
// old x (1 - c) + colour x c, rounded to the nearest integer with halves to even, gives;
// two pixels are worked in the two lanes of one SSE2 register.

#include <emmintrin.h>
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include <algorithm>
#include <cstdint>

#include "base/records.h"
#include "raster/detail/render_math.h"

// What a disc pass writes. Blending with coverage 1 gives the colour exactly and with
// coverage 0 the old value, so every variant can write full coverage as a plain store and
// shade the rim without a branch; they differ only in the channels written and in the
// fourth byte of an opaque pixel, which DiscCopyWhole copies from the point.
struct DiscBlueGreen {
  static constexpr bool kRed = false, kBlueGreen = true, kCopyWhole = false;
};
struct DiscRed {
  static constexpr bool kRed = true, kBlueGreen = false, kCopyWhole = false;
};
struct DiscAllThree {
  static constexpr bool kRed = true, kBlueGreen = true, kCopyWhole = false;
};
struct DiscCopyWhole {
  static constexpr bool kRed = true, kBlueGreen = true, kCopyWhole = true;
};

// One disc, from projection to pixels.
struct Disc {
  double cx, cy;  // centre, pixels (not rounded)
  double r;       // radius, pixels
  double a;       // peak coverage, at most 1
  double outer2;  // (r + 0.5)^2 and (r - 0.5)^2: the rim's circles, for estimates only
  double inner2;
  double blue, green, red;  // the colour bytes
  RGBQUAD colour;
  uint32_t keep;  // bits of an opaque pixel that stay
  uint32_t set;   // bits an opaque pixel gets
};

// The two pixels at left and right (the same pixel or two neighbours' words apart), lane 0
// the left one, shaded with the coverage at the columns in column.
template <typename Variant>
struct ShadeLanes {
  __m128d cx, r, a, dyy, half, one, blue, green, red;
  __m128i alpha, zero;
#if defined(__wasm_simd128__)
  bool blueZero, greenZero, redZero, fourthZero;  // the colour's bytes that are 0
  uint32_t zeroBits;  // the written bits of a pixel whose bytes are 0 in the colour
#endif
  ShadeLanes(const Disc& disc, double dy2)
      : cx(_mm_set1_pd(disc.cx)), r(_mm_set1_pd(disc.r)), a(_mm_set1_pd(disc.a)),
        dyy(_mm_set1_pd(dy2)), half(_mm_set1_pd(0.5)), one(_mm_set1_pd(1.0)),
        blue(_mm_set1_pd(disc.blue)), green(_mm_set1_pd(disc.green)), red(_mm_set1_pd(disc.red)),
        alpha(_mm_set1_epi32(disc.colour.rgbAlpha)), zero(_mm_setzero_si128())
#if defined(__wasm_simd128__)
        ,
        blueZero(disc.colour.rgbBlue == 0), greenZero(disc.colour.rgbGreen == 0),
        redZero(disc.colour.rgbRed == 0), fourthZero(disc.colour.rgbAlpha == 0),
        zeroBits(kShadedBits & ((blueZero ? 0x000000FFu : 0) | (greenZero ? 0x0000FF00u : 0) |
                                (redZero ? 0x00FF0000u : 0) | (fourthZero ? 0xFF000000u : 0)))
#endif
  {
  }

  // bytes holds the two pixels in its low eight bytes; the result likewise.
  __m128i Shade(__m128i bytes, __m128d column) const {
    // Coverage r - d + 0.5, clamped to 0 and a. It is never NaN, and never -0 (r - d = -0.5
    // gives +0), so max and min clamp exactly.
    const __m128d dx = _mm_sub_pd(column, cx);
    const __m128d d = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), dyy));
    const __m128d c =
        _mm_min_pd(_mm_max_pd(_mm_add_pd(_mm_sub_pd(r, d), half), _mm_setzero_pd()), a);
    const __m128d rest = _mm_sub_pd(one, c);

#if defined(__wasm_simd128__)
    return ShadeWords(bytes, c, rest);
#else
    // The two pixels as 32-bit lanes per channel.
    const __m128i words = _mm_unpacklo_epi8(bytes, zero);
    const __m128i p0 = _mm_unpacklo_epi16(words, zero);  // b0 g0 r0 a0
    const __m128i p1 = _mm_unpackhi_epi16(words, zero);  // b1 g1 r1 a1
    const __m128i bg = _mm_unpacklo_epi32(p0, p1);       // b0 b1 g0 g1
    const __m128i ra = _mm_unpackhi_epi32(p0, p1);       // r0 r1 a0 a1

    __m128i nb = bg, ng = _mm_srli_si128(bg, 8), nr = ra, na = _mm_srli_si128(ra, 8);
    if constexpr (Variant::kBlueGreen) {
      nb = _mm_cvtpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(nb), rest), _mm_mul_pd(blue, c)));
      ng = _mm_cvtpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(ng), rest), _mm_mul_pd(green, c)));
    }
    if constexpr (Variant::kRed)
      nr = _mm_cvtpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(nr), rest), _mm_mul_pd(red, c)));
    if constexpr (Variant::kCopyWhole) {
      const __m128i full = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpeq_pd(c, one)), 0x08);
      na = _mm_or_si128(_mm_and_si128(full, alpha), _mm_andnot_si128(full, na));
    }

    // Back to bytes in pixel order.
    const __m128i nbg = _mm_unpacklo_epi32(nb, ng);  // B0 G0 B1 G1
    const __m128i nra = _mm_unpacklo_epi32(nr, na);  // R0 A0 R1 A1
    const __m128i q0 = _mm_unpacklo_epi64(nbg, nra);
    const __m128i q1 = _mm_unpackhi_epi64(nbg, nra);
    return _mm_packus_epi16(_mm_packs_epi32(q0, q1), zero);
#endif
  }

#if defined(__wasm_simd128__)
  // WebAssembly SIMD has no cheap unpacks, and its conversion of doubles to int32 lanes
  // becomes one scalar conversion per lane: here each pixel stays a 32-bit lane, a channel
  // is its byte shifted down and masked, and a blend becomes an integer by adding
  // kRoundShift, which rounds it to the nearest integer with halves to even and leaves that
  // integer in the low bits of the 64-bit lane. The blends lie in [0, 255] (old and colour
  // bytes, c and rest in [0, 1]), so these are the integers of the conversion, and the bytes
  // need no saturation: the same bytes as the unpacks and packs.
  static constexpr uint32_t kShadedBits =
      Variant::kCopyWhole
          ? 0xFFFFFFFF
          : (Variant::kBlueGreen ? 0x0000FFFF : 0) | (Variant::kRed ? 0x00FF0000 : 0);

  // The channel at shift of the two pixels blended, shifted back in place in the low 32
  // bits of each 64-bit lane; the high 32 bits hold other bits.
  [[gnu::always_inline]] static v128_t Blend(v128_t words, int shift, __m128d rest,
                                             __m128d colour_c) {
    const v128_t old = wasm_v128_and(wasm_u32x4_shr(words, shift), wasm_i32x4_splat(0xFF));
    const v128_t sum = wasm_f64x2_add(
        wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(old), (v128_t)rest), (v128_t)colour_c);
    return wasm_i64x2_shl(wasm_f64x2_add(sum, wasm_f64x2_splat(kRoundShift)), shift);
  }

  // A byte that is 0 in the colour and in both old pixels is 0 after the blend
  // (0 x rest + 0 x c), and a fourth byte that is 0 in both stays 0 whether the pixel is made
  // opaque or not: the old bits hold those already, and the byte needs no work. Discs of one
  // primary colour over black blend one channel in three. quiet says that every byte that is
  // 0 in the colour is 0 in both old pixels, in one test; otherwise each is tested alone.
  [[gnu::always_inline]] static bool Needed(v128_t words, bool quiet, uint32_t bits,
                                            bool colour_zero) {
    return !colour_zero ||
           (!quiet && wasm_v128_any_true(wasm_v128_and(
                          words, wasm_i32x4_make(int32_t(bits), int32_t(bits), 0, 0))));
  }

  [[gnu::always_inline]] __m128i ShadeWords(__m128i bytes, __m128d c, __m128d rest) const {
    const v128_t words = (v128_t)bytes;
    const bool quiet = !wasm_v128_any_true(
        wasm_v128_and(words, wasm_i32x4_make(int32_t(zeroBits), int32_t(zeroBits), 0, 0)));
    v128_t shaded = wasm_i64x2_splat(0);  // the two pixels' written bits, one a 64-bit lane
    if constexpr (Variant::kBlueGreen) {
      if (Needed(words, quiet, 0x000000FF, blueZero))
        shaded = wasm_v128_or(shaded, Blend(words, 0, rest, _mm_mul_pd(blue, c)));
      if (Needed(words, quiet, 0x0000FF00, greenZero))
        shaded = wasm_v128_or(shaded, Blend(words, 8, rest, _mm_mul_pd(green, c)));
    }
    if constexpr (Variant::kRed)
      if (Needed(words, quiet, 0x00FF0000, redZero))
        shaded = wasm_v128_or(shaded, Blend(words, 16, rest, _mm_mul_pd(red, c)));
    if constexpr (Variant::kCopyWhole) {
      if (Needed(words, quiet, 0xFF000000, fourthZero)) {
        const v128_t full = wasm_f64x2_eq((v128_t)c, (v128_t)one);
        const v128_t fourth = wasm_v128_and(wasm_u64x2_extend_low_u32x4(words),
                                            wasm_i64x2_splat(int64_t(0xFF000000)));
        shaded = wasm_v128_or(shaded,
                              wasm_v128_bitselect(wasm_i32x4_shl((v128_t)alpha, 24), fourth, full));
      }
    }
    const v128_t pixels = wasm_i32x4_shuffle(shaded, shaded, 0, 2, 0, 2);
    return (__m128i)wasm_v128_or(wasm_v128_and(words, wasm_i32x4_splat(int32_t(~kShadedBits))),
                                 pixels);
  }
#endif
};

// Pixels x0 to x1 of one row, each with its own coverage, two at a time.
template <typename Variant>
inline void ShadeSpan(const Disc& disc, RGBQUAD* row, int32_t x0, int32_t x1, double dy2) {
  const ShadeLanes<Variant> lanes(disc, dy2);
  const __m128d two = _mm_set1_pd(2.0);
  __m128d column = _mm_set_pd(double(x0) + 1, double(x0));  // lane 0 the left pixel
  int32_t x = x0;
  for (; x < x1; x += 2, column = _mm_add_pd(column, two)) {
    __m128i* at = reinterpret_cast<__m128i*>(row + x);
    _mm_storel_epi64(at, lanes.Shade(_mm_loadl_epi64(at), column));
  }
  if (x == x1) {  // the last pixel alone in lane 0; lane 1 works on nothing
    PixelWord& last = *reinterpret_cast<PixelWord*>(row + x);
    last = uint32_t(_mm_cvtsi128_si32(lanes.Shade(_mm_cvtsi32_si128(int32_t(last)), column)));
  }
}

#if defined(__wasm_simd128__)
// The pairs [x0, x0 + 2 Pairs) of rows y0 to y1 (rows w pixels apart) with the coverage of
// their own columns: with Pairs fixed, a row is straight code and only the row loop
// branches.
template <typename Variant, int Pairs>
[[gnu::always_inline]] inline void ShadePairRows(const Disc& disc, ShadeLanes<Variant>& lanes,
                                                 RGBQUAD* pixels, int32_t w, int32_t x0, int32_t y0,
                                                 int32_t y1) {
  const __m128d two = _mm_set1_pd(2.0);
  const __m128d first = _mm_set_pd(double(x0) + 1, double(x0));
  for (int32_t y = y0; y <= y1; ++y) {
    const double dy = y - disc.cy;
    lanes.dyy = _mm_set1_pd(dy * dy);
    RGBQUAD* row = pixels + int64_t(y) * w + x0;
    __m128d column = first;
#pragma clang loop unroll(full)
    for (int32_t k = 0; k < Pairs; ++k, column = _mm_add_pd(column, two)) {
      __m128i* at = reinterpret_cast<__m128i*>(row + 2 * k);
      _mm_storel_epi64(at, lanes.Shade(_mm_loadl_epi64(at), column));
    }
  }
}

// The pixels of the square [x0, x1] x [y0, y1] of a disc (rows w pixels apart), each with its
// own coverage. Where the rows have an odd number of pixels, each row's pairs go first and
// the last column then goes two rows at a time, so that a lane works on nothing only in a
// last row: a small disc's rows are few pixels long, and a lane that works on nothing costs
// as much as one that works.
template <typename Variant>
inline void ShadeSquare(const Disc& disc, RGBQUAD* pixels, int32_t w, int32_t x0, int32_t x1,
                        int32_t y0, int32_t y1) {
  ShadeLanes<Variant> lanes(disc, 0.0);
  const bool odd = ((x1 - x0) & 1) == 0;
  // Squares of 4 to 7 pixels a row, most small discs', in straight rows.
  switch ((x1 - x0 + 1) >> 1) {
    case 2: ShadePairRows<Variant, 2>(disc, lanes, pixels, w, x0, y0, y1); break;
    case 3: ShadePairRows<Variant, 3>(disc, lanes, pixels, w, x0, y0, y1); break;
    default: {
      const __m128d two = _mm_set1_pd(2.0);
      const int32_t pairs_end = odd ? x1 : x1 + 1;  // the pairs are [x0, pairs_end)
      for (int32_t y = y0; y <= y1; ++y) {
        const double dy = y - disc.cy;
        lanes.dyy = _mm_set1_pd(dy * dy);
        RGBQUAD* row = pixels + int64_t(y) * w;
        __m128d column = _mm_set_pd(double(x0) + 1, double(x0));
        for (int32_t x = x0; x < pairs_end; x += 2, column = _mm_add_pd(column, two)) {
          __m128i* at = reinterpret_cast<__m128i*>(row + x);
          _mm_storel_epi64(at, lanes.Shade(_mm_loadl_epi64(at), column));
        }
      }
    }
  }
  if (!odd) return;
  const __m128d column = _mm_set1_pd(double(x1));
  int32_t y = y0;
  for (; y < y1; y += 2) {  // lane 0 row y, lane 1 row y + 1
    const double dy0 = y - disc.cy, dy1 = (y + 1) - disc.cy;
    lanes.dyy = _mm_set_pd(dy1 * dy1, dy0 * dy0);
    RGBQUAD* top = pixels + int64_t(y) * w + x1;
    RGBQUAD* below = top + w;
    const v128_t words = wasm_v128_load32_lane(below, wasm_v128_load32_zero(top), 1);
    const v128_t shaded = (v128_t)lanes.Shade((__m128i)words, column);
    wasm_v128_store32_lane(top, shaded, 0);
    wasm_v128_store32_lane(below, shaded, 1);
  }
  if (y == y1) {  // the last row's pixel alone in lane 0
    const double dy = y - disc.cy;
    lanes.dyy = _mm_set1_pd(dy * dy);
    RGBQUAD* at = pixels + int64_t(y) * w + x1;
    wasm_v128_store32_lane(at, (v128_t)lanes.Shade((__m128i)wasm_v128_load32_zero(at), column), 0);
  }
}
#endif

// The two rims of a row whose interior [il, ir] has full coverage: [l, il - 1] and
// [ir + 1, r], one pixel of each in the two lanes, walking inwards from both ends. The
// shorter rim's lane goes on into the interior, whose pixels get exactly the bytes of a
// fill; the two lanes never reach one pixel.
template <typename Variant>
inline void ShadeRims(const Disc& disc, RGBQUAD* row, int32_t l, int32_t il, int32_t ir, int32_t r,
                      double dy2) {
  const int32_t n = std::max(il - l, r - ir);
  if (l + n - 1 >= r - n + 1) {  // a narrow interior: each rim on its own
    ShadeSpan<Variant>(disc, row, l, il - 1, dy2);
    ShadeSpan<Variant>(disc, row, ir + 1, r, dy2);
    return;
  }
  const ShadeLanes<Variant> lanes(disc, dy2);
  const __m128d step = _mm_set_pd(-1.0, 1.0);
  __m128d column = _mm_set_pd(double(r), double(l));
  PixelWord* words = reinterpret_cast<PixelWord*>(row);
  for (int32_t i = 0; i < n; ++i, column = _mm_add_pd(column, step)) {
    PixelWord& left = words[l + i];
    PixelWord& right = words[r - i];
    const __m128i bytes =
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(left)), _mm_cvtsi32_si128(int32_t(right)));
    const __m128i shaded = lanes.Shade(bytes, column);
    left = uint32_t(_mm_cvtsi128_si32(shaded));
    right = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(shaded, 4)));
  }
}

// Pixels x0 to x1 of one row at full coverage, four at a time; a last group overlaps the
// one before it, which writes the same bytes again.
template <typename Variant>
inline void FillSpan(const Disc& disc, RGBQUAD* row, int32_t x0, int32_t x1) {
  const int32_t n = x1 - x0 + 1;
  if (n < 4) {
    PixelWord* words = reinterpret_cast<PixelWord*>(row);
    for (int32_t x = x0; x <= x1; ++x) words[x] = (words[x] & disc.keep) | disc.set;
    return;
  }
  const __m128i keep = _mm_set1_epi32(int32_t(disc.keep)), set = _mm_set1_epi32(int32_t(disc.set));
  auto group = [&](RGBQUAD* at) {
    __m128i* p = reinterpret_cast<__m128i*>(at);
    if constexpr (Variant::kCopyWhole) {
      _mm_storeu_si128(p, set);
    } else {
      _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(p), keep), set));
    }
  };
  RGBQUAD* at = row + x0;
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) group(at + i);
  if (i < n) group(at + n - 4);
}
