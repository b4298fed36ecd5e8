/*
 * Builds the field-line scene and the test curve and checks their points against values worked out
 * here or taken from the lower-level functions. A scene has a fixed order: two white markers at
 * the charges, then the traced lines, ring after ring. FieldLineSeed gives the start of a line and
 * TraceFieldLine its points, so the order test can rebuild the scene piece by piece and compare it
 * exactly.
 */
#include "scene/layouts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "scene/tracer.h"

namespace {

double Dist(const Vector3& a, const Vector3& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Compares without tolerance, so two positions match only if the arithmetic behind them gave the
// same doubles.
bool SamePosition(const Vector3& a, const Vector3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

TEST(ComputePi, FullDoublePrecision) { EXPECT_EQ(ComputePi(), M_PI); }

TEST(MakeFieldLineScene, ChargesAndMarkers) {
  PointArray points;
  ChargeArray charges;
  MakeFieldLineScene(points, charges, kRed, 2, 0.01, ComputePi());

  ASSERT_EQ(charges.size(), 2u);
  EXPECT_TRUE(SamePosition(charges[0].Position, {0, -0.1, 0}));
  EXPECT_TRUE(SamePosition(charges[1].Position, {0, 0.1, 0}));
  EXPECT_EQ(charges[0].Charge, 1.0);
  EXPECT_EQ(charges[1].Charge, -1.0);
  EXPECT_TRUE(charges[0].Colour == kRed);
  EXPECT_TRUE(charges[1].Colour == kRed);

  ASSERT_GT(points.size(), 2u);
  // Two markers plus at most kTraceStepLimit + 1 points for each of the 90 lines. The check after
  // it wants no spare capacity in the array.
  EXPECT_LE(points.size(), size_t(2 + 90 * (kTraceStepLimit + 1)));
  EXPECT_EQ(points.capacity(), points.size());
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_TRUE(SamePosition(points[k].Position, charges[k].Position));
    EXPECT_TRUE(points[k].Colour == kWhite);
  }
  for (size_t k = 2; k < points.size(); ++k) ASSERT_TRUE(points[k].Colour == kRed) << k;
}

// Lift 0 keeps the seed level with the charge; -1 and 1 tilt it down or up at the same distance.
// With s = 0.01 that distance is 0.010001, and a tilted seed lies about 0.00707 below or above the
// charge.
TEST(FieldLineSeed, ThreeRingsJustOutsideTheStopRadius) {
  const double s = 0.01, pi = ComputePi();
  const Vector3 c0{0, -0.1, 0};
  for (int i = 0; i < kSeedsPerRing; ++i) {
    const Vector3 flat = FieldLineSeed(0, i, s, pi);
    const Vector3 below = FieldLineSeed(-1, i, s, pi);
    const Vector3 above = FieldLineSeed(1, i, s, pi);
    for (const Vector3& seed : {flat, below, above})
      EXPECT_NEAR(Dist(seed, c0), s * 1.0001, 1e-17) << i;
    EXPECT_EQ(flat.y, -0.1);
    EXPECT_LT(below.y, -0.1);
    EXPECT_GT(above.y, -0.1);
    EXPECT_NEAR(-0.1 - below.y, above.y + 0.1, 1e-17);
    // 45 degrees out of the plane of the first ring.
    EXPECT_NEAR(above.y + 0.1, s * 1.0001 / std::sqrt(2.0), 1e-17);
    // Steps of 12 degrees about the axis, starting on +x.
    const double theta = std::atan2(flat.z, flat.x);
    // atan2 answers within -pi to pi while i * pi / 15 runs on towards 2 pi. For i = 20 they are
    // -2 pi / 3 and 4 pi / 3; remainder takes out the full turn and leaves 0.
    EXPECT_NEAR(std::remainder(theta - i * pi / 15, 2 * pi), 0, 1e-12) << i;
  }
}

TEST(MakeFieldLineScene, LinesTracedFromTheSeedsInRingOrder) {
  const double s = 0.01, power = 2, pi = ComputePi();
  PointArray points;
  ChargeArray charges;
  MakeFieldLineScene(points, charges, kRed, power, s, pi);

  // The scene is the two markers, then each ring's lines in turn, each line as the tracer
  // gives it for its seed, and each line starting one step beyond its seed.
  size_t at = 2;
  int lines = 0;
  for (double lift : kRingLifts) {
    for (int i = 0; i < kSeedsPerRing; ++i, ++lines) {
      const Vector3 seed = FieldLineSeed(lift, i, s, pi);
      PointArray line;
      TraceFieldLine(line, charges, power, seed.x, seed.y, seed.z, kRed, s);
      ASSERT_FALSE(line.empty());
      EXPECT_NEAR(Dist(line[0].Position, seed), s, 1e-15);
      // Keeps the comparison below from indexing past the end of the scene.
      ASSERT_LE(at + line.size(), points.size());
      for (size_t k = 0; k < line.size(); ++k)
        ASSERT_TRUE(SamePosition(points[at + k].Position, line[k].Position)) << lines << " " << k;
      at += line.size();
    }
  }
  EXPECT_EQ(lines, 90);
  EXPECT_EQ(at, points.size());
}

// The second pair of arrays starts with 5 points and 4 charges, so anything kept from before would
// show as a wrong size or a shifted scene.
TEST(MakeFieldLineScene, RebuildReplacesTheSceneIdentically) {
  const double pi = ComputePi();
  PointArray first, second(5);
  ChargeArray c1, c2(4);
  MakeFieldLineScene(first, c1, kWhite, 3, 0.02, pi);
  MakeFieldLineScene(second, c2, kWhite, 3, 0.02, pi);
  ASSERT_EQ(first.size(), second.size());
  ASSERT_EQ(c2.size(), 2u);
  for (size_t k = 0; k < first.size(); ++k) {
    ASSERT_TRUE(SamePosition(first[k].Position, second[k].Position)) << k;
    ASSERT_TRUE(first[k].Colour == second[k].Colour) << k;
  }
}

TEST(MakeTestCurve, TenThousandRedPointsOnTheSphere) {
  PointArray points(3);
  MakeTestCurve(points, ComputePi());
  ASSERT_EQ(points.size(), size_t(kTestCurvePoints));
  EXPECT_TRUE(SamePosition(points[0].Position, {0, 0.1, 0}));
  for (const TracePoint& pt : points) {
    ASSERT_NEAR(Dist(pt.Position, {0, 0, 0}), 0.1, 1e-16);
    // RGBQUAD stores blue, green, red, so the 255 in third place is red.
    ASSERT_TRUE(pt.Colour == (RGBQUAD{0, 0, 255, 0}));
  }
  // t = i / 1000: point 1000 is v = (sin 1, cos 3, sin(2 pi sin 2)) scaled to length 0.1.
  const double pi = ComputePi();
  // Unscaled, v is about (0.841, -0.990, -0.540) with length 1.407, which puts the point near
  // (0.0598, -0.0704, -0.0384).
  Vector3 v{std::sin(1.0), std::cos(3.0), std::sin(2 * pi * std::sin(2.0))};
  const double L = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  EXPECT_NEAR(points[1000].Position.x, 0.1 * v.x / L, 1e-17);
  EXPECT_NEAR(points[1000].Position.y, 0.1 * v.y / L, 1e-17);
  EXPECT_NEAR(points[1000].Position.z, 0.1 * v.z / L, 1e-17);
}

}  // namespace
