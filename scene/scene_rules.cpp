#include "scene/scene_rules.h"

#include <charconv>
#include <cmath>

#include "scene/scene_trace.h"

std::string SceneNumberText(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

namespace {

// "must be MUST, not VALUE" unless ok.
std::optional<std::string> Unless(bool ok, const char* must, double value) {
  if (ok) return std::nullopt;
  return std::string("must be ") + must + ", not " + SceneNumberText(value);
}

}  // namespace

std::optional<std::string> PowerProblem(double power) {
  return Unless(power > 0 && power <= kMaxScenePower, "a number above 0 and at most 20", power);
}

std::optional<std::string> StepProblem(double step) {
  return Unless(step >= kMinSceneStep && step <= kMaxSceneStep, "a length from 1e-06 to 10 metres",
                step);
}

std::optional<std::string> BoundProblem(double bound) {
  return Unless(bound > 0 && !std::isnan(bound), "a distance above 0 metres", bound);
}

std::optional<std::string> ToleranceProblem(double tolerance) {
  return Unless(tolerance >= kMinTolerance && tolerance <= kMaxTolerance,
                "a length from 1e-15 to 0.001 metres", tolerance);
}

std::optional<std::string> ChargeUnitProblem(double unit) {
  return Unless(unit >= kMinChargeStrength && unit <= kMaxChargeStrength,
                "a strength from 1e-30 to 1e+30", unit);
}

std::optional<std::string> MaxPointsProblem(int64_t points) {
  if (points >= kMinLinePoints && points <= kMaxLinePoints) return std::nullopt;
  return "must be a whole number from " + std::to_string(kMinLinePoints) + " to " +
         std::to_string(kMaxLinePoints) + ", not " + std::to_string(points);
}

std::optional<std::string> AccuracyProblem(double accuracy) {
  return Unless(accuracy >= 0 && accuracy <= kMaxSceneAccuracy,
                "a relative error from 0 (the direct sum) to 0.1", accuracy);
}

std::optional<std::string> StrengthProblem(double q) {
  return Unless(std::fabs(q) >= kMinChargeStrength && std::fabs(q) <= kMaxChargeStrength,
                "a signed strength from 1e-30 to 1e+30 in size (not 0)", q);
}

std::optional<std::string> CoordinateProblem(double c) {
  return Unless(std::fabs(c) <= kMaxSceneCoordinate, "a finite coordinate of at most 1e+06 metres",
                c);
}

std::optional<std::string> LinesProblem(int64_t lines) {
  if (lines >= 1 && lines <= kMaxLinesPerUnitCharge) return std::nullopt;
  return "must be a whole number from 1 to " + std::to_string(kMaxLinesPerUnitCharge) + ", not " +
         std::to_string(lines);
}

std::optional<std::string> ViewDistanceProblem(double distance) {
  return Unless(distance > 0 && std::isfinite(distance), "a finite distance above 0 metres",
                distance);
}

std::optional<std::string> EyeDistanceProblem(double distance) {
  return Unless(distance >= 0 && distance <= kMaxEyeDistance, "a distance from 0 to 1 metres",
                distance);
}

std::optional<std::pair<size_t, size_t>> ChargesTooClose(const ChargeArray& charges, double step) {
  for (size_t later = 1; later < charges.size(); ++later) {
    const Vector3& b = charges[later].Position;
    for (size_t earlier = 0; earlier < later; ++earlier) {
      const Vector3& a = charges[earlier].Position;
      const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
      if (!(std::sqrt(dx * dx + dy * dy + dz * dz) >= step))
        return std::pair<size_t, size_t>{earlier, later};
    }
  }
  return std::nullopt;
}

std::string TooCloseProblem(size_t earlier, double step) {
  return "lies within one step (" + SceneNumberText(step) + " m) of charge " +
         std::to_string(earlier + 1) + "; charges must be at least one step apart";
}

std::optional<size_t> ChargeOverLineLimit(const ChargeArray& charges, const FieldSettings& field) {
  int64_t total = 0;
  for (int32_t k : SeedingCharges(charges)) {
    total += SeedCount(charges[size_t(k)], field);
    if (total > kMaxSceneLines) return size_t(k);
  }
  return std::nullopt;
}

std::string LineLimitProblem() {
  return "brings the scene over " + std::to_string(kMaxSceneLines) +
         " lines in all; use fewer lines per unit charge (field.lines) or fewer charges";
}

std::optional<std::string> SceneProblem(const Scene& setup) {
  const FieldSettings& f = setup.field;
  if (auto p = PowerProblem(f.power)) return "field.power " + *p;
  if (auto p = StepProblem(f.step)) return "field.step " + *p;
  if (auto p = BoundProblem(f.bound)) return "field.bound " + *p;
  if (auto p = AccuracyProblem(f.accuracy)) return "field.accuracy " + *p;
  if (auto p = LinesProblem(f.lines)) return "field.lines " + *p;
  if (auto p = ToleranceProblem(f.tolerance)) return "field.tolerance " + *p;
  if (auto p = ChargeUnitProblem(f.chargeUnit)) return "field.charge_unit " + *p;
  if (auto p = MaxPointsProblem(f.maxPoints)) return "field.max_points " + *p;
  if (setup.charges.empty()) return std::string("a scene needs at least one [[charge]]");
  if (setup.charges.size() > size_t(kMaxSceneCharges))
    return "a scene holds at most " + std::to_string(kMaxSceneCharges) + " charges";
  for (size_t k = 0; k < setup.charges.size(); ++k) {
    const FieldCharge& c = setup.charges[k];
    const std::string name = "charge " + std::to_string(k + 1);
    if (auto p = StrengthProblem(c.Charge)) return name + " q " + *p;
    for (double v : {c.Position.x, c.Position.y, c.Position.z})
      if (auto p = CoordinateProblem(v)) return name + " at " + *p;
  }
  if (setup.view.viewDistance)
    if (auto p = ViewDistanceProblem(*setup.view.viewDistance)) return "view.view_distance " + *p;
  if (setup.view.eyeDistance)
    if (auto p = EyeDistanceProblem(*setup.view.eyeDistance)) return "view.eye_distance " + *p;
  if (auto pair = ChargesTooClose(setup.charges, f.step))
    return "charge " + std::to_string(pair->second + 1) + " " +
           TooCloseProblem(pair->first, f.step);
  if (auto k = ChargeOverLineLimit(setup.charges, f))
    return "charge " + std::to_string(*k + 1) + " " + LineLimitProblem();
  return std::nullopt;
}
