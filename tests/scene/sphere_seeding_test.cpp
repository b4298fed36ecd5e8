// Sphere seeding: the seeds on one sphere about the charges' centre, each traced along the
// field and against it; and the refusal of a scene whose trace could not fit in memory.

#include <gtest/gtest.h>

#include <cmath>

#include "base/vectors.h"
#include "scene/layouts.h"
#include "scene/scene_file.h"
#include "scene/scene_trace.h"
#include "scene/trace_memory_estimate.h"
#include "scene/tracer.h"

namespace {

Scene Parsed(const std::string& text) {
  SceneResult r = ParseSceneText(text, "t.toml");
  if (const auto* e = std::get_if<SceneError>(&r)) ADD_FAILURE() << e->Describe();
  return std::holds_alternative<Scene>(r) ? std::get<Scene>(r) : Scene{};
}

// A dipole on the x axis about (1, 0, 0), and a third charge off the axis.
const std::string kCharges =
    "[[charge]]\nat = [0.8, 0, 0]\nq = 1\ncolour = \"#ff0000\"\n"
    "[[charge]]\nat = [1.2, 0, 0]\nq = -1\ncolour = \"#0000ff\"\n"
    "[[charge]]\nat = [1.0, 0.3, 0]\nq = 0.5\ncolour = \"#00ff00\"\n";

double Dist(const Vector3& a, const Vector3& b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

TEST(SphereSeeds, EvenlyOnTheSphereAboutTheChargesCentre) {
  const Scene s = Parsed("[field]\nseeding = \"sphere\"\nlines = 500\nradius = 2\n" + kCharges);
  const Vector3 centre{1.0, 0.1, 0.0};  // the mean of the three positions
  const std::vector<Vector3> seeds = SphereSeeds(s, ComputePi());
  ASSERT_EQ(seeds.size(), 500u);
  EXPECT_EQ(SceneLineCount(s), 1000);
  Vector3 mean;
  for (const Vector3& p : seeds) {
    EXPECT_NEAR(Dist(p, centre), 2.0, 1e-12);
    mean = {mean.x + p.x / 500, mean.y + p.y / 500, mean.z + p.z / 500};
  }
  // Evenly: the seeds balance about the centre, and each has a near neighbour at about the
  // spacing of 500 equal areas, none much nearer.
  EXPECT_LT(Dist(mean, centre), 0.01);
  const double spacing = std::sqrt(4 * ComputePi() * 4 / 500);
  for (size_t i = 0; i < seeds.size(); ++i) {
    double nearest = 1e9;
    for (size_t j = 0; j < seeds.size(); ++j)
      if (j != i) nearest = std::min(nearest, Dist(seeds[i], seeds[j]));
    EXPECT_GT(nearest, 0.5 * spacing) << i;
    EXPECT_LT(nearest, 1.2 * spacing) << i;
  }
}

TEST(SphereSeeds, TheDefaultRadiusLiesALittleBeyondTheCharges) {
  const double extent = std::hypot(0.2, 0.1);  // the charges at +-0.2 on x, from (1, 0.1, 0)
  const Scene fine = Parsed("[field]\nseeding = \"sphere\"\nstep = 0.001\n" + kCharges);
  EXPECT_DOUBLE_EQ(SphereRadius(fine), 1.2 * extent);
  const Scene coarse = Parsed("[field]\nseeding = \"sphere\"\nstep = 0.01\n" + kCharges);
  EXPECT_DOUBLE_EQ(SphereRadius(coarse), extent + 10 * 0.01);  // at least ten steps beyond
  const Scene lone = Parsed("[field]\nseeding = \"sphere\"\n[[charge]]\nat = [0, 0, 0]\nq = 1\n");
  EXPECT_DOUBLE_EQ(SphereRadius(lone), 10 * 0.01);  // no extent: ten steps
}

TEST(TraceScene, SphereSeedsAreTracedAlongTheFieldThenAgainstIt) {
  const Scene s = Parsed(
      "[field]\nseeding = \"sphere\"\nlines = 40\nintegrator = \"rk4\"\n"
      "step = 0.005\nbound = 3\n" +
      kCharges);
  Trace t;
  ASSERT_TRUE(TraceScene(s, 3, t));
  const std::vector<Vector3> seeds = SphereSeeds(s, ComputePi());
  ASSERT_EQ(t.lines.size(), 80u);
  int reached = 0;
  for (size_t i = 0; i < t.lines.size(); ++i) {
    const TracedLine& line = t.lines[i];
    ASSERT_GT(line.count, 0u);
    EXPECT_EQ(line.startCharge, -1);
    EXPECT_EQ(line.againstField, i % 2 == 1);
    EXPECT_TRUE(Dist(line.seed, seeds[i / 2]) == 0) << i;
    // The first step goes along the field, or against it.
    const Vector3 e = FieldAt(s.charges, 2, line.seed);
    const Vector3& first = t.points[line.first].Position;
    const Vector3 d{first.x - line.seed.x, first.y - line.seed.y, first.z - line.seed.z};
    EXPECT_GT(VecDot(d, e) * (line.againstField ? -1 : 1), 0) << i;
    // Along the field a line ends on the negative charge, against it on a positive one;
    // each in the colour of the charge it reached, or grey.
    RGBQUAD colour = kSphereLineColour;
    if (line.end == LineEnd::Charge) {
      ++reached;
      EXPECT_EQ(s.charges[size_t(line.endCharge)].Charge < 0, !line.againstField) << i;
      colour = s.charges[size_t(line.endCharge)].Colour;
    }
    for (size_t k = line.first; k < line.first + line.count; ++k)
      ASSERT_TRUE(t.points[k].Colour == colour) << i;
  }
  EXPECT_GT(reached, 40);
  // The same bytes on one thread.
  Trace serial;
  ASSERT_TRUE(TraceScene(s, 1, serial));
  ASSERT_EQ(serial.points.size(), t.points.size());
  for (size_t k = 0; k < t.points.size(); ++k)
    ASSERT_TRUE(Dist(serial.points[k].Position, t.points[k].Position) == 0);
}

TEST(MemoryProblem, AGreatestTraceBeyondTheAvailableMemoryIsRefused) {
  const Scene s = Parsed("[field]\nseeding = \"sphere\"\nlines = 1000\n" + kCharges);
  const uint64_t points = 3 + 2000 * uint64_t(kTraceStepLimit + 1);
  EXPECT_EQ(MostTracePoints(s), points);
  const uint64_t need = points * kTraceBytesPerPoint;
  EXPECT_FALSE(MemoryProblem(s, need).has_value());
  ASSERT_TRUE(MemoryProblem(s, need - 1).has_value());
  EXPECT_EQ(*MemoryProblem(s, 500000000),
            "the scene's 2000 lines may trace up to 8002003 points (4001 a line), 0.83 GB, more "
            "than the 0.50 GB of memory available; use fewer lines");
  Scene curve = s;
  curve.testCurve = true;
  EXPECT_EQ(MostTracePoints(curve), 0u);
}

}  // namespace
