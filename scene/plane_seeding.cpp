// The plane of lines: its basis, its seeds and its framing.

#include "scene/plane_seeding.h"

#include <algorithm>
#include <cmath>

#include "base/vectors.h"
#include "scene/scene_trace.h"

namespace {

// Divides without testing the length, so a zero vector comes out as NaN: callers must pass a
// nonzero one.
Vector3 Unit(Vector3 v) {
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

PlaneBasis PlaneBasisOf(const Vector3& normal) {
  PlaneBasis b;
  b.n = Unit(normal);
  // x projected onto the plane, or y when the normal lies near x.
  const Vector3 axis = std::fabs(b.n.x) < 0.9 ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
  const double along = VecDot(axis, b.n);
  // What is left of the axis has length sqrt(1 - along^2): more than 0.43 for x, at least 0.9 for
  // y, so Unit never divides by a tiny number.
  b.u = Unit({axis.x - along * b.n.x, axis.y - along * b.n.y, axis.z - along * b.n.z});
  // Already of unit length, as n and u are perpendicular unit vectors.
  b.v = VecCross(b.n, b.u);
  return b;
}

bool ChargesInPlane(const ChargeArray& charges, const Vector3& centre, const Vector3& normal) {
  const Vector3 n = Unit(normal);
  double extent = 0, off = 0;
  for (const FieldCharge& c : charges) {
    const Vector3 d{c.Position.x - centre.x, c.Position.y - centre.y, c.Position.z - centre.z};
    extent = std::max(extent, std::sqrt(VecDot(d, d)));
    off = std::max(off, std::fabs(VecDot(d, n)));
  }
  // The tolerance grows with the farthest charge, 1e-9 at a distance of 1000, but does not shrink
  // below 1e-12 for small scenes.
  return off <= 1e-12 * std::max(extent, 1.0);
}

// Takes away the signed distance h along n, which holds only when n has unit length.
Vector3 OntoPlane(const Vector3& p, const Vector3& centre, const Vector3& n) {
  const double h = (p.x - centre.x) * n.x + (p.y - centre.y) * n.y + (p.z - centre.z) * n.z;
  if (h == 0) return p;
  return {p.x - h * n.x, p.y - h * n.y, p.z - h * n.z};
}

std::vector<Vector3> PlaneSeeds(const Vector3& centre, const Vector3& normal, int64_t n,
                                double radius, double pi) {
  const PlaneBasis b = PlaneBasisOf(normal);
  std::vector<Vector3> seeds;
  seeds.reserve(size_t(n));
  for (int64_t i = 0; i < n; ++i) {
    // The angle of the mirror seed, so that both halves share one cosine and one sine.
    const int64_t k = 2 * i > n ? n - i : i;
    // With n = 30, seed 20 takes k = 10, thus 120 degrees, and side -1 puts it at 240.
    const double side = 2 * i > n ? -1 : 1;
    const double angle = 2 * pi * double(k) / double(n);
    // Half way round lies on the u axis, its own mirror image.
    const bool half = 2 * i == n;
    // The sine of a rounded pi is not exactly zero, so the half-way seed gets its coordinates
    // directly.
    const double a = half ? -radius : radius * std::cos(angle);
    const double c = half ? 0 : side * (radius * std::sin(angle));
    seeds.push_back({centre.x + (a * b.u.x + c * b.v.x), centre.y + (a * b.u.y + c * b.v.y),
                     centre.z + (a * b.u.z + c * b.v.z)});
  }
  return seeds;
}

// The radius that takes in nine tenths of the line points, measured in the plane, held to 1.5 to 4
// times the charges' extent and widened by a tenth.
double PlaneFrameRadius(const Scene& setup, const Trace& scene) {
  const Vector3 centre = ChargesCentre(setup.charges);
  const PlaneBasis b = PlaneBasisOf(setup.field.plane);
  double extent = 0;
  for (const FieldCharge& c : setup.charges) {
    const Vector3 d{c.Position.x - centre.x, c.Position.y - centre.y, c.Position.z - centre.z};
    extent = std::max(extent, std::hypot(VecDot(d, b.u), VecDot(d, b.v)));
  }
  // With every charge at the centre the limits would both be zero; this makes the lower one 0.5.
  if (extent == 0) extent = 0.5 / 1.5;
  std::vector<double> distances;
  distances.reserve(scene.points.size());
  for (size_t k = 0; k < scene.points.size(); ++k) {
    // Markers belong to no line and would pull the percentile down.
    if (scene.lineOf[k] < 0) continue;
    const Vector3& p = scene.points[k].Position;
    const Vector3 d{p.x - centre.x, p.y - centre.y, p.z - centre.z};
    distances.push_back(std::hypot(VecDot(d, b.u), VecDot(d, b.v)));
  }
  double radius = 1.5 * extent;
  if (!distances.empty()) {
    // For 11 distances this is index 9, the tenth smallest.
    const size_t at = (distances.size() - 1) * 9 / 10;
    std::nth_element(distances.begin(), distances.begin() + ptrdiff_t(at), distances.end());
    // With extent 0.1, a distance of 2 is cut to 0.4 and 0.44 is returned.
    radius = std::clamp(distances[at], 1.5 * extent, 4 * extent);
  }
  return 1.1 * radius;
}
