// A scene's line under the classical fourth-order Runge-Kutta rule: the line follows the
// unit field direction u(x) = E(x) / |E(x)|, and one step of length s from x is
//   k1 = u(x), k2 = u(x + s/2 k1), k3 = u(x + s/2 k2), k4 = u(x + s k3),
//   x' = x + s/6 (k1 + 2 k2 + 2 k3 + k4).
// The stop rules are the viewers': a charge nearer than s to x is left out of the field
// for this step, which is the last; a zero field ends the line; 4000 + 1 points at most.

#include <cmath>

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

// The charges one step sums over.
struct StepSources {
  const Vector3* at;
  const double* q;
  size_t n;
};

Vector3 Field(const StepSources& s, double power, const Vector3& p) {
  return SumField(s.at, s.q, s.n, power, p.x, p.y, p.z, 0, [](size_t, double) {});
}

}  // namespace

LineOutcome TraceRk4Line(const TraceSources& sources, const Vector3& seed, RGBQUAD colour,
                         LineBuffers& out) {
  const size_t first = out.points.size();
  const double s = sources.step, p = sources.power;
  const StepSources all{sources.at.data(), sources.q.data(), sources.at.size()};
  // The charges left when some lie within one step: needed once, for the last step.
  std::vector<Vector3> near_at;
  std::vector<double> near_q;

  LineOutcome outcome;
  double nearest = 0;
  Vector3 x = seed;
  int steps = 0;
  for (;;) {
    bool stop = false;
    const Vector3 f1 = SumField(all.at, all.q, all.n, p, x.x, x.y, x.z, s, [&](size_t k, double r) {
      stop = true;
      if (outcome.endCharge < 0 || r < nearest) {
        outcome.endCharge = int32_t(k);
        nearest = r;
      }
    });
    // The field at the point appended last (the seed's belongs to no point).
    if (steps > 0) out.strength.push_back(stop ? kStrengthLater : std::sqrt(FieldSquare(f1)));

    StepSources used = all;
    if (stop) {
      near_at.clear();
      near_q.clear();
      for (size_t k = 0; k < all.n; ++k) {
        const double dx = x.x - all.at[k].x, dy = x.y - all.at[k].y, dz = x.z - all.at[k].z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < s) continue;
        near_at.push_back(all.at[k]);
        near_q.push_back(all.q[k]);
      }
      used = {near_at.data(), near_q.data(), near_at.size()};
    }

    Vector3 k1, k2, k3, k4;
    const bool ok = Direction(f1, k1) && Direction(Field(used, p, Along(x, k1, s / 2)), k2) &&
                    Direction(Field(used, p, Along(x, k2, s / 2)), k3) &&
                    Direction(Field(used, p, Along(x, k3, s)), k4);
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
    if (!(steps <= kTraceStepLimit)) {
      outcome.end = LineEnd::StepLimit;
      break;
    }
  }
  if (outcome.end != LineEnd::Charge) outcome.endCharge = -1;
  CompleteStrengths(sources, first, out);
  return outcome;
}
