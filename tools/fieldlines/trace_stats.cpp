#include "tools/fieldlines/trace_stats.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/vectors.h"
#include "program_table/start_state.h"
#include "scene/layouts.h"
#include "scene/scene_trace.h"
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

namespace {

// The figures of one line of the trace (or one traced alone) but its end: length, approach
// to the charges the tracer walks towards, drift about the pair plus, minus when measured,
// and the distance from the half-step line.
void MeasureLine(LineStats& s, const ChargeArray& charges, double power, double step,
                 const Vector3& seed, const PointArray& line, const FieldCharge* plus,
                 const FieldCharge* minus) {
  s.start = seed;
  s.points = line.size();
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
  if (plus != nullptr) s.drift = DipoleDrift(line, seed, plus->Position, minus->Position, step);
  s.halfStepDistance = HalfStepDistance(charges, power, step, seed, line);
  s.halfStepSteps = s.halfStepDistance / step;
}

}  // namespace

LineStats AnalyseLine(const ChargeArray& charges, double power, double step, const Vector3& seed,
                      bool measureDrift) {
  LineStats s;
  const RGBQUAD colour = charges.empty() ? kRed : charges[0].Colour;
  const PointArray line = TraceLine(charges, power, step, seed, colour);
  s.end = LineEndOf(charges, step, seed, line, s.endCharge);
  const bool pair = measureDrift && charges.size() >= 2;
  MeasureLine(s, charges, power, step, seed, line, pair ? &charges[0] : nullptr,
              pair ? &charges[1] : nullptr);
  return s;
}

TraceStats AnalyseTrace(const Scene& scene, const std::string& file, const Trace& trace,
                        bool lineTable) {
  TraceStats r;
  r.name = scene.name;
  r.file = file;
  r.field = scene.field;
  r.hasLines = !scene.testCurve;
  r.lineCount = int64_t(trace.lines.size());
  r.points = int64_t(trace.points.size());
  r.worstDrift = kNaN;
  const ChargeArray& c = scene.charges;
  const size_t n = c.size();
  r.charges.resize(n);
  for (size_t k = 0; k < n; ++k) {
    r.charges[k].at = c[k].Position;
    r.charges[k].q = c[k].Charge;
  }
  r.driftMeasured = scene.field.power == 2 && n == 2 && c[0].Charge == -c[1].Charge;
  const size_t plus = n == 2 && c[0].Charge > 0 ? 0 : 1;
  const double step = scene.field.step;

  std::vector<int> lines_from(n, 0);  // lines so far from each charge
  for (size_t i = 0; i < trace.lines.size(); ++i) {
    const TracedLine& line = trace.lines[i];
    r.linePoints += int64_t(line.count);
    ChargeStats& s = line.startCharge >= 0 ? r.charges[size_t(line.startCharge)] : r.sphereSeeds;
    ++s.lines;
    switch (line.end) {
      case LineEnd::Charge:
        s.CountEndAt(line.endCharge);
        ++r.reachedCharge;
        (c[size_t(line.endCharge)].Charge < 0 ? r.reachedNegative : r.reachedOther)++;
        break;
      case LineEnd::Bound: ++s.bound, ++r.bound; break;
      case LineEnd::ZeroField: ++s.zeroField, ++r.zeroField; break;
      case LineEnd::StepLimit: ++s.stepLimit, ++r.stepLimit; break;
    }
    if (!r.driftMeasured && !lineTable) continue;
    const PointArray points(trace.points.begin() + ptrdiff_t(line.first),
                            trace.points.begin() + ptrdiff_t(line.first + line.count));
    double drift = kNaN;
    if (r.driftMeasured) {
      drift = DipoleDrift(points, line.seed, c[plus].Position, c[1 - plus].Position, step);
      if (r.worstDriftLine < 0 || !(drift <= r.worstDrift)) {
        r.worstDrift = drift;
        r.worstDriftLine = int64_t(i);
      }
    }
    if (!lineTable) continue;

    LineStats l;
    const int index = line.startCharge >= 0 ? lines_from[size_t(line.startCharge)]++ : int(i);
    const bool rings = scene.field.seeding == Seeding::Rings;
    l.ring = rings ? index / kSeedsPerRing : 0;
    l.seed = rings ? index % kSeedsPerRing : index;
    l.end = line.end;
    l.endCharge = line.endCharge;
    MeasureLine(l, c, scene.field.power, step, line.seed, points, nullptr, nullptr);
    l.drift = drift;
    if (r.worstHalfStepLine < 0 || !(l.halfStepDistance <= r.worstHalfStepDistance)) {
      r.worstHalfStepDistance = l.halfStepDistance;
      r.worstHalfStepSteps = l.halfStepSteps;
      r.worstHalfStepLine = int(i);
    }
    r.lines.push_back(l);
  }
  return r;
}

int64_t ChargeStats::EndedAt(size_t k) const {
  const auto at =
      std::lower_bound(endedAt.begin(), endedAt.end(), std::pair<int32_t, int64_t>{int32_t(k), 0});
  return at != endedAt.end() && at->first == int32_t(k) ? at->second : 0;
}

void ChargeStats::CountEndAt(int32_t k) {
  const auto at =
      std::lower_bound(endedAt.begin(), endedAt.end(), std::pair<int32_t, int64_t>{k, 0});
  if (at != endedAt.end() && at->first == k)
    ++at->second;
  else
    endedAt.insert(at, {k, 1});
}

TraceStats AnalyseProgram(const ProgramVariant& program, double step, double power) {
  const Scene scene = SceneOfProgram(program, step, power);
  Trace trace;
  TraceScene(scene, 0, trace);
  return AnalyseTrace(scene, "", trace, true);
}
