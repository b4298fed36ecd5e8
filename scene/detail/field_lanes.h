#pragma once
// The body of the field kernel, written once over a lane type Ops and compiled for each
// path (field_kernel.cpp: scalar, SSE2, WebAssembly SIMD; field_kernel_avx2.cpp: AVX2).
//
// Ops has a vector V of kWidth doubles (1, 2 or 4) and a mask M, with
//   Splat, Load, Store                 one value in every lane, loads and stores
//   Add, Sub, Mul, Div, Sqrt           each rounded once, as IEEE 754 rounds it
//   Less, Equal, Or, Any, Select       comparisons, their union, whether one lane holds,
//                                      and the lane-wise choice Select(m, if_true, if_false)
//   AndBits, OrBits                    the bits of every lane with a 64-bit pattern
//   ShiftRight52, ShiftLeft52          the 64 bits of every lane, shifted
// Nothing here depends on kWidth but the count of vectors in a group of four charges, so
// every path does the same operations in the same order.

#include <cstddef>
#include <cstdint>

#include "base/records.h"
#include "scene/field_kernel.h"

namespace field_lanes {

// b^m for m >= 1: the square-and-multiply chain of m's bits from the lowest, the same
// chain in every lane.
template <class Ops>
typename Ops::V PowerOf(typename Ops::V b, int m) {
  typename Ops::V result = b;
  bool have = false;
  for (;;) {
    if (m & 1) {
      result = have ? Ops::Mul(result, b) : b;
      have = true;
    }
    m >>= 1;
    if (m == 0) return result;
    b = Ops::Mul(b, b);
  }
}

// Round to the nearest integer, halves to even, for |x| < 2^51: the sum with 1.5 x 2^52
// has no bits below the units.
template <class Ops>
typename Ops::V NearestWhole(typename Ops::V x) {
  const typename Ops::V magic = Ops::Splat(6755399441055744.0);
  return Ops::Sub(Ops::Add(x, magic), magic);
}

// 2^k for whole k in [-1022, 1023]: k + 1023 in the exponent's bits.
template <class Ops>
typename Ops::V TwoTo(typename Ops::V k) {
  return Ops::ShiftLeft52(Ops::Add(k, Ops::Splat(4503599627370496.0 + 1023)));
}

// (hi, lo) = a + b exactly (Knuth's two-sum).
template <class Ops>
void TwoSum(typename Ops::V a, typename Ops::V b, typename Ops::V& hi, typename Ops::V& lo) {
  hi = Ops::Add(a, b);
  const typename Ops::V bb = Ops::Sub(hi, a);
  lo = Ops::Add(Ops::Sub(a, Ops::Sub(hi, bb)), Ops::Sub(b, bb));
}

// a in two halves of 26 bits (Veltkamp's split), for |a| below 2^995.
template <class Ops>
void Split(typename Ops::V a, typename Ops::V& hi, typename Ops::V& lo) {
  const typename Ops::V c = Ops::Mul(Ops::Splat(134217729.0), a);  // 2^27 + 1
  hi = Ops::Sub(c, Ops::Sub(c, a));
  lo = Ops::Sub(a, hi);
}

// x^(-(power + 1) / 2) for x >= 0 and power > 0: exp(-(power + 1) / 2 log x) with log x
// and the product in double-double (power + 1 itself is not rounded).
//   log x = e log 2 + log m, m in [sqrt(1/2), sqrt(2)], log m = f - (f^2/2 - s (f^2/2 + R))
//   with f = m - 1, s = f / (2 + f) and R the series of log((1 + s) / (1 - s)) past 2s;
//   y = -(power + 1) / 2 log x, exp y = 2^n exp(r) with r = y - n log 2, |r| <= log(2) / 2, exp(r)
//   by its Taylor series to r^13.
// x = 0 gives infinity and x = infinity gives 0.
template <class Ops>
typename Ops::V InversePower(typename Ops::V x, double power) {
  using V = typename Ops::V;
  constexpr double kLn2Hi = 6.93147180369123816490e-01;  // 32 bits: e kLn2Hi is exact
  constexpr double kLn2Lo = 1.90821492927058770002e-10;
  const V one = Ops::Splat(1.0);

  // The place of x: its exponent e and its mantissa m.
  const typename Ops::M zero = Ops::Equal(x, Ops::Splat(0.0));
  const typename Ops::M infinite = Ops::Equal(x, Ops::Splat(__builtin_inf()));
  V v = Ops::Select(Ops::Or(zero, infinite), one, x);
  const typename Ops::M tiny = Ops::Less(v, Ops::Splat(0x1p-1022));
  v = Ops::Select(tiny, Ops::Mul(v, Ops::Splat(0x1p54)), v);
  const V exponent_bits = Ops::OrBits(Ops::ShiftRight52(v), 0x4330000000000000);  // 2^52 + e
  V e = Ops::Sub(exponent_bits, Ops::Splat(4503599627370496.0 + 1023));
  e = Ops::Select(tiny, Ops::Sub(e, Ops::Splat(54.0)), e);
  V m = Ops::OrBits(Ops::AndBits(v, 0x000fffffffffffff), 0x3ff0000000000000);  // [1, 2)
  const typename Ops::M high = Ops::Less(Ops::Splat(1.4142135623730951), m);
  m = Ops::Select(high, Ops::Mul(m, Ops::Splat(0.5)), m);
  e = Ops::Select(high, Ops::Add(e, one), e);

  // log m, and log x as th + tl.
  const V f = Ops::Sub(m, one);
  const V s = Ops::Div(f, Ops::Add(Ops::Splat(2.0), f));
  const V z = Ops::Mul(s, s);
  const V w = Ops::Mul(z, z);
  const V t1 = Ops::Mul(
      w, Ops::Add(Ops::Splat(3.999999999940941908e-01),
                  Ops::Mul(w, Ops::Add(Ops::Splat(2.222219843214978396e-01),
                                       Ops::Mul(w, Ops::Splat(1.531383769920937332e-01))))));
  const V t2 = Ops::Mul(
      z,
      Ops::Add(
          Ops::Splat(6.666666666666735130e-01),
          Ops::Mul(
              w,
              Ops::Add(Ops::Splat(2.857142874366239149e-01),
                       Ops::Mul(w, Ops::Add(Ops::Splat(1.818357216161805012e-01),
                                            Ops::Mul(w, Ops::Splat(1.479819860511658591e-01))))))));
  const V R = Ops::Add(t2, t1);
  const V hfsq = Ops::Mul(Ops::Splat(0.5), Ops::Mul(f, f));
  const V correction = Ops::Sub(hfsq, Ops::Mul(s, Ops::Add(hfsq, R)));  // f - log m
  V th, tl;
  TwoSum<Ops>(Ops::Mul(e, Ops::Splat(kLn2Hi)), f, th, tl);
  const V lo = Ops::Add(tl, Ops::Sub(Ops::Mul(e, Ops::Splat(kLn2Lo)), correction));

  // y = -(power + 1) / 2 log x = -(h log x + log x / 2) with h = power / 2, both exact
  // halves, as y + yl: the product with th exactly (Dekker), the rest rounded.
  const double h = power / 2;
  V hh, hl, bh, bl;
  Split<Ops>(Ops::Splat(h), hh, hl);
  Split<Ops>(th, bh, bl);
  const V ph = Ops::Mul(Ops::Splat(h), th);
  const V pe = Ops::Add(
      Ops::Add(Ops::Add(Ops::Sub(Ops::Mul(hh, bh), ph), Ops::Mul(hh, bl)), Ops::Mul(hl, bh)),
      Ops::Mul(hl, bl));
  V sh, sl;
  TwoSum<Ops>(ph, Ops::Mul(Ops::Splat(0.5), th), sh, sl);
  const V rest = Ops::Add(Ops::Add(sl, pe),
                          Ops::Add(Ops::Mul(Ops::Splat(h), lo), Ops::Mul(Ops::Splat(0.5), lo)));
  V y, yl;
  TwoSum<Ops>(Ops::Sub(Ops::Splat(0.0), sh), Ops::Sub(Ops::Splat(0.0), rest), y, yl);
  y = Ops::Select(zero, Ops::Splat(710.0), y);
  y = Ops::Select(infinite, Ops::Splat(-746.0), y);
  yl = Ops::Select(Ops::Or(zero, infinite), Ops::Splat(0.0), yl);

  // exp(y): past 709.8 it is infinity, below -745.2 it is 0.
  y = Ops::Select(Ops::Less(y, Ops::Splat(-746.0)), Ops::Splat(-746.0), y);
  y = Ops::Select(Ops::Less(Ops::Splat(710.0), y), Ops::Splat(710.0), y);
  const V n = NearestWhole<Ops>(Ops::Mul(y, Ops::Splat(1.44269504088896338700)));  // 1 / log 2
  const V r = Ops::Add(
      Ops::Sub(Ops::Sub(y, Ops::Mul(n, Ops::Splat(kLn2Hi))), Ops::Mul(n, Ops::Splat(kLn2Lo))), yl);
  constexpr double kInverseFactorial[] = {
      1.0 / 2,       1.0 / 6,        1.0 / 24,        1.0 / 120,
      1.0 / 720,     1.0 / 5040,     1.0 / 40320,     1.0 / 362880,
      1.0 / 3628800, 1.0 / 39916800, 1.0 / 479001600, 1.0 / 6227020800};  // 2! .. 13!
  V tail = Ops::Splat(kInverseFactorial[11]);
  for (int k = 10; k >= 0; --k)
    tail = Ops::Add(Ops::Splat(kInverseFactorial[k]), Ops::Mul(r, tail));
  const V expr = Ops::Add(one, Ops::Add(r, Ops::Mul(Ops::Mul(r, r), tail)));
  // 2^n in two factors, each a normal number, so that a result below the normal range is
  // rounded once, by the last multiplication.
  const V n1 = NearestWhole<Ops>(Ops::Mul(n, Ops::Splat(0.5)));
  return Ops::Mul(Ops::Mul(expr, TwoTo<Ops>(n1)), TwoTo<Ops>(Ops::Sub(n, n1)));
}

// The term's factor q / r^(power + 1) for the squared distance r2, by the power's class.
template <class Ops, PowerClass C>
typename Ops::V Factor(typename Ops::V q, typename Ops::V r2, const ChargeLanes& c) {
  using V = typename Ops::V;
  if constexpr (C == PowerClass::Two) {
    return Ops::Div(q, Ops::Mul(r2, Ops::Sqrt(r2)));
  } else if constexpr (C == PowerClass::Integer) {
    // r^whole: r2^(whole / 2), times sqrt(r2) when whole is odd.
    if (c.whole % 2 == 0) return Ops::Div(q, PowerOf<Ops>(r2, c.whole / 2));
    const V root = Ops::Sqrt(r2);
    if (c.whole == 1) return Ops::Div(q, root);
    return Ops::Div(q, Ops::Mul(PowerOf<Ops>(r2, c.whole / 2), root));
  } else if constexpr (C == PowerClass::HalfInteger) {
    // r^(whole + 1/2): r^whole times sqrt(r).
    const V r = Ops::Sqrt(r2);
    V whole = r;
    if (c.whole % 2 == 0)
      whole = PowerOf<Ops>(r2, c.whole / 2);
    else if (c.whole > 1)
      whole = Ops::Mul(PowerOf<Ops>(r2, c.whole / 2), r);
    return Ops::Div(q, Ops::Mul(whole, Ops::Sqrt(r)));
  } else {
    return Ops::Mul(q, InversePower<Ops>(r2, c.power));
  }
}

// The sum over the groups of four charges from lane begin to lane end (multiples of four);
// group g's charge 4g + i goes to partial sum i.
template <class Ops, PowerClass C>
Vector3 SumGroups(const ChargeLanes& c, size_t begin, size_t end, const Vector3& p,
                  double nearBelow, bool& near) {
  using V = typename Ops::V;
  constexpr int kParts = 4 / Ops::kWidth;
  const V px = Ops::Splat(p.x), py = Ops::Splat(p.y), pz = Ops::Splat(p.z);
  const V below = Ops::Splat(nearBelow);
  V sx[kParts], sy[kParts], sz[kParts];
  for (int j = 0; j < kParts; ++j) sx[j] = sy[j] = sz[j] = Ops::Splat(0.0);
  typename Ops::M close = Ops::Less(below, below);  // none
  for (size_t g = begin; g < end; g += 4) {
    for (int j = 0; j < kParts; ++j) {
      const size_t k = g + size_t(j) * Ops::kWidth;
      const V dx = Ops::Sub(px, Ops::Load(c.x.data() + k));
      const V dy = Ops::Sub(py, Ops::Load(c.y.data() + k));
      const V dz = Ops::Sub(pz, Ops::Load(c.z.data() + k));
      const V r2 = Ops::Add(Ops::Add(Ops::Mul(dx, dx), Ops::Mul(dy, dy)), Ops::Mul(dz, dz));
      close = Ops::Or(close, Ops::Less(r2, below));
      const V f = Factor<Ops, C>(Ops::Load(c.q.data() + k), r2, c);
      sx[j] = Ops::Add(sx[j], Ops::Mul(dx, f));
      sy[j] = Ops::Add(sy[j], Ops::Mul(dy, f));
      sz[j] = Ops::Add(sz[j], Ops::Mul(dz, f));
    }
  }
  near = Ops::Any(close);
  // The four partial sums of each coordinate, added as (0 + 1) + (2 + 3).
  double ax[4], ay[4], az[4];
  for (int j = 0; j < kParts; ++j) {
    Ops::Store(ax + j * Ops::kWidth, sx[j]);
    Ops::Store(ay + j * Ops::kWidth, sy[j]);
    Ops::Store(az + j * Ops::kWidth, sz[j]);
  }
  return {(ax[0] + ax[1]) + (ax[2] + ax[3]), (ay[0] + ay[1]) + (ay[2] + ay[3]),
          (az[0] + az[1]) + (az[2] + az[3])};
}

template <class Ops>
Vector3 SumChargeLaneRange(const ChargeLanes& c, size_t begin, size_t end, const Vector3& p,
                           double nearBelow, bool& near) {
  switch (c.powerClass) {
    case PowerClass::Two: return SumGroups<Ops, PowerClass::Two>(c, begin, end, p, nearBelow, near);
    case PowerClass::Integer:
      return SumGroups<Ops, PowerClass::Integer>(c, begin, end, p, nearBelow, near);
    case PowerClass::HalfInteger:
      return SumGroups<Ops, PowerClass::HalfInteger>(c, begin, end, p, nearBelow, near);
    case PowerClass::General:
      return SumGroups<Ops, PowerClass::General>(c, begin, end, p, nearBelow, near);
  }
  return {};
}

template <class Ops>
Vector3 SumChargeLanes(const ChargeLanes& c, const Vector3& p, double nearBelow, bool& near) {
  return SumChargeLaneRange<Ops>(c, 0, c.x.size(), p, nearBelow, near);
}

}  // namespace field_lanes
