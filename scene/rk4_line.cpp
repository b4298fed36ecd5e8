// A scene's line under the classical fourth-order Runge-Kutta rule: the line follows the
// unit field direction u(x) = E(x) / |E(x)|, and one step of length s from x is
//   k1 = u(x), k2 = u(x + s/2 k1), k3 = u(x + s/2 k2), k4 = u(x + s k3),
//   x' = x + s/6 (k1 + 2 k2 + 2 k3 + k4).
// The stop rules are the viewers': a charge nearer than s to x is left out of the field
// for this step, which is the last; a zero field ends the line; maxPoints points at most
// (4000 + 1 unless the scene says otherwise).
// The fields are summed by the field kernel (field_kernel.h).

#include <cmath>

#include "scene/field_kernel.h"
#include "scene/field_sum.h"
#include "scene/line_tracer.h"
#include "scene/tracer.h"

namespace {

bool Finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vector3 Along(const Vector3& x, const Vector3& u, double length) {
  return {x.x + u.x * length, x.y + u.y * length, x.z + u.z * length};
}

// The unit direction of f, or false when f is zero or not finite.
bool Direction(const Vector3& f, Vector3& u) {
  const double sq = FieldSquare(f);
  if (!(sq > 0) || !std::isfinite(sq)) return false;
  const double inverse = 1 / std::sqrt(sq);
  u = {f.x * inverse, f.y * inverse, f.z * inverse};
  return Finite(u);
}

}  // namespace

LineOutcome TraceRk4Line(const TraceSources& sources, const Vector3& seed, RGBQUAD colour,
                         LineBuffers& out) {
  const size_t first = out.points.size();
  const double s = sources.step;
  const double below = NearSquare(s);

  LineOutcome outcome;
  double nearest = 0;
  Vector3 x = seed;
  int steps = 0;
  for (;;) {
    // The field at x; when charges lie within one step, they are left out of this step,
    // which is the last.
    bool stop = false;
    Vector3 f1 = KernelField(sources.lanes, x, below, stop);
    ChargeLanes rest;
    if (stop) {
      rest = ChargesBeyond(sources, x, s, [&](size_t k, double r) {
        if (outcome.endCharge < 0 || r < nearest) {
          outcome.endCharge = int32_t(k);
          nearest = r;
        }
      });
      f1 = KernelField(rest, x);
    }
    const ChargeLanes& used = stop ? rest : sources.lanes;
    // The field at the point appended last (the seed's belongs to no point).
    if (steps > 0) out.strength.push_back(stop ? kStrengthLater : std::sqrt(FieldSquare(f1)));

    Vector3 k1, k2, k3, k4;
    const bool ok = Direction(f1, k1) && Direction(KernelField(used, Along(x, k1, s / 2)), k2) &&
                    Direction(KernelField(used, Along(x, k2, s / 2)), k3) &&
                    Direction(KernelField(used, Along(x, k3, s)), k4);
    const double sixth = s / 6;
    const Vector3 next{x.x + (k1.x + 2 * k2.x + 2 * k3.x + k4.x) * sixth,
                       x.y + (k1.y + 2 * k2.y + 2 * k3.y + k4.y) * sixth,
                       x.z + (k1.z + 2 * k2.z + 2 * k3.z + k4.z) * sixth};
    if (!ok || !Finite(next)) {
      outcome.end = LineEnd::ZeroField;
      break;
    }
    x = next;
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
