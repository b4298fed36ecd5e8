/*
 * Checks a scene's numbers and charges against the limits of scene_file.h, and measures the centre
 * and extent of the charges. A check returns nothing when the value passes, otherwise a phrase
 * without the value's name, to which the caller prepends a name such as "field.step ".
 * SceneProblem chains the checks and returns the first problem. Its order matters: the checks that
 * compare charges or count lines rely on a step, coordinates and strengths already found in range.
 * Nothing here keeps state between calls.
 */
#include "scene/scene_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "scene/scene_trace.h"

// The longest shortest-form double takes 24 characters, as in -2.2250738585072014e-308, so the
// buffer always suffices and the result needs no error check. Large values come out with a signed
// exponent, 1e30 as "1e+30", which is how the limits in the messages are spelled.
std::string SceneNumberText(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

namespace {

// "must be MUST, not VALUE" unless ok.
std::optional<std::string> Unless(bool ok, const char* must, double value) {
  // Callers state ok as comparisons that must hold. Every comparison with NaN is false, so NaN is
  // refused; a rule turned round into "not out of range" would let it pass.
  if (ok) return std::nullopt;
  return std::string("must be ") + must + ", not " + SceneNumberText(value);
}

}  // namespace

std::optional<std::string> PowerProblem(double power) {
  // The limit stands twice, as the constant and as words in the message, here and in the other
  // checks with a literal range. Change both together.
  return Unless(power > 0 && power <= kMaxScenePower, "a number above 0 and at most 20", power);
}

std::optional<std::string> StepProblem(double step) {
  return Unless(step >= kMinSceneStep && step <= kMaxSceneStep, "a length from 1e-15 to 10 metres",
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

// Takes 64 bits so that a count too large for the int32_t field can still be refused and quoted as
// given.
std::optional<std::string> MaxPointsProblem(int64_t points) {
  if (points >= kMinLinePoints && points <= kMaxLinePoints) return std::nullopt;
  return "must be a whole number from " + std::to_string(kMinLinePoints) + " to " +
         std::to_string(kMaxLinePoints) + ", not " + std::to_string(points);
}

std::optional<std::string> AccuracyProblem(double accuracy) {
  return Unless(accuracy >= 0 && accuracy <= kMaxSceneAccuracy,
                "a relative error from 0 (the direct sum) to 0.1", accuracy);
}

// Expects a step and a power that pass their own checks. A step of 1e-6 at power 20 gives 1e-120,
// exactly the limit, where the rounding of pow could fall just short; 1e-7 at power 20 gives
// 1e-140 and is refused.
std::optional<std::string> StepPowerProblem(double step, double power) {
  // A hair below the limit passes, so that the old least step at the greatest power does.
  if (std::pow(step, power) >= kMinStepToThePower * (1 - 1e-9)) return std::nullopt;
  char value[32];
  std::snprintf(value, sizeof value, "%.3g", std::pow(step, power));
  return "to the power field.power must be at least 1e-120, so that the field stays finite, "
         "not " +
         std::string(value) + "; use a longer step or a lower power";
}

std::optional<std::string> RadiusProblem(double radius) {
  return Unless(radius > 0 && radius <= kMaxSceneCoordinate,
                "a distance above 0 and at most 1e+06 metres", radius);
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
  // Infinity is above 0, so it needs the separate test for finiteness.
  return Unless(distance > 0 && std::isfinite(distance), "a finite distance above 0 metres",
                distance);
}

std::optional<std::string> EyeDistanceProblem(double distance) {
  return Unless(distance >= 0 && distance <= kMaxEyeDistance, "a distance from 0 to 1 metres",
                distance);
}

namespace {

// A cube of the grid of cubes at least two steps wide: two charges within one step of each other
// lie in the same cube or in neighbours, whatever the rounding of the division.
struct Cube {
  int64_t x = 0, y = 0, z = 0;
  bool operator==(const Cube&) const = default;
};

struct CubeHash {
  size_t operator()(const Cube& c) const {
    // The casts to unsigned make negative indices and overflowing products wrap in a defined way.
    // Cubes that share a hash are still told apart by operator==, so the hash affects speed only.
    uint64_t h = uint64_t(c.x) * 0x9E3779B97F4A7C15u;
    h ^= uint64_t(c.y) * 0xC2B2AE3D27D4EB4Fu + (h << 6) + (h >> 2);
    h ^= uint64_t(c.z) * 0x165667B19E3779F9u + (h << 6) + (h >> 2);
    return size_t(h);
  }
};

}  // namespace

std::optional<std::pair<size_t, size_t>> ChargesTooClose(const ChargeArray& charges, double step) {
  // Each charge in file order meets the earlier ones of its cube and the 26 about it; the
  // earliest one within a step is the pair's first, as a walk over every pair would find.
  // Cubes no narrower than a 2^-40th of the charges' reach keep every index within 2^41.
  double reach = 0;
  for (const FieldCharge& c : charges)
    reach = std::max(
        {reach, std::fabs(c.Position.x), std::fabs(c.Position.y), std::fabs(c.Position.z)});
  // Without the second term, a coordinate of 1e6 with a step of 1e-15 would give an index of 5e20,
  // beyond int64_t. Wider cubes only put more candidates in each list; the distance test still
  // decides.
  const double width = std::max(2 * step, reach * 0x1p-40);
  auto cube_of = [&](const Vector3& p) {
    return Cube{int64_t(std::floor(p.x / width)), int64_t(std::floor(p.y / width)),
                int64_t(std::floor(p.z / width))};
  };
  std::unordered_map<Cube, std::vector<size_t>, CubeHash> cubes;
  cubes.reserve(charges.size());
  for (size_t later = 0; later < charges.size(); ++later) {
    const Vector3& b = charges[later].Position;
    const Cube home = cube_of(b);
    std::optional<size_t> first;
    for (int64_t i = -1; i <= 1; ++i)
      for (int64_t j = -1; j <= 1; ++j)
        for (int64_t k = -1; k <= 1; ++k) {
          const auto found = cubes.find({home.x + i, home.y + j, home.z + k});
          if (found == cubes.end()) continue;
          for (size_t earlier : found->second) {
            const Vector3& a = charges[earlier].Position;
            const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
            // A distance of exactly one step is allowed. The negated form also counts a NaN
            // distance as too close. Cubes are visited in spatial order, not file order, hence the
            // comparison with first.
            if (!(std::sqrt(dx * dx + dy * dy + dz * dz) >= step) && (!first || earlier < *first))
              first = earlier;
          }
        }
    // Returns only after all 27 cubes are searched, since a later cube may hold an earlier charge.
    if (first) return std::pair<size_t, size_t>{*first, later};
    // Added after the search, so a charge never meets itself.
    cubes[home].push_back(later);
  }
  return std::nullopt;
}

// Takes an index from 0 and prints it from 1, as SceneProblem does for the later charge.
std::string TooCloseProblem(size_t earlier, double step) {
  return "lies within one step (" + SceneNumberText(step) + " m) of charge " +
         std::to_string(earlier + 1) + "; charges must be at least one step apart";
}

// The result indexes charges, not the list of seeding charges. With 90 lines, unit 1 and flux
// seeding, strengths 1000 and 200 give 90000 and then 108000 lines, so the second charge is
// returned. A total of exactly kMaxSceneLines passes.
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
  // Comes after the separate checks of step and power, so a value out of its own range is reported
  // as such and not as a bad combination.
  if (auto p = StepPowerProblem(f.step, f.power)) return "field.step " + *p;
  if (f.radius)
    if (auto p = RadiusProblem(*f.radius)) return "field.radius " + *p;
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
  // Runs once every coordinate and the step have passed, as the grid requires. The later charge is
  // named as the offender, the earlier one inside the message.
  if (auto pair = ChargesTooClose(setup.charges, f.step))
    return "charge " + std::to_string(pair->second + 1) + " " +
           TooCloseProblem(pair->first, f.step);
  if (auto k = ChargeOverLineLimit(setup.charges, f))
    return "charge " + std::to_string(*k + 1) + " " + LineLimitProblem();
  return std::nullopt;
}

// Each position counts equally, whatever the charge's strength or sign: x = 0, 0 and 3 give 1.
// Needs at least one charge, because it divides by their number.
Vector3 ChargesCentre(const ChargeArray& charges) {
  Vector3 sum;
  for (const FieldCharge& c : charges) {
    sum.x += c.Position.x;
    sum.y += c.Position.y;
    sum.z += c.Position.z;
  }
  const double n = double(charges.size());
  return {sum.x / n, sum.y / n, sum.z / n};
}

// For charges at x = 0, 0 and 3 about the centre 1 this gives 2. A single charge about its own
// centre gives 0, so a caller that needs a length above 0 must set its own minimum.
double ChargesExtent(const ChargeArray& charges, const Vector3& centre) {
  double extent = 0;
  for (const FieldCharge& c : charges) {
    const double dx = c.Position.x - centre.x, dy = c.Position.y - centre.y,
                 dz = c.Position.z - centre.z;
    extent = std::max(extent, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  return extent;
}
