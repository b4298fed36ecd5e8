#pragma once
// The field of many point charges at one position, summed over the charges in lanes: the
// positions and strengths by coordinate, four charges to a group, the group's four partial
// sums kept apart and added as (0 + 1) + (2 + 3) at the end. Every lane width (one, two or
// four doubles) runs the same operations in the same order, so the scalar, SSE2, AVX2 and
// WebAssembly SIMD paths give the same bits.
//
// The power's denominator |d|^(power + 1) is taken by class:
//   power 2             r2 sqrt(r2)
//   integer power       powers of r2 by multiplication, times sqrt(r2) for an even power
//   half-integer power  powers of r = sqrt(r2) by multiplication, times sqrt(r)
//   any other power     exp(-(power + 1) / 2 log r2) in double-double arithmetic,
//                       within kGeneralPowerUlps of the true value
// Only additions, subtractions, multiplications, divisions and square roots enter the sum,
// each rounded once as IEEE 754 rounds it (no fused multiply-add), so the sum is the same on
// every machine and in the browser. The order differs from SumField's (which runs charge by
// charge), so the last bits differ from it: the viewers' arithmetic stays with SumField.

#include <cstddef>
#include <vector>

#include "base/records.h"

enum class PowerClass { Two, Integer, HalfInteger, General };

PowerClass PowerClassOf(double power);

// The relative error of exp(-(power + 1) / 2 log r2) for the general class, in units of the
// last place, beyond the rounding of r2 itself.
inline constexpr double kGeneralPowerUlps = 4;

// The charges by coordinate, padded to a multiple of four with charges of strength 0 so
// far away that their terms are zeros.
struct ChargeLanes {
  std::vector<double> x, y, z, q;
  size_t n = 0;      // the charges, without the padding
  double power = 2;  // the field falls off as 1 / distance^power
  PowerClass powerClass = PowerClass::Two;
  int whole = 0;  // integer and half-integer classes: the whole part of power + 1
};

ChargeLanes MakeChargeLanes(const Vector3* at, const double* q, size_t n, double power);

// The paths of the kernel. Scalar runs everywhere; SSE2 on x86-64; AVX2 where the processor
// has it; Wasm128 in a WebAssembly module built with SIMD.
enum class FieldKernelPath { Scalar, Sse2, Avx2, Wasm128 };

// The path KernelField takes: the widest one available, unless the environment variable
// FIELDLINES_FIELD_KERNEL names another ("scalar", "sse2").
FieldKernelPath ActiveFieldKernel();
bool FieldKernelAvailable(FieldKernelPath path);
// Makes path the one used from now on (tests and benchmarks compare them); false, and
// nothing changed, where this build or processor cannot run it.
bool SetFieldKernel(FieldKernelPath path);

// The smallest square whose square root is at least skip: sqrt(r2) < skip exactly when
// r2 < NearSquare(skip).
double NearSquare(double skip);

// The field of the charges at p. near is set when some charge lies nearer than the skip
// whose NearSquare is nearBelow (its term is summed all the same); nearBelow 0 finds none.
Vector3 KernelField(const ChargeLanes& charges, const Vector3& p, double nearBelow, bool& near);
Vector3 KernelField(const ChargeLanes& charges, const Vector3& p);

// The same on a given path, which must be available.
Vector3 KernelFieldOn(FieldKernelPath path, const ChargeLanes& charges, const Vector3& p,
                      double nearBelow, bool& near);

// 1 / r^(power + 1) for the squared distance r2, as the kernel's terms take it (the power
// and its class from charges).
double KernelFactor(const ChargeLanes& charges, double r2);

// The sum over the lanes from begin to end alone (multiples of four), in the same order: the
// whole range [0, x.size()) gives KernelField's bits.
Vector3 KernelFieldRange(const ChargeLanes& charges, size_t begin, size_t end, const Vector3& p,
                         double nearBelow, bool& near);
Vector3 KernelFieldRangeOn(FieldKernelPath path, const ChargeLanes& charges, size_t begin,
                           size_t end, const Vector3& p, double nearBelow, bool& near);
