/*
 * Compares lists point by point, stopping at the first difference.
 */
#include "testing/same_points.h"

#include <cstring>

// Positions compare as bytes: 0.0 and -0.0 differ, identical NaNs match.
bool SamePoints(const TracePoint* a, const TracePoint* b, size_t n) {
  for (size_t k = 0; k < n; ++k)
    if (std::memcmp(&a[k].Position, &b[k].Position, sizeof(Vector3)) != 0 ||
        !(a[k].Colour == b[k].Colour))
      return false;
  return true;
}

bool SamePoints(const PointArray& a, const PointArray& b) {
  return a.size() == b.size() && SamePoints(a.data(), b.data(), a.size());
}
