/*
 * Sums the field of many charges at a point on the widest vector path the processor offers.
 * MakeChargeLanes lays the charges out in padded groups of four, and the field calls all lead to
 * KernelFieldRangeOn, which runs the shared lane templates over one of the Ops types below or
 * hands over to the AVX2 function. The path is one choice for the whole process, made at first use
 * and changed by SetFieldKernel. A charge nearer than the threshold is only reported through near;
 * its term stays in the sum, so a caller that wants it left out must sum again without it.
 */
#include "scene/field_kernel.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "scene/detail/field_lanes.h"

// The AVX2 path (field_kernel_avx2.cpp), called only where the processor has AVX2.
Vector3 KernelFieldAvx2(const ChargeLanes& charges, size_t begin, size_t end, const Vector3& p,
                        double nearBelow, bool& near);

namespace {

// The bits of a double and back (std::bit_cast, which the browser build's library lacks).
uint64_t BitsOf(double v) {
  // The bytes are copied because reading a double through an integer pointer would break the
  // language's aliasing rules.
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}
double FromBits(uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// One double a lane.
struct ScalarOps {
  using V = double;
  using M = bool;
  // With width 1, SumGroups keeps four separate partial sums, one for each place in a group, just
  // as the wider paths keep them in their lanes.
  static constexpr int kWidth = 1;
  static V Splat(double v) { return v; }
  static V Load(const double* p) { return *p; }
  static void Store(double* p, V v) { *p = v; }
  static V Add(V a, V b) { return a + b; }
  static V Sub(V a, V b) { return a - b; }
  static V Mul(V a, V b) { return a * b; }
  static V Div(V a, V b) { return a / b; }
  static V Sqrt(V a) { return std::sqrt(a); }
  static M Less(V a, V b) { return a < b; }
  static M Equal(V a, V b) { return a == b; }
  static M Or(M a, M b) { return a || b; }
  static bool Any(M m) { return m; }
  static V Select(M m, V a, V b) { return m ? a : b; }
  static V AndBits(V a, uint64_t bits) { return FromBits(BitsOf(a) & bits); }
  static V OrBits(V a, uint64_t bits) { return FromBits(BitsOf(a) | bits); }
  // The result is an integer's bits held in a double, not a number to compute with. For 8.0 the
  // shift leaves 1026; InversePower ORs in the pattern of 2^52 and subtracts 2^52 + 1023 to get
  // the exponent 3.
  static V ShiftRight52(V a) { return FromBits(BitsOf(a) >> 52); }
  // Bits above the lowest 12 fall off the top. TwoTo relies on this: for k = 3 the low bits hold
  // 1026, which lands in the exponent field and reads as 8.0.
  static V ShiftLeft52(V a) { return FromBits(BitsOf(a) << 52); }
};

#if defined(__x86_64__)
// Two doubles a lane, in the SSE2 registers every x86-64 processor has.
struct Sse2Ops {
  using V = __m128d;
  using M = __m128d;
  static constexpr int kWidth = 2;
  static V Splat(double v) { return _mm_set1_pd(v); }
  static V Load(const double* p) { return _mm_loadu_pd(p); }
  // The unaligned store is needed because SumGroups writes into plain arrays of double, which
  // promise no 16-byte alignment.
  static void Store(double* p, V v) { _mm_storeu_pd(p, v); }
  static V Add(V a, V b) { return _mm_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V Div(V a, V b) { return _mm_div_pd(a, b); }
  static V Sqrt(V a) { return _mm_sqrt_pd(a); }
  // Each lane of a mask is all ones or all zeros, and a comparison with NaN gives zeros. Any and
  // Select depend on that form.
  static M Less(V a, V b) { return _mm_cmplt_pd(a, b); }
  static M Equal(V a, V b) { return _mm_cmpeq_pd(a, b); }
  static M Or(M a, M b) { return _mm_or_pd(a, b); }
  static bool Any(M m) { return _mm_movemask_pd(m) != 0; }
  // SSE2 has no blend instruction, so the choice is put together from the mask and its complement.
  static V Select(M m, V a, V b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); }
  static V AndBits(V a, uint64_t bits) {
    return _mm_and_pd(a, _mm_castsi128_pd(_mm_set1_epi64x(int64_t(bits))));
  }
  static V OrBits(V a, uint64_t bits) {
    return _mm_or_pd(a, _mm_castsi128_pd(_mm_set1_epi64x(int64_t(bits))));
  }
  // A logical shift, which fills with zeros.
  static V ShiftRight52(V a) { return _mm_castsi128_pd(_mm_srli_epi64(_mm_castpd_si128(a), 52)); }
  static V ShiftLeft52(V a) { return _mm_castsi128_pd(_mm_slli_epi64(_mm_castpd_si128(a), 52)); }
};
#endif

#if defined(__wasm_simd128__)
// Two doubles a lane, in WebAssembly's 128-bit SIMD.
struct Wasm128Ops {
  using V = v128_t;
  using M = v128_t;
  static constexpr int kWidth = 2;
  static V Splat(double v) { return wasm_f64x2_splat(v); }
  static V Load(const double* p) { return wasm_v128_load(p); }
  static void Store(double* p, V v) { wasm_v128_store(p, v); }
  static V Add(V a, V b) { return wasm_f64x2_add(a, b); }
  static V Sub(V a, V b) { return wasm_f64x2_sub(a, b); }
  static V Mul(V a, V b) { return wasm_f64x2_mul(a, b); }
  static V Div(V a, V b) { return wasm_f64x2_div(a, b); }
  static V Sqrt(V a) { return wasm_f64x2_sqrt(a); }
  static M Less(V a, V b) { return wasm_f64x2_lt(a, b); }
  static M Equal(V a, V b) { return wasm_f64x2_eq(a, b); }
  static M Or(M a, M b) { return wasm_v128_or(a, b); }
  static bool Any(M m) { return wasm_v128_any_true(m); }
  // The mask comes last in this intrinsic, though it comes first in Select.
  static V Select(M m, V a, V b) { return wasm_v128_bitselect(a, b, m); }
  static V AndBits(V a, uint64_t bits) { return wasm_v128_and(a, wasm_u64x2_splat(bits)); }
  static V OrBits(V a, uint64_t bits) { return wasm_v128_or(a, wasm_u64x2_splat(bits)); }
  // The unsigned shift fills with zeros; a signed one would smear the top bit over the exponent.
  static V ShiftRight52(V a) { return wasm_u64x2_shr(a, 52); }
  static V ShiftLeft52(V a) { return wasm_i64x2_shl(a, 52); }
};
#endif

bool HasAvx2() {
#if !defined(__x86_64__)
  return false;  // the four-lane path is built for x86-64 alone
#else
  static const bool has = [] {
    // Fills in the processor data that the next call reads, in case a static initialiser gets here
    // before the runtime has done so.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#endif
}

FieldKernelPath WidestPath() {
  if (HasAvx2()) return FieldKernelPath::Avx2;
#if defined(__x86_64__)
  return FieldKernelPath::Sse2;
#elif defined(__wasm_simd128__)
  return FieldKernelPath::Wasm128;
#else
  return FieldKernelPath::Scalar;
#endif
}

// The path chosen once: the widest, unless the environment asks for a narrower one.
std::atomic<FieldKernelPath>& PathChoice() {
  // The environment is read once, at first use; later changes to it have no effect. An unknown
  // name, or a path this build lacks, falls through to the widest.
  static std::atomic<FieldKernelPath> choice = [] {
    const char* forced = std::getenv("FIELDLINES_FIELD_KERNEL");
    if (forced != nullptr && std::strcmp(forced, "scalar") == 0) return FieldKernelPath::Scalar;
    if (forced != nullptr && std::strcmp(forced, "sse2") == 0 &&
        FieldKernelAvailable(FieldKernelPath::Sse2))
      return FieldKernelPath::Sse2;
    return WidestPath();
  }();
  return choice;
}

// A padding charge's place: its squared distance overflows to infinity from any point of
// a scene, so its term is 0 x (something finite).
constexpr double kFarAway = 1e300;

}  // namespace

// The order of the tests matters: 2 is also an integer, and every integer also passes the
// half-integer test. So 3 is Integer, 2.5 HalfInteger and 2.3 General.
PowerClass PowerClassOf(double power) {
  if (power == 2) return PowerClass::Two;
  if (power == std::floor(power)) return PowerClass::Integer;
  if (2 * power == std::floor(2 * power)) return PowerClass::HalfInteger;
  return PowerClass::General;
}

ChargeLanes MakeChargeLanes(const Vector3* at, const double* q, size_t n, double power) {
  ChargeLanes c;
  // Rounds up to a multiple of four: 5 charges take 8 lanes, 8 take 8 and none take none.
  const size_t lanes = (n + 3) / 4 * 4;
  // Every lane starts as padding and the loop overwrites the first n. An infinite squared distance
  // is never below a finite threshold, so padding cannot set near either.
  c.x.assign(lanes, kFarAway);
  c.y.assign(lanes, kFarAway);
  c.z.assign(lanes, kFarAway);
  c.q.assign(lanes, 0.0);
  for (size_t k = 0; k < n; ++k) {
    c.x[k] = at[k].x;
    c.y[k] = at[k].y;
    c.z[k] = at[k].z;
    c.q[k] = q[k];
  }
  c.n = n;
  c.power = power;
  c.powerClass = PowerClassOf(power);
  // The whole part of the exponent of r in the divisor: power 3 gives 4, and power 2.5 gives 3,
  // with Factor supplying the remaining square root of r.
  c.whole = int(std::floor(power + 1));
  return c;
}

// Relaxed order is enough, as no other data is published along with the choice.
FieldKernelPath ActiveFieldKernel() { return PathChoice().load(std::memory_order_relaxed); }

// PathChoice calls this while its own static is being initialised, so it must not ask for the
// active path: that would re-enter the initialisation.
bool FieldKernelAvailable(FieldKernelPath path) {
  switch (path) {
#if defined(__x86_64__)
    case FieldKernelPath::Scalar:
    case FieldKernelPath::Sse2: return true;
#else
    case FieldKernelPath::Scalar: return true;
    case FieldKernelPath::Sse2: return false;
#endif
    case FieldKernelPath::Avx2: return HasAvx2();
#if defined(__wasm_simd128__)
    case FieldKernelPath::Wasm128: return true;
#else
    case FieldKernelPath::Wasm128: return false;
#endif
  }
  return false;
}

// An unavailable path is refused and the choice left as it was. A sum already running finishes on
// the path it read at its start.
bool SetFieldKernel(FieldKernelPath path) {
  if (!FieldKernelAvailable(path)) return false;
  PathChoice().store(path, std::memory_order_relaxed);
  return true;
}

// Lets the kernel compare squares without a root for each charge: r2 is below the result exactly
// when its rounded root is below skip.
double NearSquare(double skip) {
  // Zero, negative and NaN distances give 0, and no squared distance is below 0, so nothing counts
  // as near.
  if (!(skip > 0)) return 0;
  // sqrt is monotonic: step from skip^2 to the least square whose root reaches skip.
  double t = skip * skip;
  while (t > 0 && std::sqrt(t) >= skip) t = std::nextafter(t, 0.0);
  while (std::sqrt(t) < skip) t = std::nextafter(t, __builtin_inf());
  // The first loop stops one double too low and the second climbs back. For skip = 1 it goes down
  // to the double just under 1, whose root rounds below 1, then up to 1 again.
  return t;
}

// begin and end must be multiples of four, since whole groups are loaded. Adding the sums of two
// ranges can differ in the last bits from one sum over both, because the partial sums are joined
// per call.
Vector3 KernelFieldRangeOn(FieldKernelPath path, const ChargeLanes& charges, size_t begin,
                           size_t end, const Vector3& p, double nearBelow, bool& near) {
  switch (path) {
    case FieldKernelPath::Scalar:
      return field_lanes::SumChargeLaneRange<ScalarOps>(charges, begin, end, p, nearBelow, near);
    case FieldKernelPath::Sse2:
#if defined(__x86_64__)
      return field_lanes::SumChargeLaneRange<Sse2Ops>(charges, begin, end, p, nearBelow, near);
#else
      break;
#endif
    case FieldKernelPath::Avx2:
#if defined(__x86_64__)
      // Nothing here checks the processor, so the caller must know that AVX2 is available.
      return KernelFieldAvx2(charges, begin, end, p, nearBelow, near);
#else
      break;
#endif
    case FieldKernelPath::Wasm128:
#if defined(__wasm_simd128__)
      return field_lanes::SumChargeLaneRange<Wasm128Ops>(charges, begin, end, p, nearBelow, near);
#else
      break;
#endif
  }
  // Paths not built for this platform break out of the switch and end up on the scalar sum.
  return field_lanes::SumChargeLaneRange<ScalarOps>(charges, begin, end, p, nearBelow, near);
}

Vector3 KernelFieldOn(FieldKernelPath path, const ChargeLanes& charges, const Vector3& p,
                      double nearBelow, bool& near) {
  // The end is the padded length, not charges.n, which need not be a multiple of four.
  return KernelFieldRangeOn(path, charges, 0, charges.x.size(), p, nearBelow, near);
}

Vector3 KernelFieldRange(const ChargeLanes& charges, size_t begin, size_t end, const Vector3& p,
                         double nearBelow, bool& near) {
  return KernelFieldRangeOn(ActiveFieldKernel(), charges, begin, end, p, nearBelow, near);
}

// The scalar factor for a unit charge, from the same templates as the sums: power 2 and r2 = 4
// give 1 / (4 x 2) = 0.125.
double KernelFactor(const ChargeLanes& charges, double r2) {
  switch (charges.powerClass) {
    case PowerClass::Two: return field_lanes::Factor<ScalarOps, PowerClass::Two>(1.0, r2, charges);
    case PowerClass::Integer:
      return field_lanes::Factor<ScalarOps, PowerClass::Integer>(1.0, r2, charges);
    case PowerClass::HalfInteger:
      return field_lanes::Factor<ScalarOps, PowerClass::HalfInteger>(1.0, r2, charges);
    case PowerClass::General:
      return field_lanes::Factor<ScalarOps, PowerClass::General>(1.0, r2, charges);
  }
  return 0;
}

Vector3 KernelField(const ChargeLanes& charges, const Vector3& p, double nearBelow, bool& near) {
  return KernelFieldOn(ActiveFieldKernel(), charges, p, nearBelow, near);
}

Vector3 KernelField(const ChargeLanes& charges, const Vector3& p) {
  bool near = false;
  // A threshold of 0 matches no charge, so near stays false and can be ignored.
  return KernelFieldOn(ActiveFieldKernel(), charges, p, 0, near);
}
