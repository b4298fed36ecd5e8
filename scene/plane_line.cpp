// A line of a plane scene whose charges all lie in the plane: the viewers' step rule or the
// fourth-order rule, with the bound and the stop rules of the scene's tracers, and every
// point put back onto the plane before the next step leaves from it. The field of charges
// in the plane has no component off it, but its sum in floating point does; without the
// projection those crumbs would grow along the line.

#include <cmath>

#include "scene/field_sum.h"
#include "scene/line_tracer.h"
#include "scene/plane_seeding.h"
#include "scene/tracer.h"

namespace {

bool Finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vector3 Along(const Vector3& x, const Vector3& u, double length) {
  return {x.x + u.x * length, x.y + u.y * length, x.z + u.z * length};
}

bool Direction(const Vector3& f, Vector3& u) {
  const double sq = FieldSquare(f);
  if (!(sq > 0) || !std::isfinite(sq)) return false;
  const double inverse = 1 / std::sqrt(sq);
  u = {f.x * inverse, f.y * inverse, f.z * inverse};
  return Finite(u);
}

// The field of the charges not skipped (skip: the charges within one step, left out).
Vector3 FieldWithout(const TraceSources& s, const Vector3& p, bool skipNear) {
  return SumField(s.at.data(), s.q.data(), s.at.size(), s.power, p.x, p.y, p.z,
                  skipNear ? s.step : 0, [](size_t, double) {});
}

template <bool Rk4>
LineOutcome TracePlaneLine(const TraceSources& sources, const Vector3& seed, RGBQUAD colour,
                           LineBuffers& out) {
  const size_t first = out.points.size();
  const double s = sources.step;
  LineOutcome outcome;
  double nearest = 0;
  Vector3 x = OntoPlane(seed, sources.planeCentre, sources.planeNormal);
  int steps = 0;
  for (;;) {
    // The field where the step leaves from; a charge within one step ends the line after
    // this step and is left out.
    bool stop = false;
    const Vector3 f = SumField(sources.at.data(), sources.q.data(), sources.at.size(),
                               sources.power, x.x, x.y, x.z, s, [&](size_t k, double r) {
                                 stop = true;
                                 if (outcome.endCharge < 0 || r < nearest) {
                                   outcome.endCharge = int32_t(k);
                                   nearest = r;
                                 }
                               });
    Vector3 next;
    bool ok;
    if constexpr (Rk4) {
      Vector3 k1, k2, k3, k4;
      ok = Direction(f, k1) && Direction(FieldWithout(sources, Along(x, k1, s / 2), stop), k2) &&
           Direction(FieldWithout(sources, Along(x, k2, s / 2), stop), k3) &&
           Direction(FieldWithout(sources, Along(x, k3, s), stop), k4);
      const double sixth = s / 6;
      next = {x.x + (k1.x + 2 * k2.x + 2 * k3.x + k4.x) * sixth,
              x.y + (k1.y + 2 * k2.y + 2 * k3.y + k4.y) * sixth,
              x.z + (k1.z + 2 * k2.z + 2 * k3.z + k4.z) * sixth};
    } else {
      const double sq = FieldSquare(f);
      ok = sq > 0;
      const double k = s / std::sqrt(sq);
      next = {x.x + f.x * k, x.y + f.y * k, x.z + f.z * k};
    }
    if (!ok || !Finite(next)) {
      outcome.end = LineEnd::ZeroField;
      break;
    }
    x = OntoPlane(next, sources.planeCentre, sources.planeNormal);
    if (out.points.size() == out.points.capacity())
      out.points.reserve(GrownRoom(out.points.capacity()));
    out.points.push_back({x, colour});

    ++steps;
    if (stop) {
      outcome.end = LineEnd::Charge;
      break;
    }
    if (BeyondBound(x, sources.bound)) {
      outcome.end = LineEnd::Bound;
      break;
    }
    if (!(steps < sources.maxPoints)) {
      outcome.end = LineEnd::StepLimit;
      break;
    }
  }
  if (outcome.end != LineEnd::Charge) outcome.endCharge = -1;
  CompleteStrengths(sources, first, out);
  return outcome;
}

}  // namespace

LineOutcome TracePlaneEulerLine(const TraceSources& sources, const Vector3& seed, RGBQUAD colour,
                                LineBuffers& out) {
  return TracePlaneLine<false>(sources, seed, colour, out);
}

LineOutcome TracePlaneRk4Line(const TraceSources& sources, const Vector3& seed, RGBQUAD colour,
                              LineBuffers& out) {
  return TracePlaneLine<true>(sources, seed, colour, out);
}
