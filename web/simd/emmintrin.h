// Emscripten's SSE2 header, with faster forms of what the renderer runs in its inner loops:
// the three conversions of double to int32, which the header makes through a call of lrint
// per lane, as rounding to nearest even (f64x2.nearest) or truncation, a saturating
// conversion, and 0x80000000 where the x86 instruction gives it (a value out of the int32
// range, or NaN); the minima and maxima, which it makes of a comparison and a select, as
// one instruction. The bits are those of the x86 instructions for every input. Only the
// SIMD build of the page puts this folder on the include path.
#pragma once

#include_next <emmintrin.h>

#include <stdint.h>
#include <wasm_simd128.h>

// The converted low two lanes where the integral values lie in the int32 range, else
// 0x80000000; the high two lanes 0.
static __inline__ __m128i __attribute__((__always_inline__, __nodebug__))
FieldlinesIntegralToEpi32(v128_t integral) {
  const v128_t in_range = wasm_v128_and(wasm_f64x2_ge(integral, wasm_f64x2_splat(-2147483648.0)),
                                        wasm_f64x2_le(integral, wasm_f64x2_splat(2147483647.0)));
  const v128_t lanes = wasm_i32x4_shuffle(in_range, wasm_i32x4_splat(0), 0, 2, 4, 4);
  const v128_t converted = wasm_i32x4_trunc_sat_f64x2_zero(integral);
  const v128_t invalid = wasm_i32x4_make(INT32_MIN, INT32_MIN, 0, 0);
  return (__m128i)wasm_v128_bitselect(converted, invalid, lanes);
}

static __inline__ __m128i __attribute__((__always_inline__, __nodebug__))
FieldlinesCvtpdEpi32(__m128d a) {
  return FieldlinesIntegralToEpi32(wasm_f64x2_nearest((v128_t)a));
}

static __inline__ __m128i __attribute__((__always_inline__, __nodebug__))
FieldlinesCvttpdEpi32(__m128d a) {
  return FieldlinesIntegralToEpi32(wasm_f64x2_trunc((v128_t)a));
}

static __inline__ int __attribute__((__always_inline__, __nodebug__))
FieldlinesCvtsdSi32(__m128d a) {
  return wasm_i32x4_extract_lane(FieldlinesCvtpdEpi32(a), 0);
}

// x86's minpd and maxpd take the second operand unless the first is less (greater): on an
// equal pair (+0 and -0) and where one is NaN. f64x2.pmin and pmax with the operands
// swapped give exactly that, in one instruction each.
static __inline__ __m128d __attribute__((__always_inline__, __nodebug__))
FieldlinesMinPd(__m128d a, __m128d b) {
  return (__m128d)wasm_f64x2_pmin((v128_t)b, (v128_t)a);
}

static __inline__ __m128d __attribute__((__always_inline__, __nodebug__))
FieldlinesMaxPd(__m128d a, __m128d b) {
  return (__m128d)wasm_f64x2_pmax((v128_t)b, (v128_t)a);
}

static __inline__ __m128d __attribute__((__always_inline__, __nodebug__))
FieldlinesMinSd(__m128d a, __m128d b) {
  return _mm_move_sd(a, FieldlinesMinPd(a, b));
}

static __inline__ __m128d __attribute__((__always_inline__, __nodebug__))
FieldlinesMaxSd(__m128d a, __m128d b) {
  return _mm_move_sd(a, FieldlinesMaxPd(a, b));
}

#undef _mm_min_pd
#undef _mm_max_pd
#undef _mm_min_sd
#undef _mm_max_sd
#define _mm_min_pd(a, b) FieldlinesMinPd(a, b)
#define _mm_max_pd(a, b) FieldlinesMaxPd(a, b)
#define _mm_min_sd(a, b) FieldlinesMinSd(a, b)
#define _mm_max_sd(a, b) FieldlinesMaxSd(a, b)
#undef _mm_cvtpd_epi32
#undef _mm_cvttpd_epi32
#undef _mm_cvtsd_si32
#define _mm_cvtpd_epi32(a) FieldlinesCvtpdEpi32(a)
#define _mm_cvttpd_epi32(a) FieldlinesCvttpdEpi32(a)
#define _mm_cvtsd_si32(a) FieldlinesCvtsdSi32(a)
