// A scene's line under the viewers' step rule: their walk, watched for the strengths, the
// charge that ends the line and the bound.

#include <cmath>

#include "scene/euler_walk.h"
#include "scene/line_tracer.h"

namespace {

class SceneWatch {
 public:
  SceneWatch(std::vector<double>& strength, double bound, int32_t maxPoints)
      : strength_(strength), bound_(bound), step_limit_(maxPoints - 1) {}

  void Near(size_t k, double r) {
    if (outcome_.endCharge < 0 || r < nearest_) {
      outcome_.endCharge = int32_t(k);
      nearest_ = r;
    }
  }
  // The field at the seed comes first and belongs to no point; each later one is the
  // field at the point appended last, unless a charge was left out of its sum.
  void Field(double sq, bool stop) {
    if (at_seed_) {
      at_seed_ = false;
      return;
    }
    strength_.push_back(stop ? kStrengthLater : std::sqrt(sq));
  }
  bool Beyond(const Vector3& p) { return BeyondBound(p, bound_); }
  void End(LineEnd end) { outcome_.end = end; }
  int StepLimit() const { return step_limit_; }

  LineOutcome Outcome() const {
    LineOutcome o = outcome_;
    if (o.end != LineEnd::Charge) o.endCharge = -1;
    return o;
  }

 private:
  std::vector<double>& strength_;
  double bound_;
  int step_limit_;
  bool at_seed_ = true;
  double nearest_ = 0;
  LineOutcome outcome_;
};

}  // namespace

LineOutcome TraceEulerLine(const TraceSources& sources, const Vector3& seed, RGBQUAD colour,
                           LineBuffers& out) {
  const size_t first = out.points.size();
  SceneWatch watch(out.strength, sources.bound, sources.maxPoints);
  if (sources.viewersArithmetic) {
    EulerWalk(out.points, sources.charges, sources.power, seed.x, seed.y, seed.z, colour,
              sources.step, watch);
  } else {
    // The same steps on the kernel; the charges within one step are found again, and left
    // out, only for the last step.
    const double s = sources.step, below = NearSquare(s);
    EulerSteps(out.points, seed.x, seed.y, seed.z, colour, s, watch,
               [&](double x, double y, double z, bool& stop) {
                 bool near = false;
                 const Vector3 f = KernelField(sources.lanes, {x, y, z}, below, near);
                 if (!near) return f;
                 stop = true;
                 const ChargeLanes rest = ChargesBeyond(
                     sources, {x, y, z}, s, [&](size_t k, double r) { watch.Near(k, r); });
                 return KernelField(rest, {x, y, z});
               });
  }
  CompleteStrengths(sources, first, out);
  return watch.Outcome();
}
