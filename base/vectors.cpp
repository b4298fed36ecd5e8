/*
 * Builds projection, component removal and rotation on normalise, dot and cross; VecProject
 * normalises a copy of its direction, so a zero one stays zero and yields a zero component.
 */
#include "base/vectors.h"

#include <cmath>

double VecNormalize(Vector3& v) {
  const double L = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // NaN fails every ordered comparison, so !(L > 0.0) catches it together with zero before the
  // divisions.
  if (L == 1.0 || !(L > 0.0)) return L;
  v.x = v.x / L;
  v.y = v.y / L;
  v.z = v.z / L;
  return L;
}

double VecDot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector3 VecCross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double VecProject(const Vector3& v, const Vector3& dir, Vector3& out) {
  Vector3 n = dir;
  VecNormalize(n);
  const double s = VecDot(v, n);
  out = {s * n.x, s * n.y, s * n.z};
  return s;
}

void VecRemoveComponent(Vector3& v, const Vector3& dir) {
  Vector3 out;
  VecProject(v, dir, out);
  v = {v.x - out.x, v.y - out.y, v.z - out.z};
}

void VecRotate(Vector3& v, const Vector3& axis, double angle) {
  // W is perpendicular to both axis and v; a zero or undefined W means nothing to turn.
  Vector3 W = VecCross(axis, v);
  const double wl = VecNormalize(W);
  if (wl == 0.0 || std::isnan(wl)) return;
  // U: the direction of the part of v perpendicular to axis.
  Vector3 U = VecCross(W, axis);
  VecNormalize(U);

  Vector3 ignored;
  const double d1 = VecProject(v, U, ignored);
  const double d2 = VecProject(v, W, ignored);
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  // Turns v within the U, W plane: for v = (1, 0, 0), axis z and a quarter turn, U is x and W is
  // y, so d1 = 1, d2 = 0 become a1 = 0, a2 = 1, giving (0, 1, 0).
  const double a1 = c * d1 - s * d2;
  const double a2 = s * d1 + c * d2;
  Vector3 P;
  // The part along axis does not turn; it is added back unchanged.
  VecProject(v, axis, P);
  v = {a1 * U.x + a2 * W.x + P.x, a1 * U.y + a2 * W.y + P.y, a1 * U.z + a2 * W.z + P.z};
}

Vector3 AxisVector(int32_t n) {
  return {n == 1 ? 1.0 : 0.0, n == 2 ? 1.0 : 0.0, n == 3 ? 1.0 : 0.0};
}

void VecAddScaled(Vector3& v, const Vector3& direction, double amount) {
  v.x += amount * direction.x;
  v.y += amount * direction.y;
  v.z += amount * direction.z;
}
