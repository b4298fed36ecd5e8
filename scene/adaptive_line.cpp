// A scene's line under the Dormand-Prince 5(4) pair with step control: the line follows the
// unit field direction u(x) = E(x) / |E(x)| along arc length; each step of length h from x
// takes the seven stages of the pair (the seventh is the first of the next step), keeps the
// fifth-order result and estimates its error by the difference to the fourth-order one.
// A step whose error exceeds the tolerance is taken again shorter; the next length follows
// the error of the last. The points lie every `step` of arc length, read from the pair's
// dense output (Hairer, Norsett and Wanner's continuous extension of order 4), and a line
// that reaches the sphere of radius step about a charge ends on it: the crossing is found by
// bisection on the dense output. The fields are summed by the field kernel.

#include <algorithm>
#include <cmath>

#include "scene/field_kernel.h"
#include "scene/field_sum.h"
#include "scene/line_tracer.h"
#include "scene/plane_seeding.h"
#include "scene/tracer.h"

namespace {

// The pair's coefficients: the nodes c, the stages' weights a, the fifth-order weights
// (the last row of a), the error weights e (fifth order less fourth) and the dense
// output's d.
constexpr double c2 = 1.0 / 5, c3 = 3.0 / 10, c4 = 4.0 / 5, c5 = 8.0 / 9;
constexpr double a21 = 1.0 / 5;
constexpr double a31 = 3.0 / 40, a32 = 9.0 / 40;
constexpr double a41 = 44.0 / 45, a42 = -56.0 / 15, a43 = 32.0 / 9;
constexpr double a51 = 19372.0 / 6561, a52 = -25360.0 / 2187, a53 = 64448.0 / 6561,
                 a54 = -212.0 / 729;
constexpr double a61 = 9017.0 / 3168, a62 = -355.0 / 33, a63 = 46732.0 / 5247, a64 = 49.0 / 176,
                 a65 = -5103.0 / 18656;
constexpr double a71 = 35.0 / 384, a73 = 500.0 / 1113, a74 = 125.0 / 192, a75 = -2187.0 / 6784,
                 a76 = 11.0 / 84;
constexpr double e1 = 71.0 / 57600, e3 = -71.0 / 16695, e4 = 71.0 / 1920, e5 = -17253.0 / 339200,
                 e6 = 22.0 / 525, e7 = -1.0 / 40;
constexpr double d1 = -12715105075.0 / 11282082432, d3 = 87487479700.0 / 32700410799,
                 d4 = -10690763975.0 / 1880347072, d5 = 701980252875.0 / 199316789632,
                 d6 = -1453857185.0 / 822651844, d7 = 69997945.0 / 29380423;
static_assert(c2 > 0 && c3 > c2 && c4 > c3 && c5 > c4 && c5 < 1);

// Step control: the safety factor, the bounds of one change of length, the longest step
// (in steps of output) and the shortest (below it the field is taken to vanish).
constexpr double kSafety = 0.9, kLeastChange = 0.2, kMostChange = 5;
constexpr double kLongestStep = 50, kShortestStep = 1e-9;
// Attempts per point allowed before a line is ended as at its point limit.
constexpr int64_t kAttemptsPerPoint = 64;

bool Finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vector3 Plus(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 Minus(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Times(const Vector3& a, double k) { return {a.x * k, a.y * k, a.z * k}; }

// The sum of weights w[i] times vectors v[i].
template <size_t N>
Vector3 Combined(const double (&w)[N], const Vector3* const (&v)[N]) {
  Vector3 sum{0, 0, 0};
  for (size_t i = 0; i < N; ++i) sum = Plus(sum, Times(*v[i], w[i]));
  return sum;
}

// The unit direction of the field at p, or false when it is zero or not finite.
bool DirectionAt(const TraceSources& sources, const Vector3& p, Vector3& u) {
  const Vector3 f = KernelField(sources.lanes, p);
  const double sq = FieldSquare(f);
  if (!(sq > 0) || !std::isfinite(sq)) return false;
  const double inverse = 1 / std::sqrt(sq);
  u = {f.x * inverse, f.y * inverse, f.z * inverse};
  return Finite(u);
}

// One step of the pair from x (with k1 = u(x)) of length h: the new point, its first
// stage for the next step (k7), the error's size and the dense output's coefficients.
struct PairStep {
  Vector3 next, k7;
  double error = 0;
  Vector3 r2, r3, r4, r5;  // x(theta) = x + theta (r2 + (1-theta) (r3 + theta (r4 + (1-theta) r5)))
};

bool TakeStep(const TraceSources& s, const Vector3& x, const Vector3& k1, double h, PairStep& out) {
  Vector3 k2, k3, k4, k5, k6;
  if (!DirectionAt(s, Plus(x, Times(k1, h * a21)), k2)) return false;
  if (!DirectionAt(s, Plus(x, Times(Combined({a31, a32}, {&k1, &k2}), h)), k3)) return false;
  if (!DirectionAt(s, Plus(x, Times(Combined({a41, a42, a43}, {&k1, &k2, &k3}), h)), k4))
    return false;
  if (!DirectionAt(s, Plus(x, Times(Combined({a51, a52, a53, a54}, {&k1, &k2, &k3, &k4}), h)), k5))
    return false;
  if (!DirectionAt(
          s, Plus(x, Times(Combined({a61, a62, a63, a64, a65}, {&k1, &k2, &k3, &k4, &k5}), h)), k6))
    return false;
  out.next = Plus(x, Times(Combined({a71, a73, a74, a75, a76}, {&k1, &k3, &k4, &k5, &k6}), h));
  if (!Finite(out.next) || !DirectionAt(s, out.next, out.k7)) return false;
  const Vector3 e =
      Times(Combined({e1, e3, e4, e5, e6, e7}, {&k1, &k3, &k4, &k5, &k6, &out.k7}), h);
  out.error = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
  out.r2 = Minus(out.next, x);
  out.r3 = Minus(Times(k1, h), out.r2);
  out.r4 = Minus(Minus(out.r2, Times(out.k7, h)), out.r3);
  out.r5 = Times(Combined({d1, d3, d4, d5, d6, d7}, {&k1, &k3, &k4, &k5, &k6, &out.k7}), h);
  return std::isfinite(out.error);
}

Vector3 Dense(const Vector3& x, const PairStep& p, double theta) {
  const double rest = 1 - theta;
  return Plus(
      x, Times(Plus(p.r2, Times(Plus(p.r3, Times(Plus(p.r4, Times(p.r5, rest)), theta)), rest)),
               theta));
}

// The nearest charge within radius of p, or -1.
int32_t ChargeWithin(const TraceSources& s, const Vector3& p, double radius) {
  int32_t nearest = -1;
  double best = radius * radius;
  for (size_t k = 0; k < s.at.size(); ++k) {
    const Vector3 d = Minus(p, s.at[k]);
    const double sq = d.x * d.x + d.y * d.y + d.z * d.z;
    if (sq < best) {
      best = sq;
      nearest = int32_t(k);
    }
  }
  return nearest;
}

// Where the dense output between theta low (outside the sphere of radius r about c) and
// high (inside) crosses the sphere, by bisection to the last bit of theta.
double Crossing(const Vector3& x, const PairStep& p, const Vector3& c, double r, double low,
                double high) {
  for (int i = 0; i < 200; ++i) {
    const double mid = low + (high - low) / 2;
    if (!(mid > low && mid < high)) break;
    const Vector3 d = Minus(Dense(x, p, mid), c);
    if (d.x * d.x + d.y * d.y + d.z * d.z < r * r)
      high = mid;
    else
      low = mid;
  }
  return high;
}

}  // namespace

LineOutcome TraceAdaptiveLine(const TraceSources& sources, const Vector3& seed, RGBQUAD colour,
                              LineBuffers& out) {
  const size_t first = out.points.size();
  const double s = sources.step;
  const auto append = [&](const Vector3& p) {
    if (out.points.size() == out.points.capacity())
      out.points.reserve(GrownRoom(out.points.capacity()));
    out.points.push_back({p, colour});
  };

  LineOutcome outcome;
  Vector3 x = sources.inPlane ? OntoPlane(seed, sources.planeCentre, sources.planeNormal) : seed;
  Vector3 k1;
  if (!DirectionAt(sources, x, k1)) outcome.end = LineEnd::ZeroField;
  double h = s;
  int64_t points = 0, attempts = 0;
  const int64_t most_attempts = kAttemptsPerPoint * int64_t(sources.maxPoints);
  double to_next = s;  // arc length from x to the next point
  bool ended = outcome.end == LineEnd::ZeroField;
  while (!ended) {
    // A step that the error allows, shorter after each refusal.
    PairStep step;
    // The error allowed in this step: the tolerance per unit length of line. The error of
    // the pair's fourth-order estimate grows as h^5 and the allowance as h, so lengths
    // change by the fourth root of their ratio.
    const double tol = sources.tolerance * h;
    if (++attempts > most_attempts) {
      outcome.end = LineEnd::StepLimit;
      break;
    }
    const bool ok = TakeStep(sources, x, k1, h, step);
    if (!ok || step.error > tol) {
      const double change =
          ok ? std::max(kLeastChange, kSafety * std::sqrt(std::sqrt(tol / step.error)))
             : kLeastChange;
      h *= change;
      if (h < kShortestStep * s) {
        outcome.end = LineEnd::ZeroField;
        break;
      }
      continue;
    }

    // Along the step, at each point that falls in it and at its end: the points, and the
    // first entry into a charge's sphere, where the line ends.
    double theta_before = 0;
    double along = to_next;  // arc length from x to the next check
    for (;;) {
      const bool at_end = !(along < h);
      const double theta = at_end ? 1 : along / h;
      const Vector3 p = at_end ? step.next : Dense(x, step, theta);
      const int32_t charge = ChargeWithin(sources, p, s);
      if (charge >= 0) {
        const double crossing =
            Crossing(x, step, sources.at[size_t(charge)], s, theta_before, theta);
        const Vector3 end = Dense(x, step, crossing);
        append(sources.inPlane ? OntoPlane(end, sources.planeCentre, sources.planeNormal) : end);
        outcome.end = LineEnd::Charge;
        outcome.endCharge = charge;
        ended = true;
        break;
      }
      const bool is_point = along == to_next && along <= h;
      if (is_point) {
        append(sources.inPlane ? OntoPlane(p, sources.planeCentre, sources.planeNormal) : p);
        ++points;
        if (BeyondBound(out.points.back().Position, sources.bound)) {
          outcome.end = LineEnd::Bound;
          ended = true;
          break;
        }
        if (!(points < sources.maxPoints)) {
          outcome.end = LineEnd::StepLimit;
          ended = true;
          break;
        }
        to_next += s;
      }
      if (at_end) break;
      theta_before = theta;
      along = to_next;
    }
    if (ended) break;

    // On to the step's end; the next step's length from this one's error.
    to_next -= h;
    x = step.next;
    k1 = step.k7;
    if (sources.inPlane) {
      x = OntoPlane(x, sources.planeCentre, sources.planeNormal);
      if (!DirectionAt(sources, x, k1)) {
        outcome.end = LineEnd::ZeroField;
        break;
      }
    }
    const double grow = step.error > 0
                            ? std::clamp(kSafety * std::sqrt(std::sqrt(tol / step.error)),
                                         kLeastChange, kMostChange)
                            : kMostChange;
    h = std::min(h * grow, kLongestStep * s);
  }
  CompleteStrengths(sources, first, out);
  return outcome;
}
