// The SSE2 intrinsics that the renderer's two-lane kernel uses, in plain scalar code for
// the web build without WebAssembly SIMD. Each gives the bits that the x86 instruction
// gives: lanes in the same order, NaN and equal operands of max and min taken from the
// second operand, conversions rounding to nearest even (or truncating) with 0x80000000 for
// a result out of range, saturating packs. Only that build puts this folder on the
// include path; everywhere else <emmintrin.h> is the compiler's own.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Vector types of the compiler, so a[0] and a[1] index the two 64-bit lanes directly. Narrower
// integer lanes are reached through the structs below.
typedef double __m128d __attribute__((vector_size(16), aligned(16)));
typedef long long __m128i __attribute__((vector_size(16), aligned(16)));

namespace scalar_sse2 {

// Views of one register as 4, 8 or 16 lanes; v[0] is lane 0, the lowest bytes in memory.
struct I32x4 {
  int32_t v[4];
};
struct I16x8 {
  int16_t v[8];
};
struct U8x16 {
  uint8_t v[16];
};

// Copies the 16 bytes instead of casting a pointer, which would break the aliasing rules.
template <typename T>
inline T As(__m128i x) {
  T t;
  std::memcpy(&t, &x, 16);
  return t;
}
template <typename T>
inline __m128i From(const T& t) {
  __m128i x;
  std::memcpy(&x, &t, 16);
  return x;
}
inline __m128d Pd(double lane0, double lane1) {
  __m128d r = {lane0, lane1};
  return r;
}
// All ones or all zeros in a double's 64 bits, as SSE2 comparisons give them. The all-ones pattern
// is a NaN when read as a number, so it is meant for bit operations, not arithmetic.
inline double Mask(bool set) {
  const uint64_t bits = set ? ~uint64_t(0) : 0;
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}
inline uint64_t Bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}
inline double FromBits(uint64_t b) {
  double d;
  std::memcpy(&d, &b, 8);
  return d;
}
// A rounded or truncated value as a 32-bit integer, 0x80000000 out of range or for NaN.
inline int32_t ToInt32(double integral) {
  // Written as a negated range test so that NaN, which fails both comparisons, also returns here;
  // converting such values with a cast would be undefined. The test sees the rounded value:
  // 2147483647.4 becomes 2147483647 and fits, 2147483647.5 becomes 2147483648 and does not.
  if (!(integral >= -2147483648.0 && integral <= 2147483647.0)) return INT32_MIN;
  return int32_t(integral);
}
// Clamps instead of wrapping: 40000 gives 32767, where a plain cast would give -25536.
inline int16_t Saturate16(int32_t v) {
  return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}
// The input is signed: -5 gives 0 and 300 gives 255.
inline uint8_t SaturateU8(int16_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace scalar_sse2

// Doubles.
inline __m128d _mm_set1_pd(double a) { return scalar_sse2::Pd(a, a); }
// The arguments come high lane first, so _mm_set_pd(2, 1) puts 1 in lane 0.
inline __m128d _mm_set_pd(double hi, double lo) { return scalar_sse2::Pd(lo, hi); }
inline __m128d _mm_set_sd(double a) { return scalar_sse2::Pd(a, 0.0); }
inline __m128d _mm_setzero_pd() { return scalar_sse2::Pd(0.0, 0.0); }
inline double _mm_cvtsd_f64(__m128d a) { return a[0]; }
inline void _mm_store_pd(double* p, __m128d a) {
  p[0] = a[0];
  p[1] = a[1];
}

inline __m128d _mm_add_pd(__m128d a, __m128d b) {
  return scalar_sse2::Pd(a[0] + b[0], a[1] + b[1]);
}
inline __m128d _mm_sub_pd(__m128d a, __m128d b) {
  return scalar_sse2::Pd(a[0] - b[0], a[1] - b[1]);
}
inline __m128d _mm_mul_pd(__m128d a, __m128d b) {
  return scalar_sse2::Pd(a[0] * b[0], a[1] * b[1]);
}
inline __m128d _mm_sqrt_pd(__m128d a) { return scalar_sse2::Pd(std::sqrt(a[0]), std::sqrt(a[1])); }
// The _sd forms work on lane 0 and pass lane 1 of a through unchanged.
inline __m128d _mm_add_sd(__m128d a, __m128d b) { return scalar_sse2::Pd(a[0] + b[0], a[1]); }
inline __m128d _mm_sub_sd(__m128d a, __m128d b) { return scalar_sse2::Pd(a[0] - b[0], a[1]); }

// The strict comparison decides the special cases: max(NaN, 1) is 1 but max(1, NaN) is NaN, and
// equal zeros of different sign yield b's. std::max would return the first operand in these cases,
// so it cannot stand in here.
inline __m128d _mm_max_pd(__m128d a, __m128d b) {
  return scalar_sse2::Pd(a[0] > b[0] ? a[0] : b[0], a[1] > b[1] ? a[1] : b[1]);
}
inline __m128d _mm_min_pd(__m128d a, __m128d b) {
  return scalar_sse2::Pd(a[0] < b[0] ? a[0] : b[0], a[1] < b[1] ? a[1] : b[1]);
}
inline __m128d _mm_max_sd(__m128d a, __m128d b) {
  return scalar_sse2::Pd(a[0] > b[0] ? a[0] : b[0], a[1]);
}
inline __m128d _mm_min_sd(__m128d a, __m128d b) {
  return scalar_sse2::Pd(a[0] < b[0] ? a[0] : b[0], a[1]);
}

// Anded with a comparison mask, each lane is either kept bit for bit or becomes +0.0, which
// selects values without a branch.
inline __m128d _mm_and_pd(__m128d a, __m128d b) {
  using namespace scalar_sse2;
  return Pd(FromBits(Bits(a[0]) & Bits(b[0])), FromBits(Bits(a[1]) & Bits(b[1])));
}
inline __m128d _mm_cmpgt_pd(__m128d a, __m128d b) {
  return scalar_sse2::Pd(scalar_sse2::Mask(a[0] > b[0]), scalar_sse2::Mask(a[1] > b[1]));
}
inline __m128d _mm_cmplt_pd(__m128d a, __m128d b) {
  return scalar_sse2::Pd(scalar_sse2::Mask(a[0] < b[0]), scalar_sse2::Mask(a[1] < b[1]));
}
// Numeric, not bitwise, equality: -0.0 matches +0.0, and NaN matches nothing, itself included.
inline __m128d _mm_cmpeq_pd(__m128d a, __m128d b) {
  return scalar_sse2::Pd(scalar_sse2::Mask(a[0] == b[0]), scalar_sse2::Mask(a[1] == b[1]));
}
// Only lane 0 becomes a mask; lane 1 is still a's number and must not be used as one.
inline __m128d _mm_cmpgt_sd(__m128d a, __m128d b) {
  return scalar_sse2::Pd(scalar_sse2::Mask(a[0] > b[0]), a[1]);
}
inline __m128d _mm_cmplt_sd(__m128d a, __m128d b) {
  return scalar_sse2::Pd(scalar_sse2::Mask(a[0] < b[0]), a[1]);
}

// Conversions.
inline int32_t _mm_cvtsd_si32(__m128d a) { return scalar_sse2::ToInt32(std::nearbyint(a[0])); }
inline __m128i _mm_cvtpd_epi32(__m128d a) {
  using namespace scalar_sse2;
  return From(I32x4{{ToInt32(std::nearbyint(a[0])), ToInt32(std::nearbyint(a[1])), 0, 0}});
}
// Drops the fraction towards zero, so -2.7 gives -2.
inline __m128i _mm_cvttpd_epi32(__m128d a) {
  using namespace scalar_sse2;
  return From(I32x4{{ToInt32(std::trunc(a[0])), ToInt32(std::trunc(a[1])), 0, 0}});
}
// Reads only the lower two integers; each is exact as a double.
inline __m128d _mm_cvtepi32_pd(__m128i a) {
  const scalar_sse2::I32x4 i = scalar_sse2::As<scalar_sse2::I32x4>(a);
  return scalar_sse2::Pd(double(i.v[0]), double(i.v[1]));
}
// Reinterprets the bits without converting. A double's comparison mask thus covers two 32-bit
// lanes, 0 and 1 for the first double, 2 and 3 for the second.
inline __m128i _mm_castpd_si128(__m128d a) {
  __m128i r;
  std::memcpy(&r, &a, 16);
  return r;
}

// Integers.
inline __m128i _mm_setzero_si128() { return scalar_sse2::From(scalar_sse2::I32x4{{0, 0, 0, 0}}); }
inline __m128i _mm_set1_epi32(int32_t a) {
  return scalar_sse2::From(scalar_sse2::I32x4{{a, a, a, a}});
}
inline __m128i _mm_cvtsi32_si128(int32_t a) {
  return scalar_sse2::From(scalar_sse2::I32x4{{a, 0, 0, 0}});
}
inline int32_t _mm_cvtsi128_si32(__m128i a) { return scalar_sse2::As<scalar_sse2::I32x4>(a).v[0]; }
inline __m128i _mm_or_si128(__m128i a, __m128i b) { return a | b; }
inline __m128i _mm_and_si128(__m128i a, __m128i b) { return a & b; }
// It is the first operand that is inverted: bits of b survive where a is 0.
inline __m128i _mm_andnot_si128(__m128i a, __m128i b) { return ~a & b; }

// Whole-register byte shift towards lane 0, zeros shifted in.
#define _mm_srli_si128(a, n) scalar_sse2::ShiftBytesRight((a), (n))
namespace scalar_sse2 {
inline __m128i ShiftBytesRight(__m128i a, int n) {
  const U8x16 in = As<U8x16>(a);
  U8x16 out{};
  // With n = 4, byte 4 moves to byte 0 and the top four bytes stay zero; n of 16 or more leaves
  // the whole register zero.
  for (int k = 0; k + n < 16 && n < 16; ++k) out.v[k] = in.v[k + n];
  return From(out);
}
// Two bits of imm choose the source of each result lane, lowest bits for lane 0. For 0x4E the
// choices are 2, 3, 0, 1, which swaps the two halves.
inline __m128i ShuffleEpi32(__m128i a, int imm) {
  const I32x4 in = As<I32x4>(a);
  return From(
      I32x4{{in.v[imm & 3], in.v[(imm >> 2) & 3], in.v[(imm >> 4) & 3], in.v[(imm >> 6) & 3]}});
}
}  // namespace scalar_sse2
#define _mm_shuffle_epi32(a, imm) scalar_sse2::ShuffleEpi32((a), (imm))

// Interleaves the lower eight bytes, a's first. With b zero this widens unsigned bytes to 16 bits:
// 0x80 followed by 0x00 reads as 128.
inline __m128i _mm_unpacklo_epi8(__m128i a, __m128i b) {
  using namespace scalar_sse2;
  const U8x16 x = As<U8x16>(a), y = As<U8x16>(b);
  U8x16 r;
  for (int k = 0; k < 8; ++k) {
    r.v[2 * k] = x.v[k];
    r.v[2 * k + 1] = y.v[k];
  }
  return From(r);
}
// a supplies the low half of each 32-bit lane and b the high half, from the lower four words.
inline __m128i _mm_unpacklo_epi16(__m128i a, __m128i b) {
  using namespace scalar_sse2;
  const I16x8 x = As<I16x8>(a), y = As<I16x8>(b);
  I16x8 r;
  for (int k = 0; k < 4; ++k) {
    r.v[2 * k] = x.v[k];
    r.v[2 * k + 1] = y.v[k];
  }
  return From(r);
}
// The same pairing for the upper four words, so the two calls together cover all eight.
inline __m128i _mm_unpackhi_epi16(__m128i a, __m128i b) {
  using namespace scalar_sse2;
  const I16x8 x = As<I16x8>(a), y = As<I16x8>(b);
  I16x8 r;
  for (int k = 0; k < 4; ++k) {
    r.v[2 * k] = x.v[4 + k];
    r.v[2 * k + 1] = y.v[4 + k];
  }
  return From(r);
}
// Gives a0, b0, a1, b1; the unpackhi form gives a2, b2, a3, b3.
inline __m128i _mm_unpacklo_epi32(__m128i a, __m128i b) {
  using namespace scalar_sse2;
  const I32x4 x = As<I32x4>(a), y = As<I32x4>(b);
  return From(I32x4{{x.v[0], y.v[0], x.v[1], y.v[1]}});
}
inline __m128i _mm_unpackhi_epi32(__m128i a, __m128i b) {
  using namespace scalar_sse2;
  const I32x4 x = As<I32x4>(a), y = As<I32x4>(b);
  return From(I32x4{{x.v[2], y.v[2], x.v[3], y.v[3]}});
}
inline __m128i _mm_unpacklo_epi64(__m128i a, __m128i b) {
  __m128i r = {a[0], b[0]};
  return r;
}
inline __m128i _mm_unpackhi_epi64(__m128i a, __m128i b) {
  __m128i r = {a[1], b[1]};
  return r;
}
// a fills the lower four results and b the upper four, each clamped: 70000 becomes 32767.
inline __m128i _mm_packs_epi32(__m128i a, __m128i b) {
  using namespace scalar_sse2;
  const I32x4 x = As<I32x4>(a), y = As<I32x4>(b);
  I16x8 r;
  for (int k = 0; k < 4; ++k) {
    r.v[k] = Saturate16(x.v[k]);
    r.v[4 + k] = Saturate16(y.v[k]);
  }
  return From(r);
}
// The words are taken as signed, so 0xFFFF counts as -1 and becomes 0, not 255.
inline __m128i _mm_packus_epi16(__m128i a, __m128i b) {
  using namespace scalar_sse2;
  const I16x8 x = As<I16x8>(a), y = As<I16x8>(b);
  U8x16 r;
  for (int k = 0; k < 8; ++k) {
    r.v[k] = SaturateU8(x.v[k]);
    r.v[8 + k] = SaturateU8(y.v[k]);
  }
  return From(r);
}

// Memory.
inline __m128i _mm_loadu_si128(const __m128i* p) {
  __m128i r;
  std::memcpy(&r, p, 16);
  return r;
}
// Reads just 8 bytes, so it can be used at the end of a buffer; the upper half stays zero.
inline __m128i _mm_loadl_epi64(const __m128i* p) {
  __m128i r = {0, 0};
  std::memcpy(&r, p, 8);
  return r;
}
inline void _mm_storeu_si128(__m128i* p, __m128i a) { std::memcpy(p, &a, 16); }
// Same copy as the unaligned store, but on x86 this one requires a 16-byte aligned address, so
// shared callers have to keep that alignment.
inline void _mm_store_si128(__m128i* p, __m128i a) { std::memcpy(p, &a, 16); }
// Writes the lower 8 bytes only and leaves the memory after them untouched.
inline void _mm_storel_epi64(__m128i* p, __m128i a) { std::memcpy(p, &a, 8); }
