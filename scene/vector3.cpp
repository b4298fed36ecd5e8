/*
 * Scales by dividing each component by a length computed before any of them changes.
 */
#include "scene/vector3.h"

#include <cmath>

double VecNormalize(Vector3& v) {
  const double L = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (L == 1.0 || !(L > 0.0)) return L;
  v.x = v.x / L;
  v.y = v.y / L;
  v.z = v.z / L;
  return L;
}
