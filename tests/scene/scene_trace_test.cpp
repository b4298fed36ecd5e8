#include "scene/scene_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "scene/field_kernel.h"
#include "scene/line_tracer.h"
#include "scene/scene_file.h"
#include "scene/tracer.h"

namespace {

Scene Parsed(const std::string& text) {
  SceneResult r = ParseSceneText(text, "t.toml");
  if (const auto* e = std::get_if<SceneError>(&r)) ADD_FAILURE() << e->Describe();
  return std::holds_alternative<Scene>(r) ? std::get<Scene>(r) : Scene{};
}

Trace Traced(const Scene& setup, int threads = 1) {
  Trace t;
  EXPECT_TRUE(TraceScene(setup, threads, t));
  return t;
}

double Dist(const Vector3& a, const Vector3& b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// Compares bits, not values: 0.0 and -0.0 differ here, and a NaN equals a NaN with the same bits.
// That is stricter than ==, which would hide a change in the sign of zero.
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool Same(const Vector3& a, const Vector3& b) {
  return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z);
}

// The field of the charges at p, written out here on its own: the sum over the charges
// not nearer than skip of q (p - at) / r^(power + 1), with q signed as the lines are
// followed (from the negative charges when the charges sum below zero).
Vector3 TestField(const ChargeArray& charges, double power, const Vector3& p, double skip,
                  bool& left_out) {
  double total = 0;
  for (const FieldCharge& c : charges) total += c.Charge;
  // A total of exactly zero keeps the sign at +1, so a balanced pair is followed from its positive
  // charge.
  const double sign = total < 0 ? -1 : 1;
  Vector3 f;
  left_out = false;
  for (const FieldCharge& c : charges) {
    const double dx = p.x - c.Position.x, dy = p.y - c.Position.y, dz = p.z - c.Position.z;
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The comparison is strict, so a skip of 0 leaves out no charge. In that case p must not lie
    // on a charge, or r would be 0 in the division below.
    if (r < skip) {
      left_out = true;
      continue;
    }
    // The extra power of r cancels the length of (dx, dy, dz). The grouping of the operations
    // matters as well, since callers compare the result bit by bit and another order could round
    // differently.
    const double q = sign * c.Charge / std::pow(r, power + 1);
    f.x += dx * q;
    f.y += dy * q;
    f.z += dz * q;
  }
  return f;
}

// The field the scene's tracer sums at p: the viewers' sum above for a scene that traces as
// they do, else the field kernel's over the charges not nearer than skip.
Vector3 SceneField(const Scene& setup, const Vector3& p, double skip, bool& left_out) {
  if (TracesAsTheViewers(setup.field))
    return TestField(setup.charges, setup.field.power, p, skip, left_out);
  double total = 0;
  for (const FieldCharge& c : setup.charges) total += c.Charge;
  std::vector<Vector3> at;
  std::vector<double> q;
  left_out = false;
  for (const FieldCharge& c : setup.charges) {
    const double dx = p.x - c.Position.x, dy = p.y - c.Position.y, dz = p.z - c.Position.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < skip) {
      left_out = true;
      continue;
    }
    at.push_back(c.Position);
    q.push_back(total < 0 ? -c.Charge : c.Charge);
  }
  return KernelField(MakeChargeLanes(at.data(), q.data(), at.size(), setup.field.power), p);
}

// The charges sum to 1.5 - 1.0 + 0.5 = 1, so lines run from charges 0 and 2 towards charge 1. At
// 90 lines per unit of charge that makes 135 and 45 lines.
const char* kThreeCharges = R"(
[field]
power = 2.5
step = 0.004
bound = 1.5
[[charge]]
at = [0.0, -0.1, 0.02]
q = 1.5
colour = "#ff0000"
[[charge]]
at = [0.03, 0.1, 0.0]
q = -1.0
colour = "#00ff00"
[[charge]]
at = [0.0, 0.0, 0.12]
q = 0.5
colour = "#0000ff"
)";

// Seeded on the viewers' rings the scene traces in their arithmetic, seeded by flux on the
// field kernel: each step is the field step from the point before in that arithmetic.
struct SeedingCase {
  Seeding seeding;
  size_t fromFirst, fromThird;  // lines from the two positive charges
};

TEST(TraceScene, EveryEulerStepIsTheFieldStepFromThePointBefore) {
  for (const SeedingCase& c :
       {SeedingCase{Seeding::Flux, 135, 45}, SeedingCase{Seeding::Rings, 90, 90}}) {
    Scene setup = Parsed(kThreeCharges);
    setup.field.seeding = c.seeding;
    const Trace t = Traced(setup);
    const double s = setup.field.step;
    ASSERT_EQ(t.lines.size(), c.fromFirst + c.fromThird);

    // Markers first, white, one per charge in file order.
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_TRUE(Same(t.points[k].Position, setup.charges[k].Position));
      EXPECT_TRUE(t.points[k].Colour == kWhite);
      EXPECT_EQ(t.lineOf[k], -1);
    }
    size_t next = 3;
    int ends[4] = {};
    for (size_t n = 0; n < t.lines.size(); ++n) {
      const TracedLine& line = t.lines[n];
      ASSERT_EQ(line.first, next);  // the lines follow one another
      next += line.count;
      ++ends[int(line.end)];
      EXPECT_EQ(line.startCharge, n < c.fromFirst ? 0 : 2);
      Vector3 from = line.seed;
      bool left_out = false;
      for (size_t i = 0; i < line.count; ++i) {
        const TracePoint& p = t.points[line.first + i];
        ASSERT_EQ(t.lineOf[line.first + i], int32_t(n));
        ASSERT_TRUE(p.Colour == setup.charges[size_t(line.startCharge)].Colour);
        const Vector3 f = SceneField(setup, from, s, left_out);
        const double k = s / std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
        const Vector3 expected{from.x + f.x * k, from.y + f.y * k, from.z + f.z * k};
        ASSERT_TRUE(Same(p.Position, expected)) << "line " << n << " point " << i;
        // Only the last step may leave a charge out, and only the last point lie beyond.
        ASSERT_EQ(left_out, line.end == LineEnd::Charge && i + 1 == line.count) << n << " " << i;
        ASSERT_EQ(std::hypot(p.Position.x, p.Position.y, p.Position.z) > setup.field.bound,
                  line.end == LineEnd::Bound && i + 1 == line.count)
            << n << " " << i;
        from = p.Position;
      }
      if (line.end == LineEnd::Charge) {
        ASSERT_EQ(line.endCharge, 1);
        EXPECT_LT(Dist(t.points[line.first + line.count - 2].Position, setup.charges[1].Position),
                  s);
      }
    }
    EXPECT_EQ(next, t.points.size());
    EXPECT_GT(ends[int(LineEnd::Charge)], 0);
    EXPECT_GT(ends[int(LineEnd::Bound)], 0);
  }
}

TEST(TraceScene, FourthOrderLinesKeepTheStopRules) {
  Scene setup = Parsed(kThreeCharges);
  setup.field.integrator = Integrator::Rk4;
  const Trace t = Traced(setup);
  const double s = setup.field.step;
  int ends[4] = {};
  for (const TracedLine& line : t.lines) {
    ++ends[int(line.end)];
    ASSERT_GE(line.count, 1u);
    ASSERT_LE(line.count, size_t(kTraceStepLimit) + 1);
    Vector3 from = line.seed;
    for (size_t i = 0; i < line.count; ++i) {
      const Vector3& p = t.points[line.first + i].Position;
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
      // Each step is at most one step long: the mean of four unit directions.
      ASSERT_LE(Dist(p, from), s * (1 + 1e-12));
      ASSERT_GT(Dist(p, from), 0.5 * s);
      const bool last = i + 1 == line.count;
      ASSERT_EQ(std::hypot(p.x, p.y, p.z) > setup.field.bound, line.end == LineEnd::Bound && last);
      // Only the step from a point within one step of a charge is the last.
      double nearest = std::numeric_limits<double>::infinity();
      for (const FieldCharge& c : setup.charges)
        nearest = std::min(nearest, Dist(from, c.Position));
      ASSERT_EQ(nearest < s, line.end == LineEnd::Charge && last);
      from = p;
    }
    if (line.end == LineEnd::Charge) {
      EXPECT_EQ(line.endCharge, 1);
    }
  }
  EXPECT_GT(ends[int(LineEnd::Charge)], 0);
  EXPECT_GT(ends[int(LineEnd::Bound)], 0);
}

TEST(TraceScene, StrengthIsTheFieldsMagnitudeAtEveryPoint) {
  for (const char* integrator : {"euler", "rk4"}) {
    Scene setup = Parsed(kThreeCharges);
    setup.field.integrator = std::string(integrator) == "rk4" ? Integrator::Rk4 : Integrator::Euler;
    const Trace t = Traced(setup);
    for (size_t i = 0; i < t.points.size(); ++i) {
      if (t.lineOf[i] < 0) {
        ASSERT_EQ(t.strength[i], 0);
        continue;
      }
      bool left_out = false;
      const Vector3 f = SceneField(setup, t.points[i].Position, 0, left_out);
      ASSERT_TRUE(Same(t.strength[i], std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z)))
          << integrator << " point " << i;
    }
  }
}

TEST(FieldAt, TheSumOfTheChargesFields) {
  ChargeArray charges = Parsed(kThreeCharges).charges;
  for (int extra = 0; extra < 8; ++extra)  // 3 charges, then 11: both kinds of storage
    charges.push_back({{0.3 * extra, -0.2, 0.1 * extra}, extra % 2 ? 2.0 : -0.5, kRed});
  for (size_t n : {size_t(3), charges.size()}) {
    const ChargeArray some(charges.begin(), charges.begin() + ptrdiff_t(n));
    double total = 0;
    for (const FieldCharge& c : some) total += c.Charge;
    for (const Vector3& p : {Vector3{0.01, 0.02, 0.03}, Vector3{-1, 2, 0.5}}) {
      bool left_out = false;
      Vector3 expected = TestField(some, 2.5, p, 0, left_out);
      // TestField turns the field round when the charges sum below zero, while FieldAt keeps the
      // charges' own signs, so the turn is undone before comparing.
      if (total < 0) expected = {-expected.x, -expected.y, -expected.z};  // as charged
      EXPECT_TRUE(Same(FieldAt(some, 2.5, p), expected)) << n;
    }
  }
}

TEST(SeedsAround, FluxLinesInProportionToStrengthRoundedHalvesToEven) {
  const Scene setup = Parsed(R"(
[field]
lines = 90
[[charge]]
at = [0.0, 0.0, 0.0]
q = 2.0
[[charge]]
at = [0.5, 0.0, 0.0]
q = 0.25
[[charge]]
at = [0.0, 0.5, 0.0]
q = 0.75
[[charge]]
at = [0.0, 0.0, 0.5]
q = 1e-6
[[charge]]
at = [0.5, 0.5, 0.5]
q = -1.0
)");
  // 90 x 0.25 = 22.5 rounds to 22, 90 x 0.75 = 67.5 to 68, a tiny charge still has one line;
  // the negative charge seeds none.
  const Trace t = Traced(setup, 3);
  int per_charge[5] = {};
  for (const TracedLine& line : t.lines) ++per_charge[line.startCharge];
  EXPECT_EQ(per_charge[0], 180);
  EXPECT_EQ(per_charge[1], 22);
  EXPECT_EQ(per_charge[2], 68);
  EXPECT_EQ(per_charge[3], 1);
  EXPECT_EQ(per_charge[4], 0);
  EXPECT_EQ(SeedingCharges(setup.charges), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST(SeedsAround, FluxSeedsSpreadEvenlyOverTheSphere) {
  const double pi = std::acos(-1.0);
  for (double q : {1.0 / 90, 0.1, 1.0, 2.0, -5.0, 11.0}) {
    FieldSettings field;
    field.step = 0.02;
    const FieldCharge charge{{0.1, -0.2, 0.3}, q, kRed};
    const std::vector<Vector3> seeds = SeedsAround(charge, field, pi);
    ASSERT_EQ(int64_t(seeds.size()), SeedCount(charge, field));
    // Just outside one step. The tracer leaves out a charge nearer than a step and ends the line
    // there, so a seed any closer would end its line at once.
    const double radius = field.step * 1.0001;
    for (const Vector3& s : seeds) ASSERT_NEAR(Dist(s, charge.Position), radius, 1e-15);
    if (seeds.size() < 2) continue;
    // The spacing of a hexagonal lattice of as many points on the sphere; no seed may be
    // much nearer than that to its nearest neighbour.
    const double n = double(seeds.size());
    // Each of n seeds has an area of 4 pi r^2 / n, and a hexagonal cell of spacing d covers
    // sqrt(3)/2 d^2; equating the two gives this formula. For 90 seeds d is about 0.40 r, so the
    // nearest pair must be more than about 0.30 r apart.
    const double spacing = radius * std::sqrt(8 * pi / (std::sqrt(3.0) * n));
    double nearest = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < seeds.size(); ++i)
      for (size_t j = i + 1; j < seeds.size(); ++j)
        nearest = std::min(nearest, Dist(seeds[i], seeds[j]));
    EXPECT_GT(nearest, 0.75 * spacing) << q << ": " << seeds.size() << " seeds";
    // And the seeds are balanced: their mean lies near the charge.
    Vector3 mean;
    for (const Vector3& s : seeds) mean = {mean.x + s.x / n, mean.y + s.y / n, mean.z + s.z / n};
    // The allowance shrinks as seeds are added: with 90 seeds the mean must lie within 2/90, about
    // 0.022, of the radius from the charge.
    EXPECT_LT(Dist(mean, charge.Position), radius * 2 / n) << q;
  }
}

// cos(angle at plus) - cos(angle at minus) between the axis from plus to minus and the
// direction to p: constant along each line of a +q, -q pair at power 2.
double Invariant(const Vector3& p, const Vector3& plus, const Vector3& minus) {
  // The axis is scaled to unit length so that the dot products below are cosines. Midway between
  // the charges the result is 1 - (-1) = 2, and far away the two cosines agree and it tends to 0.
  // It is undefined on either charge, where the distance is 0.
  const double axis = Dist(plus, minus);
  const Vector3 a{(minus.x - plus.x) / axis, (minus.y - plus.y) / axis, (minus.z - plus.z) / axis};
  auto cosine = [&](const Vector3& c) {
    const Vector3 d{p.x - c.x, p.y - c.y, p.z - c.z};
    return (d.x * a.x + d.y * a.y + d.z * a.z) / std::hypot(d.x, d.y, d.z);
  };
  return cosine(plus) - cosine(minus);
}

// The worst drift of the invariant over the lines of the viewers' dipole at power 2, step
// 0.01, leaving out points within two steps of a charge.
double WorstDipoleDrift(Integrator integrator) {
  Scene setup = Parsed(R"(
[field]
power = 2
step = 0.01
seeding = "rings"
[[charge]]
at = [0.0, -0.1, 0.0]
q = 1
[[charge]]
at = [0.0, 0.1, 0.0]
q = -1
)");
  setup.field.integrator = integrator;
  const Trace t = Traced(setup);
  const Vector3 plus = setup.charges[0].Position, minus = setup.charges[1].Position;
  double worst = 0;
  for (const TracedLine& line : t.lines) {
    EXPECT_EQ(line.end, LineEnd::Charge);
    const double reference = Invariant(line.seed, plus, minus);
    for (size_t i = line.first; i < line.first + line.count; ++i) {
      const Vector3& p = t.points[i].Position;
      if (Dist(p, plus) < 0.02 || Dist(p, minus) < 0.02) continue;
      worst = std::max(worst, std::fabs(Invariant(p, plus, minus) - reference));
    }
  }
  return worst;
}

TEST(TraceScene, FourthOrderLinesKeepTheDipoleInvariant) {
  const double euler = WorstDipoleDrift(Integrator::Euler);
  const double rk4 = WorstDipoleDrift(Integrator::Rk4);
  RecordProperty("euler_drift", std::to_string(euler));
  RecordProperty("rk4_drift", std::to_string(rk4));
  std::printf("worst dipole drift at step 0.01: euler %.3g, rk4 %.3g\n", euler, rk4);
  // The lower bound on Euler shows that the measure does detect drift. With both limits met, the
  // fourth-order drift is at least 500 times smaller.
  EXPECT_GT(euler, 0.05);
  EXPECT_LE(rk4, 1e-4);
}

void ExpectSameScenes(const Trace& a, const Trace& b, const std::string& what) {
  ASSERT_EQ(a.points.size(), b.points.size()) << what;
  for (size_t i = 0; i < a.points.size(); ++i) {
    ASSERT_TRUE(Same(a.points[i].Position, b.points[i].Position)) << what << " point " << i;
    ASSERT_TRUE(a.points[i].Colour == b.points[i].Colour) << what << " point " << i;
    ASSERT_TRUE(Same(a.strength[i], b.strength[i])) << what << " point " << i;
  }
  EXPECT_EQ(a.lineOf, b.lineOf) << what;
  ASSERT_EQ(a.lines.size(), b.lines.size()) << what;
  for (size_t n = 0; n < a.lines.size(); ++n) {
    EXPECT_EQ(a.lines[n].first, b.lines[n].first);
    EXPECT_EQ(a.lines[n].count, b.lines[n].count);
    EXPECT_EQ(a.lines[n].end, b.lines[n].end);
    EXPECT_EQ(a.lines[n].endCharge, b.lines[n].endCharge);
    EXPECT_EQ(a.lines[n].startCharge, b.lines[n].startCharge);
    EXPECT_TRUE(Same(a.lines[n].seed, b.lines[n].seed));
  }
}

TEST(TraceScene, ParallelEqualsSerial) {
  for (Integrator integrator : {Integrator::Euler, Integrator::Rk4}) {
    Scene setup = Parsed(kThreeCharges);
    setup.field.integrator = integrator;
    setup.field.colour = LineColouring::Strength;
    const Trace serial = Traced(setup, 1);
    for (int threads : {2, 7, 0}) {
      const Trace parallel = Traced(setup, threads);
      ExpectSameScenes(
          serial, parallel,
          std::string(IntegratorName(integrator)) + " at " + std::to_string(threads) + " threads");
    }
  }
}

TEST(TraceScene, LinesJoinedOnWorkersEqualSerialAtEveryCount) {
  // The traced lines are copied into place on the workers in groups of whole lines: with
  // one line, with fewer lines than workers, with as many groups as lines and with many
  // more, by flux and sphere seeding, the scene is the one traced on one thread.
  struct JoinCase {
    Seeding seeding;
    int32_t lines;
  };
  const JoinCase cases[] = {{Seeding::Flux, 1},  {Seeding::Flux, 3},   {Seeding::Flux, 13},
                            {Seeding::Flux, 64}, {Seeding::Sphere, 5}, {Seeding::Sphere, 40},
                            {Seeding::Flux, 300}};
  for (const JoinCase& c : cases) {
    Scene setup = Parsed(kThreeCharges);
    setup.field.seeding = c.seeding;
    setup.field.lines = c.lines;
    setup.field.integrator = Integrator::Rk4;
    const Trace serial = Traced(setup, 1);
    for (int threads : {2, 3, 4, 8, 15, 16, 64, 0}) {
      ExpectSameScenes(
          serial, Traced(setup, threads),
          std::to_string(c.lines) + " lines at " + std::to_string(threads) + " threads");
      if (HasFatalFailure()) return;
    }
  }
}

TEST(TraceScene, TracesAtOnceFromSeveralThreadsEachEqualSerial) {
  Scene setup = Parsed(kThreeCharges);
  setup.field.integrator = Integrator::Rk4;
  const Trace serial = Traced(setup, 1);
  std::vector<Trace> results(4);
  std::vector<std::thread> callers;
  for (size_t c = 0; c < results.size(); ++c)
    callers.emplace_back([&, c] { TraceScene(setup, 5, results[c]); });
  for (std::thread& t : callers) t.join();
  for (const Trace& r : results) ExpectSameScenes(serial, r, "a trace beside others");
}

TEST(TraceScene, ACancelledTraceLeavesTheSceneAsItWas) {
  const Scene setup = Parsed(kThreeCharges);
  Trace out = Traced(setup);
  const size_t before = out.points.size();
  TraceControl control;
  control.cancel = true;
  EXPECT_FALSE(
      TraceScene(Parsed(std::string(kThreeCharges) + "[[charge]]\nat = [1, 1, 1]\nq = 3\n"), 4, out,
                 &control));
  EXPECT_EQ(out.points.size(), before);
  EXPECT_EQ(control.linesTotal.load(), 135u + 45u + 270u);

  TraceControl counted;
  Trace fresh;
  EXPECT_TRUE(TraceScene(setup, 4, fresh, &counted));
  EXPECT_EQ(counted.linesTotal.load(), 180u);
  EXPECT_EQ(counted.linesDone.load(), 180u);
}

TEST(ColourByStrength, LogStrengthOnTheMapBetweenPercentiles) {
  Scene setup = Parsed(kThreeCharges);
  setup.field.colour = LineColouring::Strength;
  const Trace t = Traced(setup);
  // Markers stay white; the weakest points take the map's first colour, the strongest
  // its last, and a stronger point never takes a colour further down the map.
  std::vector<size_t> order;
  for (size_t i = 0; i < t.points.size(); ++i) {
    if (t.lineOf[i] < 0)
      EXPECT_TRUE(t.points[i].Colour == kWhite);
    else
      order.push_back(i);
  }
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return t.strength[a] < t.strength[b]; });
  const RGBQUAD low = StrengthColour(0), high = StrengthColour(1);
  EXPECT_TRUE(t.points[order.front()].Colour == low);
  EXPECT_TRUE(t.points[order[order.size() / 100]].Colour == low);
  EXPECT_TRUE(t.points[order.back()].Colour == high);
  EXPECT_TRUE(t.points[order[order.size() - 1 - order.size() / 100]].Colour == high);
  EXPECT_FALSE(t.points[order[order.size() / 2]].Colour == low);
  EXPECT_FALSE(t.points[order[order.size() / 2]].Colour == high);
  // Viridis grows brighter from end to end: green rises along the map.
  int last_green = -1;
  for (size_t i : order) {
    ASSERT_GE(int(t.points[i].Colour.rgbGreen), last_green);
    last_green = t.points[i].Colour.rgbGreen;
  }
  EXPECT_TRUE((StrengthColour(0) == RGBQUAD{84, 1, 68, 0}));
  EXPECT_TRUE((StrengthColour(1) == RGBQUAD{37, 231, 253, 0}));
  EXPECT_TRUE(StrengthColour(-1) == StrengthColour(0));
  EXPECT_TRUE(StrengthColour(std::nan("")) == StrengthColour(0));
}

TEST(Presets, EveryPresetParsesAndTraces) {
  for (const char* name : {"dipole", "like_charges", "plus_two_minus_one", "quadrupole",
                           "three_in_a_row", "ring_of_eight", "molecule"}) {
    const std::string path = std::string(FIELDLINES_SCENES_DIR) + "/" + name + ".toml";
    const SceneResult r = ReadSceneFile(path);
    ASSERT_TRUE(std::holds_alternative<Scene>(r)) << std::get<SceneError>(r).Describe();
    const Scene& setup = std::get<Scene>(r);
    EXPECT_FALSE(SceneProblem(setup).has_value()) << name;
    const Trace t = Traced(setup, 0);
    ASSERT_FALSE(t.lines.empty()) << name;
    size_t at_limit = 0;
    for (const TracedLine& line : t.lines) at_limit += line.end == LineEnd::StepLimit;
    EXPECT_LE(at_limit * 50, t.lines.size()) << name << ": lines at the step limit";
    for (const TracePoint& p : t.points)
      ASSERT_TRUE(std::isfinite(p.Position.x) && std::isfinite(p.Position.y) &&
                  std::isfinite(p.Position.z))
          << name;
  }
}

// The shares of a trace joined in order are the whole trace: its points, strengths, the
// points' lines and the lines' records (counted from the share's own), for shares with no lines
// too, and for strength colours and the test curve, which share 0 holds whole.
TEST(TraceScenePart, SharesJoinedInOrderAreTheWholeTrace) {
  std::vector<Scene> scenes;
  for (const char* name : {"ring_of_eight", "three_in_a_row"}) {
    const SceneResult r = ReadSceneFile(std::string(FIELDLINES_SCENES_DIR) + "/" + name + ".toml");
    ASSERT_TRUE(std::holds_alternative<Scene>(r));
    scenes.push_back(std::get<Scene>(r));
  }
  scenes.push_back(scenes[0]);
  scenes.back().field.colour = LineColouring::Strength;
  scenes.push_back(scenes[0]);
  scenes.back().field.lines = 1;  // 4 lines: shares with no lines
  scenes.push_back(scenes[0]);
  scenes.back().testCurve = true;
  for (size_t s = 0; s < scenes.size(); ++s) {
    const Trace whole = Traced(scenes[s]);
    for (const size_t parts : {1, 2, 3, 7}) {
      Trace joined;
      for (size_t part = 0; part < parts; ++part) {
        Trace share;
        ASSERT_TRUE(TraceScenePart(scenes[s], part, parts, 2, share));
        AppendTraceShare(joined, share);
      }
      SCOPED_TRACE("scene " + std::to_string(s) + ", " + std::to_string(parts) + " parts");
      ASSERT_EQ(joined.points.size(), whole.points.size());
      ASSERT_EQ(joined.lines.size(), whole.lines.size());
      for (size_t k = 0; k < whole.points.size(); ++k) {
        ASSERT_TRUE(Same(joined.points[k].Position, whole.points[k].Position)) << k;
        ASSERT_TRUE(joined.points[k].Colour == whole.points[k].Colour) << k;
        ASSERT_TRUE(Same(joined.strength[k], whole.strength[k])) << k;
        ASSERT_EQ(joined.lineOf[k], whole.lineOf[k]) << k;
      }
      for (size_t i = 0; i < whole.lines.size(); ++i) {
        EXPECT_EQ(joined.lines[i].first, whole.lines[i].first);
        EXPECT_EQ(joined.lines[i].count, whole.lines[i].count);
        EXPECT_EQ(joined.lines[i].end, whole.lines[i].end);
      }
    }
  }
}

}  // namespace
