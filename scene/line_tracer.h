#pragma once
// One line of a scene, traced into the buffers of the thread that traces it: the viewers'
// step rule (with the scene's bound) or the fourth-order rule, and the field's magnitude
// at every point appended.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/records.h"
#include "scene/field_kernel.h"
#include "scene/field_tree.h"
#include "scene/line_end.h"
#include "scene/scene_file.h"

// The charges of a scene as the tracers use them: positions, and strengths signed as the
// lines are followed (turned round when the charges sum below zero). A scene that traces as
// the viewers do sums its fields with SumField, charge by charge; every other scene with the
// field kernel, over lanes, or with the tree where the scene's accuracy allows one and it
// pays (field_tree.h).
struct TraceSources {
  ChargeArray charges;  // as in the scene, for the viewers' step rule, which signs them itself
  std::vector<Vector3> at;
  std::vector<double> q;
  bool viewersArithmetic = false;         // TracesAsTheViewers: SumField, not the kernel
  ChargeLanes lanes;                      // at and q for the kernel
  std::shared_ptr<const FieldTree> tree;  // at and q with the scene's step as skip; or none
  double power = 2;
  double step = 0.01;
  double bound = 0;          // infinity: no bound
  int32_t maxPoints = 4001;  // points of one line at most
  double tolerance = 1e-9;   // the adaptive tracer's error per step, metres
  // Plane seeding with every charge in the plane: each step is put back onto the plane.
  bool inPlane = false;
  Vector3 planeCentre, planeNormal;  // a point of the plane, its unit normal
};

TraceSources MakeTraceSources(const Scene& setup);
// The same sources with every strength's sign turned: their lines walk the other way.
TraceSources ReversedSources(const TraceSources& sources);

// Whether a scene traces as the viewers do, in their arithmetic: with their step rule and
// seeded on their rings, so that a file of a viewer's charges and settings gives that
// viewer's points byte for byte.
inline bool TracesAsTheViewers(const FieldSettings& field) {
  return field.integrator == Integrator::Euler && field.seeding == Seeding::Rings;
}

// The charges that lie no nearer than step to p, as lanes for the kernel; each nearer one is
// told to near(k, r), with r as the kernel measures it.
template <typename Near>
ChargeLanes ChargesBeyond(const TraceSources& sources, const Vector3& p, double step, Near&& near) {
  std::vector<Vector3> at;
  std::vector<double> q;
  for (size_t k = 0; k < sources.at.size(); ++k) {
    const double dx = p.x - sources.at[k].x, dy = p.y - sources.at[k].y, dz = p.z - sources.at[k].z;
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (r < step) {
      near(k, r);
      continue;
    }
    at.push_back(sources.at[k]);
    q.push_back(sources.q[k]);
  }
  return MakeChargeLanes(at.data(), q.data(), at.size(), sources.power);
}

// The field the kernel's tracers follow at p: the tree's or the kernel's; near as KernelField's
// with NearSquare(step).
inline Vector3 SourcesField(const TraceSources& sources, const Vector3& p, double nearBelow,
                            bool& near) {
  return sources.tree ? TreeField(*sources.tree, p, near)
                      : KernelField(sources.lanes, p, nearBelow, near);
}

// The field at p without the charges nearer than step, each told to near(k, r) in file order,
// as ChargesBeyond tells them; left keeps them for later sums (tree only).
template <typename Near>
Vector3 TreeFieldBeyond(const TraceSources& sources, const Vector3& p,
                        std::vector<TreeNearCharge>& left, Near&& near) {
  TreeNear(*sources.tree, p, left);
  for (const TreeNearCharge& k : left) near(size_t(k.charge), k.r);
  return TreeFieldWithout(*sources.tree, p, left);
}

// Whether a point lies farther than bound from the origin, which ends its line.
inline bool BeyondBound(const Vector3& p, double bound) {
  return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) > bound;
}

// Where the lines of one thread go: each line's points and strengths are appended.
struct LineBuffers {
  PointArray points;
  std::vector<double> strength;
};

struct LineOutcome {
  LineEnd end = LineEnd::StepLimit;
  int32_t endCharge = -1;  // the nearest charge within one step when end is Charge
};

// The viewers' tracer, unchanged, ending also at the bound.
LineOutcome TraceEulerLine(const TraceSources& sources, const Vector3& seed, RGBQUAD colour,
                           LineBuffers& out);

// The classical fourth-order Runge-Kutta rule on the unit field direction, one step of
// length step a point, with the viewers' stop rules and the bound. A stage whose field is
// zero or not finite ends the line as a zero field does, so every point is finite.
LineOutcome TraceRk4Line(const TraceSources& sources, const Vector3& seed, RGBQUAD colour,
                         LineBuffers& out);

// The Dormand-Prince 5(4) pair on the unit field direction with its step controlled to
// sources.tolerance, the points placed every step of arc length by the pair's dense
// output. A line that reaches the sphere of radius step about a charge ends on it, at the
// point where the dense output crosses it; the bound, the point limit and a zero field end
// lines as in the other tracers. In a plane scene each step is put back onto the plane.
LineOutcome TraceAdaptiveLine(const TraceSources& sources, const Vector3& seed, RGBQUAD colour,
                              LineBuffers& out);

// The same two rules with every point put back onto the sources' plane (inPlane).
LineOutcome TracePlaneEulerLine(const TraceSources& sources, const Vector3& seed, RGBQUAD colour,
                                LineBuffers& out);
LineOutcome TracePlaneRk4Line(const TraceSources& sources, const Vector3& seed, RGBQUAD colour,
                              LineBuffers& out);

// |field| at p, from the sources; infinity where it is not finite (on a charge).
double StrengthAt(const TraceSources& sources, const Vector3& p);

// Fills the strengths of the points the line appended past the end of out.strength, and
// those marked kStrengthLater, with StrengthAt.
inline constexpr double kStrengthLater = -1;
void CompleteStrengths(const TraceSources& sources, size_t first, LineBuffers& out);
