// Where the lines of a scene start: which charges seed them and the seeds about each.

#include <algorithm>
#include <cmath>

#include "base/vectors.h"
#include "scene/layouts.h"
#include "scene/plane_seeding.h"
#include "scene/scene_trace.h"
#include "scene/tracer.h"

namespace {

constexpr int kRingSeeds = 3 * kSeedsPerRing;  // the seeds of the rings about one charge

}  // namespace

std::vector<int32_t> SeedingCharges(const ChargeArray& charges) {
  const bool from_negative = TracesFromNegative(charges);
  std::vector<int32_t> seeding;
  for (size_t k = 0; k < charges.size(); ++k)
    if (from_negative ? charges[k].Charge < 0 : charges[k].Charge > 0)
      seeding.push_back(int32_t(k));
  return seeding;
}

int64_t SeedCount(const FieldCharge& charge, const FieldSettings& field) {
  switch (field.seeding) {
    case Seeding::Rings: return kRingSeeds;
    case Seeding::Sphere: return 0;
    case Seeding::Flux:
    case Seeding::Plane: break;
  }
  // In units of charge_unit; a unit of 1 divides exactly, so the count is lines x |q|.
  const double n =
      std::nearbyint(double(field.lines) * std::fabs(charge.Charge) / field.chargeUnit);
  constexpr double kMany = 1e15;  // beyond every limit on lines, and exact as an integer
  return n < 1 ? 1 : int64_t(std::min(n, kMany));
}

namespace {

// The rings of the viewers' arrangement about the charge, in their tracing order.
std::vector<Vector3> RingSeeds(const Vector3& centre, double step, double pi) {
  std::vector<Vector3> seeds;
  seeds.reserve(kRingSeeds);
  for (double lift : kRingLifts)
    for (int i = 0; i < kSeedsPerRing; ++i) seeds.push_back(RingSeed(centre, lift, i, step, pi));
  return seeds;
}

// cos and sin of the turn's fraction u of a whole turn, |u| <= 1/2, from additions and
// multiplications alone, so that every machine and the browser (whose libraries round cos
// and sin differently) give the same bits: u less its nearest quarter turn k / 4, the
// Taylor series of that angle (within pi / 4) to its 18th power, then k quarter turns.
void TurnCosSin(double u, double pi, double& c, double& s) {
  const double k = std::nearbyint(4 * u);  // -2 .. 2
  const double x = 2 * pi * (u - k / 4);
  const double x2 = x * x;
  double cs = 0, sn = 0;
  for (int n = 18; n >= 2; n -= 2) {  // cos: 1 - x^2/2! + ..., sin: x (1 - x^2/3! + ...)
    cs = 1 - x2 / double(n * (n - 1)) * cs;
    sn = 1 - x2 / double((n + 1) * n) * sn;
  }
  sn = x * sn;
  switch (int(k)) {
    case 0: c = cs, s = sn; break;
    case 1: c = -sn, s = cs; break;
    case -1: c = sn, s = -cs; break;
    default: c = -cs, s = -sn; break;  // half a turn either way
  }
}

// n points of a Fibonacci lattice on the sphere of the given radius about centre: heights
// evenly spaced at the centres of n equal bands, turned by the golden angle from one to
// the next, so that every seed has about the same area of the sphere to itself.
std::vector<Vector3> LatticeSeeds(const Vector3& centre, int64_t n, double radius, double pi) {
  const double golden_turn = (3 - std::sqrt(5.0)) / 2;  // the golden angle over a whole turn
  std::vector<Vector3> seeds;
  seeds.reserve(size_t(n));
  for (int64_t i = 0; i < n; ++i) {
    const double h = 1 - (2 * double(i) + 1) / double(n);  // from near +1 down to near -1
    const double ring = std::sqrt(1 - h * h);
    const double turns = golden_turn * double(i);
    double c, s;
    TurnCosSin(turns - std::nearbyint(turns), pi, c, s);
    seeds.push_back(
        {centre.x + radius * ring * c, centre.y + radius * h, centre.z + radius * ring * s});
  }
  return seeds;
}

}  // namespace

std::vector<Vector3> SeedsAround(const FieldCharge& charge, const FieldSettings& field, double pi) {
  switch (field.seeding) {
    case Seeding::Rings: return RingSeeds(charge.Position, field.step, pi);
    case Seeding::Plane:
      return PlaneSeeds(charge.Position, field.plane, SeedCount(charge, field), field.step * 1.0001,
                        pi);
    case Seeding::Sphere: return {};
    case Seeding::Flux: break;
  }
  return LatticeSeeds(charge.Position, SeedCount(charge, field), field.step * 1.0001, pi);
}

int64_t SceneLineCount(const Scene& setup) {
  if (setup.field.seeding == Seeding::Sphere) return 2 * int64_t(setup.field.lines);
  int64_t lines = 0;
  for (int32_t k : SeedingCharges(setup.charges))
    lines += SeedCount(setup.charges[size_t(k)], setup.field);
  return lines;
}

double SphereRadius(const Scene& setup) {
  if (setup.field.radius) return *setup.field.radius;
  const double extent = ChargesExtent(setup.charges, ChargesCentre(setup.charges));
  return std::max(1.2 * extent, extent + 10 * setup.field.step);
}

std::vector<Vector3> SphereSeeds(const Scene& setup, double pi) {
  return LatticeSeeds(ChargesCentre(setup.charges), setup.field.lines, SphereRadius(setup), pi);
}
