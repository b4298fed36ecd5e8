// The adaptive tracer on the dipole (its invariant and its stop radius), charges in any
// unit, and the points of a line at most.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <variant>

#include "scene/scene_file.h"
#include "scene/scene_trace.h"

namespace {

Scene Parsed(const std::string& text) {
  SceneResult r = ParseSceneText(text, "t.toml");
  if (const auto* e = std::get_if<SceneError>(&r)) ADD_FAILURE() << e->Describe();
  return std::holds_alternative<Scene>(r) ? std::get<Scene>(r) : Scene{};
}

Trace Traced(const Scene& setup) {
  Trace t;
  EXPECT_TRUE(TraceScene(setup, 0, t));
  return t;
}

double Dist(const Vector3& a, const Vector3& b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// cos theta+ - cos theta-, the angles at the charges from the axis plus to minus: constant
// along a field line of the dipole at power 2.
double Invariant(const Vector3& p, const Vector3& plus, const Vector3& minus) {
  const Vector3 axis{minus.x - plus.x, minus.y - plus.y, minus.z - plus.z};
  const double length = std::hypot(axis.x, axis.y, axis.z);
  auto cosine = [&](const Vector3& c) {
    const Vector3 d{p.x - c.x, p.y - c.y, p.z - c.z};
    return (d.x * axis.x + d.y * axis.y + d.z * axis.z) / (length * std::hypot(d.x, d.y, d.z));
  };
  return cosine(plus) - cosine(minus);
}

std::string Dipole(const std::string& seeding, double step) {
  return "[field]\npower = 2\nstep = " + std::to_string(step) + "\nseeding = \"" + seeding +
         "\"\nintegrator = \"adaptive\"\n"
         "[[charge]]\nat = [0.0, -0.1, 0.0]\nq = 1\n[[charge]]\nat = [0.0, 0.1, 0.0]\nq = -1\n";
}

struct DipoleCase {
  const char* seeding;
  double step;
  double drift;    // the worst drift allowed, away from the charges
  double spacing;  // a chord of one step of arc length is shorter by at most this fraction
};

// Every line of the dipole ends at the negative charge, its last point on the sphere of
// radius step about it; the points between lie one step of arc length apart and keep the
// invariant.
TEST(AdaptiveTracer, DipoleLinesKeepTheInvariantAndEndOnTheStopRadius) {
  const DipoleCase cases[] = {{"rings", 0.01, 1e-9, 1e-3},
                              {"flux", 0.01, 1e-9, 1e-3},
                              {"plane", 0.01, 1e-9, 1e-3},
                              {"rings", 0.02, 1e-9, 4e-3},
                              {"rings", 0.005, 1e-9, 3e-4}};
  for (const DipoleCase& c : cases) {
    const std::string what = std::string(c.seeding) + " at step " + std::to_string(c.step);
    const Scene setup = Parsed(Dipole(c.seeding, c.step));
    const Trace t = Traced(setup);
    const Vector3 plus = setup.charges[0].Position, minus = setup.charges[1].Position;
    double worst = 0, worst_radius = 0, worst_spacing = 0;
    size_t outward = 0;
    ASSERT_FALSE(t.lines.empty()) << what;
    for (const TracedLine& line : t.lines) {
      ASSERT_GE(line.count, 2u) << what;
      // Flux and plane seeding send a few lines out along the axis, to the point limit.
      if (line.end != LineEnd::Charge) {
        ASSERT_EQ(line.end, LineEnd::StepLimit) << what;
        ASSERT_EQ(line.count, 4001u) << what;
        ++outward;
      } else {
        ASSERT_EQ(line.endCharge, 1) << what;
      }
      const double reference = Invariant(line.seed, plus, minus);
      for (size_t i = line.first; i < line.first + line.count; ++i) {
        const Vector3& p = t.points[i].Position;
        if (Dist(p, plus) < 2 * c.step || Dist(p, minus) < 2 * c.step) continue;
        worst = std::max(worst, std::fabs(Invariant(p, plus, minus) - reference));
      }
      const Vector3& last = t.points[line.first + line.count - 1].Position;
      if (line.end == LineEnd::Charge)
        worst_radius = std::max(worst_radius, std::fabs(Dist(last, minus) / c.step - 1));
      // Chords of one step of arc length on a curve: a little shorter than a step (the
      // last point, on the stop radius, is nearer).
      const size_t spaced = line.first + line.count - (line.end == LineEnd::Charge ? 1 : 0);
      for (size_t i = line.first + 1; i < spaced; ++i) {
        const double chord = Dist(t.points[i].Position, t.points[i - 1].Position);
        EXPECT_LE(chord, c.step * (1 + 1e-12)) << what;
        worst_spacing = std::max(worst_spacing, 1 - chord / c.step);
      }
    }
    std::printf("%s: worst drift %.3g, end radius off by %.3g steps, spacing off by %.3g\n",
                what.c_str(), worst, worst_radius, worst_spacing);
    EXPECT_LE(worst, c.drift) << what;
    EXPECT_LT(outward * 10, t.lines.size()) << what;
    EXPECT_LE(worst_radius, 1e-9) << what;
    EXPECT_LE(worst_spacing, c.spacing) << what;
  }
}

// A charge alone: its lines run radially out to the bound, each point a step beyond the one
// before, and stop at the point limit without a bound.
TEST(AdaptiveTracer, ASingleChargesLinesAreRadial) {
  Scene setup = Parsed(
      "[field]\nintegrator = \"adaptive\"\nlines = 20\nbound = 0.5\n"
      "[[charge]]\nat = [0.1, 0.2, 0.3]\nq = 1\n");
  const Trace t = Traced(setup);
  ASSERT_EQ(t.lines.size(), 20u);
  for (const TracedLine& line : t.lines) {
    EXPECT_EQ(line.end, LineEnd::Bound);
    for (size_t i = line.first; i < line.first + line.count; ++i) {
      const double r = Dist(t.points[i].Position, setup.charges[0].Position);
      EXPECT_NEAR(r, 0.01 * 1.0001 + 0.01 * double(i - line.first + 1), 1e-12);
    }
  }
}

// The points of one line at most, for every integrator: a single charge's lines run to
// the limit before a far bound.
TEST(FieldSettings, MaxPointsEndsEveryTracersLines) {
  for (const char* integrator : {"euler", "rk4", "adaptive"}) {
    for (int32_t most : {2, 100, 4001, 6000}) {
      const Scene setup =
          Parsed("[field]\nintegrator = \"" + std::string(integrator) +
                 "\"\nlines = 3\nbound = 1e6\nmax_points = " + std::to_string(most) +
                 "\n[[charge]]\nat = [0.0, 0.0, 0.0]\nq = 1\n");
      ASSERT_EQ(setup.field.maxPoints, most);
      const Trace t = Traced(setup);
      for (const TracedLine& line : t.lines) {
        EXPECT_EQ(line.end, LineEnd::StepLimit) << integrator << " " << most;
        EXPECT_EQ(line.count, size_t(most)) << integrator << " " << most;
      }
    }
  }
  EXPECT_EQ(Parsed("[[charge]]\nat = [0.0, 0.0, 0.0]\nq = 1\n").field.maxPoints, 4001);
}

struct BoundCase {
  const char* what;
  std::string scene;
  double bound;  // infinity: none
  LineEnd end;   // how the first line ends
};

// Without a bound, flux and plane scenes of charges of one sign end their lines at
// kDefaultBoundExtents times the charges' extent beyond their centre, at least
// kDefaultBoundSteps steps; scenes with charges of both signs and ring seeding keep none.
TEST(LineBound, ScenesOfOneSignEndTheirLinesOfThemselves) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::string one = "[[charge]]\nat = [0.0, 0.3, 0.4]\nq = 2\n";
  const std::string pair =
      "[[charge]]\nat = [0.0, 0.0, 0.0]\nq = -1\n"
      "[[charge]]\nat = [1.0, 0.0, 0.0]\nq = -3\n";
  const BoundCase cases[] = {
      {"a single charge", one, 0.5 + 100 * 0.01, LineEnd::Bound},
      {"a single charge at step 0.02", "[field]\nstep = 0.02\n" + one, 0.5 + 100 * 0.02,
       LineEnd::Bound},
      {"a single charge in a plane", "[field]\nseeding = \"plane\"\n" + one, 0.5 + 1,
       LineEnd::Bound},
      {"two negative charges", pair, 0.5 + 4 * 0.5, LineEnd::Bound},
      {"a bound given", "[field]\nbound = 3\n" + one, 3, LineEnd::Bound},
      {"rings", "[field]\nseeding = \"rings\"\nmax_points = 50\n" + one, inf, LineEnd::StepLimit},
      {"both signs", "[field]\nmax_points = 50\n" + one + "[[charge]]\nat = [5.0, 0, 0]\nq = -1\n",
       inf, LineEnd::StepLimit},
  };
  for (const BoundCase& c : cases) {
    const Scene setup = Parsed(c.scene);
    EXPECT_DOUBLE_EQ(LineBound(setup), c.bound) << c.what;
    const Trace t = Traced(setup);
    ASSERT_FALSE(t.lines.empty()) << c.what;
    EXPECT_EQ(t.lines[0].end, c.end) << c.what;
    if (c.end != LineEnd::Bound) continue;
    for (const TracedLine& line : t.lines) {
      const Vector3& last = t.points[line.first + line.count - 1].Position;
      EXPECT_GT(std::hypot(last.x, last.y, last.z), c.bound) << c.what;
    }
  }
}

// Charges in microcoulombs with charge_unit = 1e-6 send the lines of the same charges
// written in units of 1; without the unit, every charge sends its one line at least.
TEST(FieldSettings, ChargeUnitGivesTheLinesOfUnitCharges) {
  const std::string in_units =
      "[field]\nlines = 30\n[[charge]]\nat = [0.0, 0.0, 0.0]\nq = 3\n"
      "[[charge]]\nat = [0.5, 0.0, 0.0]\nq = -1\n";
  const std::string in_micro =
      "[field]\nlines = 30\ncharge_unit = 1e-6\n[[charge]]\nat = [0.0, 0.0, 0.0]\nq = 3e-6\n"
      "[[charge]]\nat = [0.5, 0.0, 0.0]\nq = -1e-6\n";
  for (const char* seeding : {"flux", "plane"}) {
    const std::string s = std::string("seeding = \"") + seeding + "\"\n";
    const Scene units = Parsed("[field]\n" + s + in_units.substr(8));
    const Scene micro = Parsed("[field]\n" + s + in_micro.substr(8));
    ASSERT_EQ(micro.field.chargeUnit, 1e-6);
    const Trace a = Traced(units), b = Traced(micro);
    EXPECT_EQ(a.lines.size(), 90u) << seeding;
    ASSERT_EQ(b.lines.size(), a.lines.size()) << seeding;
    for (size_t n = 0; n < a.lines.size(); ++n) {
      EXPECT_EQ(a.lines[n].end, b.lines[n].end);
      EXPECT_EQ(a.lines[n].seed.x, b.lines[n].seed.x);
    }
  }
  Scene micro = Parsed(in_micro);
  micro.field.chargeUnit = 1;
  EXPECT_EQ(SeedCount(micro.charges[0], micro.field), 1);
}

TEST(FieldSettings, ChargesFrom1eMinus30To1e30InSizeAreRead) {
  for (const char* q : {"1e-30", "-1e-30", "1e30", "-1e30", "1.5e-9"}) {
    // In a unit of their own size, so that each sends the lines of a unit charge.
    const std::string unit = std::string(q[0] == '-' ? q + 1 : q);
    const Scene s = Parsed("[field]\ncharge_unit = " + unit +
                           "\n[[charge]]\nat = [0.0, 0.0, 0.0]\nq = " + q + "\n");
    ASSERT_EQ(s.charges.size(), 1u) << q;
    EXPECT_EQ(s.charges[0].Charge, std::stod(q));
    EXPECT_FALSE(SceneProblem(s).has_value()) << q;
    EXPECT_EQ(SeedCount(s.charges[0], s.field), 90) << q;
  }
  for (const char* q : {"9e-31", "2e30"}) {
    const SceneResult r =
        ParseSceneText(std::string("[[charge]]\nat = [0.0, 0.0, 0.0]\nq = ") + q + "\n", "t.toml");
    ASSERT_TRUE(std::holds_alternative<SceneError>(r)) << q;
    EXPECT_NE(std::get<SceneError>(r).message.find("from 1e-30 to 1e+30 in size"),
              std::string::npos);
  }
  // A charge of 1e-30 C among nanocoulombs in their unit traces like a unit charge.
  const Trace t = Traced(Parsed(
      "[field]\ncharge_unit = 1e-30\nlines = 4\nbound = 1\n[[charge]]\nat = [0.0, 0.0, 0.0]\n"
      "q = 1e-30\n"));
  EXPECT_EQ(t.lines.size(), 4u);
  for (const TracedLine& line : t.lines) EXPECT_EQ(line.end, LineEnd::Bound);
}

}  // namespace
