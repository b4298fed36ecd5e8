#pragma once
// Whether two point lists are the same bit for bit: every coordinate and colour byte.

#include <cstddef>
#include <cstring>

#include "scene/records.h"

inline bool SamePoints(const TracePoint* a, const TracePoint* b, size_t n) {
  for (size_t k = 0; k < n; ++k)
    if (std::memcmp(&a[k].Position, &b[k].Position, sizeof(Vector3)) != 0 ||
        !(a[k].Colour == b[k].Colour))
      return false;
  return true;
}

inline bool SamePoints(const PointArray& a, const PointArray& b) {
  return a.size() == b.size() && SamePoints(a.data(), b.data(), a.size());
}
