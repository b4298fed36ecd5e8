#pragma once
// A plane of lines: the plane through the charges' centre with a given normal, its basis,
// the seeds evenly by angle about a charge within it, and the framing of a scene seen
// square-on. Charges that lie in the plane keep their lines in it: the tracers then put
// every step back onto the plane.

#include <cstdint>
#include <vector>

#include "base/records.h"
#include "scene/scene_file.h"

struct Trace;

// A right-handed basis of the plane: u x v = n, all of unit length.
struct PlaneBasis {
  Vector3 u;  // along x where the plane allows, else along y
  Vector3 v;  // n x u
  Vector3 n;  // the unit normal
};

PlaneBasis PlaneBasisOf(const Vector3& normal);

// Whether every charge lies in the plane through centre (to 1e-12 of the charges' extent).
bool ChargesInPlane(const ChargeArray& charges, const Vector3& centre, const Vector3& normal);

// The point of the plane through centre with unit normal n nearest to p.
Vector3 OntoPlane(const Vector3& p, const Vector3& centre, const Vector3& n);

// n seeds on the circle of the given radius about centre within the plane parallel to the
// seeding plane, at angles 2 pi i / n from u; seed n - i is seed i mirrored in the u axis
// bit for bit (seed n / 2 lies on the u axis), so that a mirror-symmetric scene gives
// mirror-symmetric seeds.
std::vector<Vector3> PlaneSeeds(const Vector3& centre, const Vector3& normal, int64_t n,
                                double radius, double pi);

// The half-size of the square about the charges' centre that a plane picture shows: the
// 90th percentile of the line points' distances from the centre within the plane, at least
// 1.5 times the charges' extent and at most 4 times it (0.5 m for a single charge's extent
// of 0), with a margin of a tenth.
double PlaneFrameRadius(const Scene& setup, const Trace& scene);
