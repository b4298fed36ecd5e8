// The field of a scene's charges at a point, and its magnitude there.

#include <algorithm>
#include <cmath>
#include <limits>

#include "scene/field_kernel.h"
#include "scene/field_sum.h"
#include "scene/line_tracer.h"
#include "scene/plane_seeding.h"
#include "scene/scene_trace.h"
#include "scene/tracer.h"

// The charges keep their own signs here, unlike in MakeTraceSources, so the vector points the way
// a positive charge would be pushed.
Vector3 FieldAt(const ChargeArray& charges, double power, const Vector3& p) {
  // Copies of a few charges live on the stack, so that probing the field allocates nothing.
  const ChargeCopies<8> copies(charges);
  return SumField(copies.at, copies.q, copies.n, power, p.x, p.y, p.z, 0, [](size_t, double) {});
}

// Gathers what the tracers need from a scene. Positions and signed charges are filled first
// because the lanes and the tree are both built from those arrays.
TraceSources MakeTraceSources(const Scene& setup) {
  TraceSources s;
  s.charges = setup.charges;
  const bool from_negative = TracesFromNegative(setup.charges);
  for (const FieldCharge& c : setup.charges) {
    s.at.push_back(c.Position);
    // With lines followed from negative charges, +1 and -2 are held as -1 and +2; s.charges keeps
    // the scene's own signs.
    s.q.push_back(from_negative ? -c.Charge : c.Charge);
  }
  s.power = setup.field.power;
  s.step = setup.field.step;
  s.bound = LineBound(setup);
  s.maxPoints = setup.field.maxPoints;
  s.tolerance = setup.field.tolerance;
  s.viewersArithmetic = TracesAsTheViewers(setup.field);
  s.lanes = MakeChargeLanes(s.at.data(), s.q.data(), s.at.size(), s.power);
  // Many charges, and an accuracy that allows a tree: the tree, where it is faster.
  if (!s.viewersArithmetic && setup.field.accuracy > 0 && s.at.size() >= kTreeMinCharges) {
    auto tree = std::make_shared<FieldTree>(
        MakeFieldTree(s.at.data(), s.q.data(), s.at.size(), s.power, setup.field.accuracy, s.step));
    // A tree that does not pay is dropped and s.tree stays empty, which sends StrengthAt to the
    // lanes.
    if (TreePays(*tree)) s.tree = std::move(tree);
  }
  if (setup.field.seeding == Seeding::Plane) {
    s.planeCentre = ChargesCentre(setup.charges);
    s.planeNormal = PlaneBasisOf(setup.field.plane).n;
    s.inPlane = ChargesInPlane(setup.charges, s.planeCentre, s.planeNormal);
  }
  return s;
}

double LineBound(const Scene& setup) {
  const FieldSettings& f = setup.field;
  // A finite bound given by the scene wins.
  if (std::isfinite(f.bound) || f.seeding == Seeding::Rings || setup.charges.empty())
    return f.bound;
  // Charges of one sign: no line reaches a charge, so without a bound every one would run
  // to the point limit.
  bool positive = false, negative = false;
  for (const FieldCharge& c : setup.charges) (c.Charge > 0 ? positive : negative) = true;
  if (positive && negative) return f.bound;
  const Vector3 centre = ChargesCentre(setup.charges);
  double extent = 0;
  for (const FieldCharge& c : setup.charges) {
    const Vector3 d{c.Position.x - centre.x, c.Position.y - centre.y, c.Position.z - centre.z};
    extent = std::max(extent, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
  }
  // When all charges sit at the centre, extent is 0 and the term in steps alone keeps the reach
  // above zero.
  const double reach = std::max(kDefaultBoundExtents * extent, kDefaultBoundSteps * f.step);
  // The centre's distance from the origin is added so that a sphere about the origin holds the
  // whole reach around the centre: centre (3, 4, 0) and reach 10 give 15.
  return std::sqrt(centre.x * centre.x + centre.y * centre.y + centre.z * centre.z) + reach;
}

TraceSources ReversedSources(const TraceSources& sources) {
  TraceSources s = sources;
  for (double& q : s.q) q = -q;
  // The lanes hold their own copy of the charges, so flipping s.q alone would leave them with the
  // old signs.
  s.lanes = MakeChargeLanes(s.at.data(), s.q.data(), s.at.size(), s.power);
  return s;
}

// Only the magnitude is returned, so the sign flip of MakeTraceSources does not change it.
double StrengthAt(const TraceSources& sources, const Vector3& p) {
  const Vector3 f = sources.viewersArithmetic
                        ? SumField(sources.at.data(), sources.q.data(), sources.at.size(),
                                   sources.power, p.x, p.y, p.z, 0, [](size_t, double) {})
                    : sources.tree ? TreeField(*sources.tree, p)
                                   : KernelField(sources.lanes, p);
  const double magnitude = std::sqrt(FieldSquare(f));
  // On top of a charge the kernel multiplies a zero offset by an infinite factor and gets NaN;
  // that and overflow are both reported as infinity.
  return std::isfinite(magnitude) ? magnitude : std::numeric_limits<double>::infinity();
}

void CompleteStrengths(const TraceSources& sources, size_t first, LineBuffers& out) {
  // A walk that ends right after appending a point has no strength for it yet; the resize marks
  // such points for the loop below. Strengths and points must have matched in number before the
  // line began.
  out.strength.resize(out.points.size(), kStrengthLater);
  for (size_t i = first; i < out.points.size(); ++i)
    if (out.strength[i] == kStrengthLater)
      out.strength[i] = StrengthAt(sources, out.points[i].Position);
}
