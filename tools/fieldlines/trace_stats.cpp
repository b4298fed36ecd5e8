#include "tools/fieldlines/trace_stats.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/vectors.h"
#include "program_table/start_state.h"
#include "scene/layouts.h"
#include "scene/tracer.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double Dist(const Vector3& a, const Vector3& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Vector3 Sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Distance from p to the segment a-b.
double DistToSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
  const Vector3 ab = Sub(b, a);
  const double len2 = VecDot(ab, ab);
  double t = len2 > 0 ? VecDot(Sub(p, a), ab) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return Dist(p, {a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t});
}

// A run of consecutive segments of a polyline and the box around them.
struct SegmentBlock {
  size_t first = 0, last = 0;  // segments first .. last - 1
  Vector3 lo, hi;
};
constexpr size_t kBlockSegments = 32;

void Widen(SegmentBlock& b, const Vector3& v) {
  b.lo = {std::min(b.lo.x, v.x), std::min(b.lo.y, v.y), std::min(b.lo.z, v.z)};
  b.hi = {std::max(b.hi.x, v.x), std::max(b.hi.y, v.y), std::max(b.hi.z, v.z)};
}

// Distance from p to the nearest point of the block's box.
double DistToBox(const Vector3& p, const SegmentBlock& b) {
  const double dx = std::max({b.lo.x - p.x, 0.0, p.x - b.hi.x});
  const double dy = std::max({b.lo.y - p.y, 0.0, p.y - b.hi.y});
  const double dz = std::max({b.lo.z - p.z, 0.0, p.z - b.hi.z});
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

const Vector3& Vertex(const Vector3& seed, const PointArray& line, size_t j) {
  return j == 0 ? seed : line[j - 1].Position;  // vertex 0 is the seed
}

}  // namespace

PointArray TraceLine(const ChargeArray& charges, double power, double step, const Vector3& seed,
                     RGBQUAD colour) {
  PointArray line;
  TraceFieldLine(line, charges, power, seed.x, seed.y, seed.z, colour, step);
  return line;
}

LineEnd LineEndOf(const ChargeArray& charges, double step, const Vector3& seed,
                  std::span<const TracePoint> line, int& endCharge) {
  endCharge = -1;
  if (!line.empty()) {
    // The last step was taken from the point before the last one (or the seed).
    const Vector3& from = line.size() >= 2 ? line[line.size() - 2].Position : seed;
    double nearest = 0;
    for (size_t k = 0; k < charges.size(); ++k) {
      const double r = Dist(from, charges[k].Position);  // as the tracer computes it
      if (r < step && (endCharge < 0 || r < nearest)) {
        endCharge = int(k);
        nearest = r;
      }
    }
    if (endCharge >= 0) return LineEnd::Charge;
    if (line.size() == size_t(kTraceStepLimit) + 1) return LineEnd::StepLimit;
  }
  return LineEnd::ZeroField;
}

double LineLength(const Vector3& seed, const PointArray& line) {
  double length = 0;
  for (size_t j = 1; j <= line.size(); ++j)
    length += Dist(Vertex(seed, line, j - 1), Vertex(seed, line, j));
  return length;
}

double ClosestApproach(const PointArray& line, const Vector3& at) {
  double best = kNaN;
  for (const TracePoint& p : line) {
    const double d = Dist(p.Position, at);
    if (!(d >= best)) best = d;
  }
  return best;
}

double DipoleInvariant(const Vector3& p, const Vector3& plus, const Vector3& minus) {
  const Vector3 axis = Sub(minus, plus);
  const double axisLength = std::sqrt(VecDot(axis, axis));
  const Vector3 a{axis.x / axisLength, axis.y / axisLength, axis.z / axisLength};
  const Vector3 fromPlus = Sub(p, plus);
  const Vector3 fromMinus = Sub(p, minus);
  const double cosPlus = VecDot(fromPlus, a) / std::sqrt(VecDot(fromPlus, fromPlus));
  const double cosMinus = VecDot(fromMinus, a) / std::sqrt(VecDot(fromMinus, fromMinus));
  return cosPlus - cosMinus;
}

double DipoleDrift(const PointArray& line, const Vector3& seed, const Vector3& plus,
                   const Vector3& minus, double step) {
  const double reference = DipoleInvariant(seed, plus, minus);
  double drift = 0;
  for (const TracePoint& p : line) {
    if (Dist(p.Position, plus) < 2 * step || Dist(p.Position, minus) < 2 * step) continue;
    const double d = std::fabs(DipoleInvariant(p.Position, plus, minus) - reference);
    if (!(d <= drift)) drift = d;  // a value that is not a number is kept: it is the worst
  }
  return drift;
}

double HalfStepDistance(const ChargeArray& charges, double power, double step, const Vector3& seed,
                        const PointArray& line) {
  if (line.empty()) return 0;
  const double half = step / 2;

  // The half-step line, continued from its last point while it stopped only at the step
  // limit and is shorter than the line: the tracer keeps nothing but the position from
  // one step to the next, so a new call from there walks on exactly as one longer call.
  // Two full half-step traces cover the longest line; a third allows for the curve.
  const double wanted = LineLength(seed, line) + step;
  PointArray fine;
  Vector3 from = seed;
  for (int pass = 1; pass <= 3; ++pass) {
    const size_t before = fine.size();
    TraceFieldLine(fine, charges, power, from.x, from.y, from.z, kRed, half);
    if (fine.size() - before != size_t(kTraceStepLimit) + 1) break;
    int endCharge = -1;
    const std::span<const TracePoint> pass_points(fine.data() + before, fine.size() - before);
    if (LineEndOf(charges, half, from, pass_points, endCharge) != LineEnd::StepLimit) break;
    if (double(fine.size()) * half >= wanted) break;
    from = fine.back().Position;
  }
  if (fine.empty()) return kNaN;

  // Point k of the line lies k + 1 steps along it, as vertex 2 (k + 1) of the half-step
  // polyline (vertex 0 the seed) does: the segments around there give a first distance,
  // and the blocks of segments whose boxes are nearer than that are searched for a
  // nearer one, so the result is the distance to the whole polyline.
  const size_t segments = fine.size();  // vertices 0 .. fine.size()
  std::vector<SegmentBlock> blocks;
  for (size_t first = 0; first < segments; first += kBlockSegments) {
    SegmentBlock b;
    b.first = first;
    b.last = std::min(first + kBlockSegments, segments);
    b.lo = b.hi = Vertex(seed, fine, first);
    for (size_t j = first + 1; j <= b.last; ++j) Widen(b, Vertex(seed, fine, j));
    blocks.push_back(b);
  }

  constexpr size_t kWindow = 16;
  double worst = 0;
  for (size_t k = 0; k < line.size(); ++k) {
    const Vector3& p = line[k].Position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return kNaN;
    const size_t centre = std::min(2 * (k + 1), segments);
    const size_t lo = centre > kWindow ? centre - kWindow : 0;
    const size_t hi = std::min(centre + kWindow, segments);
    double best = std::numeric_limits<double>::infinity();
    for (size_t j = lo; j < hi; ++j)
      best = std::min(best, DistToSegment(p, Vertex(seed, fine, j), Vertex(seed, fine, j + 1)));
    for (const SegmentBlock& b : blocks) {
      if (!(DistToBox(p, b) < best)) continue;
      for (size_t j = b.first; j < b.last; ++j)
        best = std::min(best, DistToSegment(p, Vertex(seed, fine, j), Vertex(seed, fine, j + 1)));
    }
    worst = std::max(worst, best);
  }
  return worst;
}

LineStats AnalyseLine(const ChargeArray& charges, double power, double step, const Vector3& seed,
                      bool measureDrift) {
  LineStats s;
  s.start = seed;
  const RGBQUAD colour = charges.empty() ? kRed : charges[0].Colour;
  const PointArray line = TraceLine(charges, power, step, seed, colour);
  s.points = line.size();
  s.end = LineEndOf(charges, step, seed, line, s.endCharge);
  s.length = LineLength(seed, line);

  // Signs as the tracer follows them: a negative total is turned round.
  double total = 0;
  for (const FieldCharge& c : charges) total = total + c.Charge;
  const double sign = total < 0 ? -1 : 1;
  s.closestNegative = kNaN;
  for (const FieldCharge& c : charges) {
    if (!(c.Charge * sign < 0)) continue;
    const double d = ClosestApproach(line, c.Position);
    if (!(d >= s.closestNegative)) s.closestNegative = d;
  }

  s.drift = kNaN;
  if (measureDrift && charges.size() >= 2)
    s.drift = DipoleDrift(line, seed, charges[0].Position, charges[1].Position, step);
  s.halfStepDistance = HalfStepDistance(charges, power, step, seed, line);
  s.halfStepSteps = s.halfStepDistance / step;
  return s;
}

SceneStats AnalyseScene(const ProgramVariant& program, double step, double power) {
  SceneStats stats;
  stats.program = std::string(program.Name);
  stats.step = step;
  stats.power = power;
  stats.worstDrift = kNaN;
  switch (program.Scene.Kind) {
    case SceneKind::TestCurve: return stats;
    case SceneKind::FieldLines: break;
  }
  stats.hasLines = true;

  // The charges exactly as the scene build places them.
  const ChargeArray charges = FieldLineCharges(program.Scene.LineColour);
  stats.driftMeasured = power == 2 && charges.size() == 2 && charges[0].Charge > 0 &&
                        charges[1].Charge == -charges[0].Charge;

  const double pi = ComputePi();
  for (int ring = 0; ring < 3; ++ring) {
    for (int i = 0; i < kSeedsPerRing; ++i) {
      const Vector3 seed = FieldLineSeed(kRingLifts[ring], i, step, pi);
      LineStats line = AnalyseLine(charges, power, step, seed, stats.driftMeasured);
      line.ring = ring;
      line.seed = i;
      stats.lines.push_back(line);
    }
  }

  for (size_t n = 0; n < stats.lines.size(); ++n) {
    const LineStats& line = stats.lines[n];
    stats.totalPoints += line.points;
    switch (line.end) {
      case LineEnd::Charge:
        (charges[size_t(line.endCharge)].Charge < 0 ? stats.reachedNegative : stats.reachedOther)++;
        break;
      case LineEnd::ZeroField: ++stats.zeroField; break;
      case LineEnd::StepLimit: ++stats.stepLimit; break;
      case LineEnd::Bound: break;  // the programs' lines have no bound
    }
    if (stats.driftMeasured && (stats.worstDriftLine < 0 || !(line.drift <= stats.worstDrift))) {
      stats.worstDrift = line.drift;
      stats.worstDriftLine = int(n);
    }
    if (stats.worstHalfStepLine < 0 || !(line.halfStepDistance <= stats.worstHalfStepDistance)) {
      stats.worstHalfStepDistance = line.halfStepDistance;
      stats.worstHalfStepSteps = line.halfStepSteps;
      stats.worstHalfStepLine = int(n);
    }
  }
  return stats;
}

int CountStepLimitLines(const ProgramVariant& program, double step, double power) {
  if (program.Scene.Kind != SceneKind::FieldLines) return 0;
  const ChargeArray charges = FieldLineCharges(program.Scene.LineColour);
  const double pi = ComputePi();
  int limited = 0;
  for (int ring = 0; ring < 3; ++ring) {
    for (int i = 0; i < kSeedsPerRing; ++i) {
      const Vector3 seed = FieldLineSeed(kRingLifts[ring], i, step, pi);
      const PointArray line = TraceLine(charges, power, step, seed);
      int end_charge = -1;
      limited += LineEndOf(charges, step, seed, line, end_charge) == LineEnd::StepLimit;
    }
  }
  return limited;
}
