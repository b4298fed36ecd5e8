#pragma once
// One line of a scene, traced into the buffers of the thread that traces it: the viewers'
// step rule (with the scene's bound) or the fourth-order rule, and the field's magnitude
// at every point appended.

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/records.h"
#include "scene/line_end.h"
#include "scene/scene_file.h"

// The charges of a scene as the tracers use them: positions, and strengths signed as the
// lines are followed (turned round when the charges sum below zero).
struct TraceSources {
  ChargeArray charges;  // as in the scene, for the viewers' step rule, which signs them itself
  std::vector<Vector3> at;
  std::vector<double> q;
  double power = 2;
  double step = 0.01;
  double bound = 0;  // infinity: no bound
  // Plane seeding with every charge in the plane: each step is put back onto the plane.
  bool inPlane = false;
  Vector3 planeCentre, planeNormal;  // a point of the plane, its unit normal
};

TraceSources MakeTraceSources(const SceneSetup& setup);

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
