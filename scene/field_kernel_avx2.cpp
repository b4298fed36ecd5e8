// The field kernel's four-lane AVX2 path. Everything defined here is compiled for AVX2 (and
// nothing more: no fused multiply-add); the dispatch calls in only after the processor was
// found to have it.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "base/records.h"
#include "scene/field_kernel.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "scene/detail/field_lanes.h"

namespace {

// Gives the shared lane summation its four-double arithmetic, so that one template serves this
// width as it does the others. The struct holds no state: comparisons yield masks of all-ones or
// all-zero lanes, which Or, Any and Select consume. KernelFieldAvx2 instantiates the template with
// it.
struct Avx2Ops {
  using V = __m256d;
  using M = __m256d;
  static constexpr int kWidth = 4;
  static V Splat(double v) { return _mm256_set1_pd(v); }
  // Unaligned, since a vector of doubles does not promise the 32-byte alignment an aligned load
  // would fault without.
  static V Load(const double* p) { return _mm256_loadu_pd(p); }
  static void Store(double* p, V v) { _mm256_storeu_pd(p, v); }
  static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V Div(V a, V b) { return _mm256_div_pd(a, b); }
  static V Sqrt(V a) { return _mm256_sqrt_pd(a); }
  // Ordered and quiet: a NaN lane compares false, as with the scalar <.
  static M Less(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static M Equal(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  static M Or(M a, M b) { return _mm256_or_pd(a, b); }
  static bool Any(M m) { return _mm256_movemask_pd(m) != 0; }
  // The blend takes its second operand where the mask is set, hence b before a for m ? a : b.
  static V Select(M m, V a, V b) { return _mm256_blendv_pd(b, a, m); }
  static V AndBits(V a, uint64_t bits) {
    return _mm256_and_pd(a, _mm256_castsi256_pd(_mm256_set1_epi64x(int64_t(bits))));
  }
  static V OrBits(V a, uint64_t bits) {
    return _mm256_or_pd(a, _mm256_castsi256_pd(_mm256_set1_epi64x(int64_t(bits))));
  }
  // Leaves sign and biased exponent as an integer: 8.0 gives 1026.
  static V ShiftRight52(V a) {
    return _mm256_castsi256_pd(_mm256_srli_epi64(_mm256_castpd_si256(a), 52));
  }
  // The way back: integer 1023 becomes the bits of 1.0.
  static V ShiftLeft52(V a) {
    return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(a), 52));
  }
};

}  // namespace

Vector3 KernelFieldAvx2(const ChargeLanes& charges, size_t begin, size_t end, const Vector3& p,
                        double nearBelow, bool& near) {
  return field_lanes::SumChargeLaneRange<Avx2Ops>(charges, begin, end, p, nearBelow, near);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
