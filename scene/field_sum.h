#pragma once
// The field of point charges at one position, summed charge by charge in file order:
// q_k (p - at_k) / |p - at_k|^(power + 1). One implementation for the viewers' tracer, the
// fourth-order tracer and the field strength of a scene's points.

#include <cmath>
#include <cstddef>
#include <vector>

#include "base/records.h"

// The field at (x, y, z) of the n charges at at[k] with strengths q[k]. A charge nearer
// than skip is left out of the sum and reported to near(k); skip 0 leaves none out.
template <typename Near>
inline Vector3 SumField(const Vector3* at, const double* q, size_t n, double p, double x, double y,
                        double z, double skip, Near&& near) {
  double fx = 0, fy = 0, fz = 0;
  for (size_t k = 0; k < n; ++k) {
    const double dx = x - at[k].x;
    const double dy = y - at[k].y;
    const double dz = z - at[k].z;
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (r < skip) {
      near(k, r);
      continue;
    }
    const double f = q[k] / std::pow(r, p + 1);
    fx = fx + dx * f;
    fy = fy + dy * f;
    fz = fz + dz * f;
  }
  return {fx, fy, fz};
}

// The squared length of a field, as the tracers compute it.
inline double FieldSquare(const Vector3& f) { return f.x * f.x + f.y * f.y + f.z * f.z; }

// Copies of the charges' places and strengths, taken once, for the field sums of a walk or a
// probe: up to Inline charges live in the object itself, more take one allocation for the
// places and one for the strengths.
template <size_t Inline>
class ChargeCopies {
 public:
  explicit ChargeCopies(const ChargeArray& charges) : n(charges.size()) {
    if (n > Inline) {
      at_heap_.resize(n);
      q_heap_.resize(n);
      at = at_heap_.data();
      q = q_heap_.data();
    }
    for (size_t k = 0; k < n; ++k) {
      at[k] = charges[k].Position;
      q[k] = charges[k].Charge;
    }
  }
  ChargeCopies(const ChargeCopies&) = delete;
  ChargeCopies& operator=(const ChargeCopies&) = delete;

  const size_t n;
  Vector3* at = at_inline_;
  double* q = q_inline_;

 private:
  Vector3 at_inline_[Inline];
  double q_inline_[Inline];
  std::vector<Vector3> at_heap_;
  std::vector<double> q_heap_;
};
